// Generated logs of the newer format: laid out, timed and counted as
// recorders of that format write them, and the same bytes for a seed.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "sonarlog/byte_order.h"
#include "sonarlog/newer_format.h"
#include "support/generated_logs.h"
#include "support/newer_log_check.h"
#include "support/run_process.h"
#include "support/streams.h"
#include "support/temp_files.h"
#include "tools/log_generator.h"
#include "tools/newer_log_generator.h"

namespace logtrim {
namespace {

using test::bytes;
using test::fingerprint;
using test::generate;
using test::newer_frame;

constexpr std::uint64_t GOLDEN_FINGERPRINT = 0xf22b04ea8d96c660;



// A frame's header fields, read at their offsets.
struct fields {
  const unsigned char* h;
  std::uint32_t u32(std::size_t at) const { return load_u32le(h + at); }
  std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
  float f32(std::size_t at) const { return load_f32le(h + at); }
};

fields at(const bytes& log, const newer_frame& f) { return {log.data() + f.position}; }

namespace n = newer_field;

constexpr std::uint32_t UNIX_2023 = 1672531200;
constexpr std::uint32_t UNIX_2026 = 1767225600;

TEST(newer_generated_log, is_laid_out_as_recorders_write_it) {
  const std::uint64_t size = 2 << 20;
  bytes log = generate({.size = size, .seed = 31, .format = NEWER_FORMAT});
  EXPECT_EQ(bytes(log.begin(), log.begin() + 8), (bytes{3, 0, 2, 0, 0x80, 0x0C, 1, 0}));
  // Offsets 0, 4, 10, 14 and 44, the slots, and the chain of sizes to the
  // very end of the file.
  EXPECT_EQ(test::check_newer_log_consistency(log), "");
  EXPECT_LE(log.size(), size);
  EXPECT_GT(log.size(), size - 3240);

  std::vector<newer_frame> frames = test::newer_frames(log);
  ASSERT_GT(frames.size(), 500u);
  const std::uint16_t CYCLE[] = {0, 7, 8, 2, 5};
  const std::size_t HEADER[] = {168, 128, 128, 168, 168};
  const std::size_t SIZE[] = {3240, 2128, 640, 1568, 2968};
  std::uint32_t unix_time = at(log, frames[0]).u32(n::UNIT_CLOCK);
  EXPECT_TRUE(unix_time > UNIX_2023 && unix_time < UNIX_2026) << unix_time;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const newer_frame& f = frames[i];
    fields h = at(log, f);
    ASSERT_EQ(f.channel, CYCLE[i % 5]);
    ASSERT_EQ(f.header_size, HEADER[i % 5]);
    ASSERT_EQ(f.size, SIZE[i % 5]);
    EXPECT_EQ(h.u32(n::FRAME_INDEX), i / 5);
    // The Unix time in each channel's first frame, then the time at 124.
    EXPECT_EQ(h.u32(n::UNIT_CLOCK), i < 5 ? unix_time : h.u32(n::SOUNDING_TIME));
    if (f.header_size == NEWER_HEADER_SIZE) {
      for (std::size_t b = 152; b < 164; ++b) ASSERT_EQ(log[f.position + b], 0) << b;
    }

    fields ping = at(log, frames[i - i % 5]);  // the cycle's channel 0
    // The fields the tool never reads but must copy as they are hold data,
    // as in real frames, so that a copy that zeroes or overwrites them
    // shows. Bytes 28..35 are fixed per channel (7 and 8 carry 0's), 56
    // and 57 per cycle on 0, 7 and 8; the altitude is the cycle's.
    namespace e = newer_recorded_field;
    bool late = f.channel == 2 || f.channel == 5;
    auto span = [&](const newer_frame& g, std::size_t from, std::size_t to) {
      return bytes(log.begin() + static_cast<std::ptrdiff_t>(g.position + from),
                   log.begin() + static_cast<std::ptrdiff_t>(g.position + to));
    };
    EXPECT_EQ(span(f, 28, 36), span(frames[late ? i % 5 : 0], 28, 36));
    std::uint16_t unknown_28 = load_u16le(h.h + e::UNKNOWN_28);
    EXPECT_TRUE(unknown_28 >= 8 && unknown_28 <= 79) << unknown_28;
    EXPECT_EQ(h.h[e::UNKNOWN_30], 4);
    EXPECT_TRUE(h.h[e::UNKNOWN_31] >= 16 && h.h[e::UNKNOWN_31] <= 63);
    EXPECT_EQ(h.h[e::UNKNOWN_33], late ? 4 : 8);
    std::uint16_t unknown_34 = load_u16le(h.h + e::UNKNOWN_34);
    EXPECT_TRUE(unknown_34 >= 100 && unknown_34 <= 499) << unknown_34;
    if (late) {
      EXPECT_EQ(span(f, 56, 58), (bytes{51, 0}));
    } else {
      EXPECT_EQ(span(f, 56, 58), span(frames[i - i % 5], 56, 58));
      EXPECT_TRUE(h.h[e::UNKNOWN_56] >= 85 && h.h[e::UNKNOWN_56] <= 95);
      EXPECT_TRUE(h.h[e::UNKNOWN_57] >= 141 && h.h[e::UNKNOWN_57] <= 157);
    }
    EXPECT_EQ(h.h[e::UNKNOWN_61], late ? 1 : 0);
    EXPECT_EQ(load_u16le(h.h + e::UNKNOWN_62), late ? 1 : 500);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(h.f32(e::NO_READINGS + 4 * k), -1.0f) << k;
    // Through water: the speed over ground and a current of -0.4 to 0.4
    // knots, in whole tenths.
    float water_speed = h.f32(n::WATER_SPEED);
    EXPECT_EQ(water_speed, static_cast<float>(std::lround(water_speed * 10) / 10.0));
    EXPECT_LE(std::fabs(water_speed - h.f32(n::SPEED)), 0.46) << water_speed;
    float altitude = h.f32(n::ALTITUDE);
    EXPECT_TRUE(altitude >= -54.5 && altitude <= -3.5) << altitude;
    EXPECT_EQ(altitude, ping.f32(n::ALTITUDE));
    if (i >= 5) {
      EXPECT_LE(std::fabs(altitude - at(log, frames[i - 5]).f32(n::ALTITUDE)), 0.0301);
    }
    const std::uint16_t FLAGS[] = {702, 702, 702, 694, 950};
    EXPECT_EQ(load_u16le(h.h + n::FLAGS), FLAGS[i % 5]);
    EXPECT_EQ(load_u16le(h.h + e::UNKNOWN_120), 3);
    EXPECT_EQ(load_u16le(h.h + e::UNKNOWN_122), 4);
    // Real frames hold 0 in the rest.
    for (auto [from, to] : {std::pair<std::size_t, std::size_t>{29, 30}, {32, 33}, {36, 40},
                            {54, 56}, {58, 61}, {80, 84}, {118, 120}})
      for (std::size_t b = from; b < to; ++b) EXPECT_EQ(log[f.position + b], 0) << b;
    if (i == 0) {
      // Exactly, for this seed.
      EXPECT_EQ(span(f, 28, 40), (bytes{0x24, 0, 4, 0x29, 0, 8, 0xd3, 0, 0, 0, 0, 0}));
      EXPECT_EQ(span(f, 56, 58), (bytes{0x5d, 0x90}));
      EXPECT_EQ(water_speed, 4.4f);
      EXPECT_EQ(altitude, -5.74f);
    }
    float depth = ping.f32(n::WATER_DEPTH);
    if (f.channel == 2 || f.channel == 5) {
      EXPECT_EQ(h.f32(n::WATER_DEPTH), 0.0f);
    } else {
      // 7 and 8 ride with channel 0: its time and depth, and 7 its range;
      // 8 records over 0 to 512 feet, as in every real frame.
      EXPECT_EQ(h.f32(n::WATER_DEPTH), depth);
      EXPECT_EQ(h.u32(n::SOUNDING_TIME), ping.u32(n::SOUNDING_TIME));
      EXPECT_EQ(h.f32(n::UPPER_LIMIT), ping.f32(n::UPPER_LIMIT));
      EXPECT_EQ(h.f32(n::LOWER_LIMIT), f.channel == 8 ? 512.0f : ping.f32(n::LOWER_LIMIT));
      EXPECT_TRUE(depth == 0 || (depth >= 3 && depth <= 60)) << depth;
    }
    EXPECT_TRUE(h.f32(n::SPEED) >= 0 && h.f32(n::SPEED) <= 15);
    EXPECT_TRUE(h.f32(n::TEMPERATURE) >= 10 && h.f32(n::TEMPERATURE) <= 25);
    EXPECT_TRUE(h.f32(n::COURSE) >= 0 && h.f32(n::COURSE) < 2 * std::numbers::pi);
    EXPECT_TRUE(h.f32(n::HEADING) >= 0 && h.f32(n::HEADING) < 2 * std::numbers::pi);
    // Within a few kilometres of 10 E 45 N.
    double longitude = h.i32(n::POSITION_X) / MERCATOR_RADIUS * 180 / std::numbers::pi;
    double latitude = (2 * std::atan(std::exp(h.i32(n::POSITION_Y) / MERCATOR_RADIUS)) -
                       std::numbers::pi / 2) * 180 / std::numbers::pi;
    EXPECT_NEAR(longitude, 10, 0.05);
    EXPECT_NEAR(latitude, 45, 0.05);
  }
}

// Channels 0, 7 and 8 of a cycle share one time, 2 and 5 sound from 64 ms
// less to 190 ms more than a cycle later (real: 509 to 577 ms in cycles of
// 390 ms, 151 to 347 in cycles of 208), so the next cycle's 0 mostly steps
// back before them, though not in every cycle; each channel's own times
// never decrease.
TEST(newer_generated_log, times_step_back_in_most_cycles) {
  int step_backs = 0;
  int cycles = 0;
  for (std::uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    bytes log = generate({.size = 2 << 20, .seed = seed, .format = NEWER_FORMAT});
    std::vector<newer_frame> frames = test::newer_frames(log);
    std::map<std::uint16_t, std::int32_t> last;
    for (std::size_t i = 0; i + 5 <= frames.size(); i += 5) {
      SCOPED_TRACE(i);
      std::int32_t t[5];
      for (std::size_t k = 0; k < 5; ++k) {
        t[k] = at(log, frames[i + k]).i32(n::SOUNDING_TIME);
        if (i > 0) {
          EXPECT_GE(t[k], last[frames[i + k].channel]);
        }
        last[frames[i + k].channel] = t[k];
      }
      EXPECT_EQ(t[1], t[0]);
      EXPECT_EQ(t[2], t[0]);
      EXPECT_GE(t[4] - t[3], 0);
      EXPECT_LE(t[4] - t[3], 14);
      if (i + 10 <= frames.size()) {
        std::int32_t next = at(log, frames[i + 5]).i32(n::SOUNDING_TIME);
        EXPECT_GE(t[3] - next, -64);
        EXPECT_LE(t[3] - next, 190);
        EXPECT_GE(next - t[0], 200);
        EXPECT_LE(next - t[0], 395);
        step_backs += t[3] > next;
        ++cycles;
      }
    }
  }
  // As in the recordings: most cycles step back, a few do not.
  EXPECT_GT(step_backs, cycles / 2);
  EXPECT_LT(step_backs, cycles);
}

TEST(newer_generated_log, first_times_below_zero_for_some_seeds_or_when_asked) {
  int below = 0;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    bytes log = generate({.size = 16 << 10, .seed = seed, .format = NEWER_FORMAT});
    std::int32_t first = load_u32le(log.data() + 8 + n::SOUNDING_TIME);
    EXPECT_TRUE(first >= -500 && first < 700) << seed << ": " << first;
    below += first < 0;
  }
  EXPECT_GT(below, 0);
  EXPECT_LT(below, 12);

  bytes log = generate({.size = 64 << 10, .seed = 5,
                        .start_time_ms = static_cast<std::uint32_t>(-454),
                        .format = NEWER_FORMAT});
  std::vector<newer_frame> frames = test::newer_frames(log);
  ASSERT_GT(frames.size(), 10u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(at(log, frames[i]).i32(n::SOUNDING_TIME), -454);
    EXPECT_GT(at(log, frames[i]).u32(n::UNIT_CLOCK), UNIX_2023);
  }
  std::int32_t second = at(log, frames[5]).i32(n::SOUNDING_TIME);
  EXPECT_TRUE(second >= -454 + 200 && second <= -454 + 394) << second;
  EXPECT_EQ(at(log, frames[5]).u32(n::UNIT_CLOCK), static_cast<std::uint32_t>(second));
}

// File version 1: every header 168 bytes, channel 9 with its slot at 164;
// in version 2 channel 9's frames have 128-byte headers and the slot at
// 164 of the others still points at them. A channel's frames carry slots
// only where 0 to 5 or 9 write them: channel 7's 168 bytes hold none.
TEST(newer_generated_log, file_versions_and_channel_lists) {
  const std::vector<std::uint16_t> cycle = {0, 1, 2, 3, 4, 5, 9, 7};
  for (std::uint16_t version : {1, 2}) {
    SCOPED_TRACE(version);
    bytes log = generate({.size = 1 << 20, .seed = 8, .channels = cycle,
                          .format = NEWER_FORMAT, .file_version = version});
    EXPECT_EQ(load_u16le(log.data() + 2), version);
    EXPECT_EQ(test::check_newer_log_consistency(log), "");
    std::vector<newer_frame> frames = test::newer_frames(log);
    ASSERT_GT(frames.size(), 40u);
    std::uint32_t latest_9 = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(i);
      const newer_frame& f = frames[i];
      ASSERT_EQ(f.channel, cycle[i % cycle.size()]);
      EXPECT_EQ(f.header_size, version == 1 || f.channel < 6 ? 168u : 128u);
      EXPECT_EQ(load_u32le(log.data() + f.position + n::FRAME_INDEX), i / cycle.size());
      if (f.channel == 9) latest_9 = static_cast<std::uint32_t>(f.position);
      if (f.channel < 6) {
        EXPECT_EQ(at(log, f).u32(n::LAST_3D_FRAME_OFFSET), latest_9);
      }
      if (f.channel == 7 && version == 1) {
        for (std::size_t b = 128; b < 168; ++b) ASSERT_EQ(log[f.position + b], 0) << b;
      }
      // The side-scan and 3D channels sound later and record no depth.
      bool late = f.channel >= 2 && f.channel != 7;
      bool lost = at(log, frames[i - i % cycle.size()]).f32(n::WATER_DEPTH) == 0;
      EXPECT_EQ(at(log, f).f32(n::WATER_DEPTH) == 0, late || lost);
    }
  }
}

TEST(newer_generated_log, same_bytes_for_a_seed_on_every_host) {
  generator_settings settings{.size = 2 << 20, .seed = 42, .format = NEWER_FORMAT};
  bytes log = generate(settings);
  EXPECT_EQ(generate(settings), log);
  settings.seed = 43;
  EXPECT_NE(generate(settings), log);
  // Written on the Linux build; any host, compiler or optimisation that
  // computes one value differently changes it.
  EXPECT_EQ(fingerprint(log), GOLDEN_FINGERPRINT) << std::hex << fingerprint(log);
}

// make_test_log passes the format, file version, channels and start time
// on, and refuses what does not belong to the format.
TEST(make_test_log, writes_the_newer_format_as_asked) {
  test::temp_dir dir;
  test::process_result made = test::run_program(
      MAKE_TEST_LOG_BINARY,
      {"-f", "3", "-v", "1", "-s", "7", "-c", "0,2", "-t", "-454", "a.sl3", "64K"}, dir.path);
  EXPECT_EQ(made.out, "");
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(test::read_file(dir.path / "a.sl3"),
            generate({.size = 64 << 10, .seed = 7, .channels = {0, 2},
                      .start_time_ms = static_cast<std::uint32_t>(-454), .format = NEWER_FORMAT,
                      .file_version = 1}));

  const std::string usage =
      "Usage: make_test_log [-f 2|3] [-v 1|2] [-s SEED] [-c CHANNELS] [-t START_MS] [-z] [-u] "
      "[-l] OUTPUT SIZE[K|M|G]\n";
  const std::vector<std::vector<std::string>> refused = {
      {"-f", "3", "-u", "b.sl3", "64K"}, {"-f", "3", "-l", "b.sl3", "64K"},
      {"-f", "3", "-z", "b.sl3", "64K"}, {"-v", "1", "b.sl2", "64K"},
      {"-f", "4", "b.sl3", "64K"},       {"-f", "3", "-v", "3", "b.sl3", "64K"},
      {"-t", "4294967296", "b.sl2", "64K"}, {"-t", "-2147483649", "b.sl2", "64K"}};
  for (const std::vector<std::string>& args : refused) {
    test::process_result r = test::run_program(MAKE_TEST_LOG_BINARY, args, dir.path);
    EXPECT_EQ(r.out, usage) << args[1];
    EXPECT_EQ(r.status, 1) << args[1];
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path / "b.sl3"));
}

}  // namespace
}  // namespace logtrim
