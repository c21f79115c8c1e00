// Generated logs: the generator writes consistent logs, and every copy the
// cutter makes of them is consistent too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <array>
#include <map>
#include <numbers>
#include <optional>
#include <set>

#include "sonarlog/byte_order.h"
#include "sonarlog/channels.h"
#include "sonarlog/run_options.h"
#include "support/generated_logs.h"
#include "support/log_check.h"
#include "support/newer_log_check.h"
#include "support/streams.h"
#include "tools/copy_check.h"
#include "tools/log_generator.h"
#include "tools/newer_log_generator.h"

namespace logtrim {
namespace {

using test::bytes;
using test::fingerprint;
using test::generate;

constexpr std::uint64_t GOLDEN_FINGERPRINT = 0xa543d65eb47bd43a;



TEST(generated_log, is_consistent_and_the_same_bytes_for_a_seed_on_every_host) {
  generator_settings settings{.size = 2 << 20, .seed = 42};
  bytes log = generate(settings);
  EXPECT_LE(log.size(), settings.size);
  EXPECT_GT(log.size(), settings.size - 3 * (FRAME_HEADER_SIZE + 2800));
  EXPECT_EQ(test::check_log_consistency(log), "");
  EXPECT_EQ(generate(settings), log);
  EXPECT_NE(generate({.size = 2 << 20, .seed = 43}), log);
  // Written on the Linux build; any host, compiler or optimisation that
  // computes one value differently changes it.
  EXPECT_EQ(fingerprint(log), GOLDEN_FINGERPRINT) << std::hex << fingerprint(log);
}

float f32_at(const bytes& header, std::size_t offset) { return load_f32le(header.data() + offset); }
std::uint32_t u32_at(const bytes& header, std::size_t offset) {
  return load_u32le(header.data() + offset);
}
std::int32_t i32_at(const bytes& header, std::size_t offset) {
  return static_cast<std::int32_t>(u32_at(header, offset));
}

// The smaller difference of two angles in radians, across the wrap at 2 pi.
double angle_step(double a, double b) {
  double d = std::fabs(a - b);
  return std::min(d, 2 * std::numbers::pi - d);
}

TEST(generated_log, recorded_values_are_what_recorders_write) {
  bytes log = generate({.size = 4 << 20, .seed = 9, .channels = {0, 1, 2, 3, 4, 5, 8}});
  EXPECT_EQ(bytes(log.begin(), log.begin() + 8), (bytes{2, 0, 0, 0, 0x80, 0x0C, 0, 0}));

  std::vector<frame_header> frames = test::decode_frames(log);
  ASSERT_GT(frames.size(), 1500u);
  std::map<std::uint16_t, std::pair<std::uint16_t, int>> size_and_frequency;
  std::size_t position = FILE_HEADER_SIZE;
  bytes previous;
  int zero_depths = 0;
  int clock_ahead = 0;
  std::map<std::uint16_t, bytes> fixed_bytes;
  std::set<std::pair<std::uint16_t, std::uint16_t>> flags_seen;
  namespace r = recorded_field;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const frame_header& h = frames[i];
    bytes header(log.begin() + static_cast<std::ptrdiff_t>(position),
                 log.begin() + static_cast<std::ptrdiff_t>(position + FRAME_HEADER_SIZE));
    position += FRAME_HEADER_SIZE + h.packet_size;
    EXPECT_EQ(h.block_size, FRAME_HEADER_SIZE + h.packet_size);
    auto [known, first] = size_and_frequency.try_emplace(h.channel, h.packet_size,
                                                          header[r::FREQUENCY]);
    EXPECT_EQ(known->second, std::make_pair(h.packet_size, int{header[r::FREQUENCY]}))
        << "packet size and frequency are fixed per channel";
    EXPECT_LE(header[r::FREQUENCY], 10);

    EXPECT_GE(h.speed, 0);
    EXPECT_LE(h.speed, 15);
    // Down-looking channels show from the surface down to a step below
    // the bottom, side-scan twice that step to each side they look.
    float upper = f32_at(header, r::UPPER_LIMIT);
    float lower = f32_at(header, r::LOWER_LIMIT);
    bool port = h.channel == 3 || h.channel == 5;
    bool starboard = h.channel == 4 || h.channel == 5;
    float step = port ? -upper / 2 : starboard ? lower / 2 : lower;
    EXPECT_EQ(upper, port ? -2 * step : 0);
    EXPECT_EQ(lower, starboard ? 2 * step : port ? 0 : step);
    EXPECT_TRUE(step == 20 || step == 40 || step == 60 || step == 80) << step;
    if (h.water_depth == 0) {
      ++zero_depths;
    } else {
      EXPECT_TRUE(h.water_depth >= 3 && h.water_depth <= 60) << h.water_depth;
      // The bottom lies inside the displayed range, above its step.
      EXPECT_LT(h.water_depth, step);
    }
    float temperature = f32_at(header, r::TEMPERATURE);
    EXPECT_TRUE(temperature >= 10 && temperature <= 25) << temperature;
    float course = f32_at(header, r::COURSE);
    float heading = f32_at(header, r::HEADING);
    EXPECT_TRUE(course >= 0 && course < 2 * std::numbers::pi) << course;
    EXPECT_TRUE(heading >= 0 && heading < 2 * std::numbers::pi) << heading;
    EXPECT_LE(angle_step(course, heading), 0.16);
    // Within a few kilometres of 10 E 45 N, decoded as readers decode it.
    double longitude = i32_at(header, r::EASTING) / MERCATOR_RADIUS * 180 / std::numbers::pi;
    double latitude = (2 * std::atan(std::exp(i32_at(header, r::NORTHING) / MERCATOR_RADIUS)) -
                       std::numbers::pi / 2) * 180 / std::numbers::pi;
    EXPECT_NEAR(longitude, 10, 0.05);
    EXPECT_NEAR(latitude, 45, 0.05);

    // The unit's clock is the time of offset 140, now and then 1 to 10 ms
    // ahead of it.
    std::uint32_t ahead = u32_at(header, r::UNIT_CLOCK) - h.time_ms;
    EXPECT_LE(ahead, 10u);
    if (ahead > 0) ++clock_ahead;
    if (!previous.empty()) {
      // Interleaved in time order, a few milliseconds apart at most within
      // a ping and 80 between pings.
      std::uint32_t step = h.time_ms - u32_at(previous, r::MILLISECONDS);
      EXPECT_LE(step, 82u);
      // Smooth from one frame to the next: at 15 knots a ping moves the
      // boat less than a metre.
      EXPECT_LE(std::fabs(temperature - f32_at(previous, r::TEMPERATURE)), 0.001);
      EXPECT_LE(angle_step(course, f32_at(previous, r::COURSE)), 0.005);
      EXPECT_LE(angle_step(heading, f32_at(previous, r::HEADING)), 0.01);
      EXPECT_LE(std::abs(i32_at(header, r::EASTING) - i32_at(previous, r::EASTING)), 2);
      EXPECT_LE(std::abs(i32_at(header, r::NORTHING) - i32_at(previous, r::NORTHING)), 2);
    }

    // The fields the tool never reads but must copy as they are hold data,
    // as in real frames, so that a copy that zeroes or overwrites them
    // shows: bytes fixed per channel, per log, or drawn from a small range.
    bool traditional = h.channel == 0 || h.channel == 1;
    auto fixed = fixed_bytes.try_emplace(h.channel, header.begin() + r::UNKNOWN_48,
                                         header.begin() + r::UNKNOWN_48 + 4).first;
    EXPECT_TRUE(std::equal(fixed->second.begin(), fixed->second.end(),
                           header.begin() + r::UNKNOWN_48)) << "fixed per channel";
    EXPECT_EQ(header[r::UNKNOWN_50], 4);
    EXPECT_TRUE(header[r::UNKNOWN_51] >= 16 && header[r::UNKNOWN_51] <= 63);
    std::uint16_t unknown_48 = load_u16le(header.data() + r::UNKNOWN_48);
    EXPECT_TRUE(unknown_48 >= 8 && unknown_48 <= 79) << unknown_48;
    EXPECT_TRUE(header[r::UNKNOWN_54] >= 41 && header[r::UNKNOWN_54] <= 51);
    EXPECT_EQ(header[r::UNKNOWN_56], 160);
    if (traditional) {
      EXPECT_TRUE(header[r::UNKNOWN_72] >= 68 && header[r::UNKNOWN_72] <= 73);
    } else {
      EXPECT_EQ(header[r::UNKNOWN_72], 100);
    }
    EXPECT_EQ(bytes(header.begin() + r::UNKNOWN_76, header.begin() + r::UNKNOWN_76 + 4),
              (bytes{0, 1, 1, 0}));
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_EQ(f32_at(header, r::NO_READINGS + 4 * k), -1.0f) << k;
    // Through water: the speed over ground and a current of -0.4 to 0.4
    // knots, in whole tenths.
    float water_speed = f32_at(header, r::WATER_SPEED);
    EXPECT_EQ(water_speed, static_cast<float>(std::lround(water_speed * 10) / 10.0));
    EXPECT_LE(std::fabs(water_speed - h.speed), 0.46) << water_speed;
    float altitude = f32_at(header, r::ALTITUDE);
    EXPECT_TRUE(altitude >= -54.5 && altitude <= -3.5) << altitude;
    std::uint16_t flags = load_u16le(header.data() + r::FLAGS);
    flags_seen.insert({h.channel, flags});
    EXPECT_TRUE(traditional ? flags == 12 || flags == 542 : flags == 8 || flags == 12) << flags;
    EXPECT_EQ(bytes(header.begin() + r::UNKNOWN_136, header.begin() + r::UNKNOWN_136 + 4),
              (bytes{1, 6, 20, 2}));
    // Real frames hold 0 in the rest.
    for (auto [from, to] : {std::pair<std::size_t, std::size_t>{52, 53}, {55, 56}, {57, 60},
                            {68, 72}, {73, 76}, {96, 100}, {134, 136}})
      for (std::size_t b = from; b < to; ++b) EXPECT_EQ(header[b], 0) << b;
    if (i == 0) {
      // Exactly, for this seed.
      EXPECT_EQ(bytes(header.begin() + 48, header.begin() + 60),
                (bytes{0x0c, 0, 4, 0x3e, 0, 0, 0x2a, 0, 0xa0, 0, 0, 0}));
      EXPECT_EQ(header[r::UNKNOWN_72], 0x46);
      EXPECT_EQ(water_speed, 4.4f);
      EXPECT_EQ(altitude, -12.74f);
      EXPECT_EQ(flags, 12);
    }
    // From one ping to the next the altitude moves by a few hundredths.
    if (!previous.empty()) {
      EXPECT_LE(std::fabs(altitude - f32_at(previous, r::ALTITUDE)), 0.0301);
    }
    previous = header;
  }
  // Now and then another value of the flags on every channel.
  EXPECT_EQ(flags_seen.size(), 2 * size_and_frequency.size());
  // The unit's clock 1 to 10 ms ahead of the time in about 1 frame of 15.
  EXPECT_GT(clock_ahead, static_cast<int>(frames.size()) / 25);
  EXPECT_LT(clock_ahead, static_cast<int>(frames.size()) / 10);
  for (std::uint16_t side_scan : {3, 4, 5})
    for (std::uint16_t other : {0, 1, 2, 8})
      EXPECT_GT(size_and_frequency[side_scan].first, size_and_frequency[other].first);
  EXPECT_GT(zero_depths, 0);
  EXPECT_LT(zero_depths, static_cast<int>(frames.size()) / 50);
}

// Per channel: its frames, its first frame index, and whether its index
// steps by one from each of its frames to the next.
struct channel_count {
  std::uint32_t frames = 0;
  std::uint32_t first_index = 0;
  bool steps_by_one = true;
};

std::map<std::uint16_t, channel_count> count_channels(const bytes& log) {
  std::map<std::uint16_t, channel_count> counts;
  for (const frame_header& h : test::decode_frames(log)) {
    channel_count& c = counts[h.channel];
    if (c.frames == 0) c.first_index = h.frame_index;
    if (h.frame_index != c.first_index + c.frames) c.steps_by_one = false;
    ++c.frames;
  }
  return counts;
}

TEST(generated_log, channels_count_their_own_frames_at_their_own_rates) {
  bytes log = generate({.size = 8 << 20, .seed = 5, .channels = {0, 1, 2, 3, 5, 9}});
  std::map<std::uint16_t, channel_count> counts = count_channels(log);
  ASSERT_EQ(counts.size(), 6u);
  std::set<std::uint32_t> starts;
  for (const auto& [channel, c] : counts) {
    SCOPED_TRACE(channel);
    EXPECT_TRUE(c.steps_by_one);
    EXPECT_LT(c.first_index, 8000u);
    starts.insert(c.first_index);
  }
  EXPECT_EQ(starts.size(), counts.size()) << "every channel starts elsewhere";
  // Down-scan, side-scan and channel 9 at every ping; the traditional
  // channels at about every second ping each, not in step.
  for (std::uint16_t channel : {3, 5, 9})
    EXPECT_NEAR(counts[channel].frames, counts[2].frames, 1) << channel;
  for (std::uint16_t channel : {0, 1}) {
    double share = counts[channel].frames / double(counts[2].frames);
    EXPECT_TRUE(share > 0.45 && share < 0.55) << channel << ": " << share;
  }
  // Not in step: somewhere one traditional channel sounds twice with no
  // frame of the other between.
  int last_traditional = -1;
  bool twice_in_a_row = false;
  for (const frame_header& h : test::decode_frames(log)) {
    if (h.channel > 1) continue;
    twice_in_a_row |= h.channel == last_traditional;
    last_traditional = h.channel;
  }
  EXPECT_TRUE(twice_in_a_row);
  // The first frame's time is where the unit's clock stood, not 0.
  EXPECT_GT(test::decode_frames(log).front().time_ms, 1000u);
}

TEST(generated_log, settings_for_a_fresh_recording_a_unit_without_clock_and_lockstep) {
  bytes fresh = generate({.size = 1 << 20, .seed = 5, .indices_from_zero = true,
                          .no_unit_clock = true, .start_time_ms = 48});
  for (const auto& [channel, c] : count_channels(fresh)) {
    EXPECT_EQ(c.first_index, 0u) << channel;
    EXPECT_TRUE(c.steps_by_one) << channel;
  }
  std::vector<frame_header> frames = test::decode_frames(fresh);
  EXPECT_EQ(frames.front().time_ms, 48u);
  std::size_t position = FILE_HEADER_SIZE;
  for (const frame_header& h : frames) {
    EXPECT_EQ(load_u32le(fresh.data() + position + recorded_field::UNIT_CLOCK), 0xFFFFFFFFu);
    position += FRAME_HEADER_SIZE + h.packet_size;
  }

  bytes lockstep = generate({.size = 1 << 20, .seed = 5, .lockstep = true});
  frames = test::decode_frames(lockstep);
  ASSERT_GT(frames.size(), 100u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].channel, (std::array<std::uint16_t, 4>{0, 1, 2, 5})[i % 4]) << i;
    ASSERT_EQ(frames[i].frame_index, i / 4) << i;
  }
}

// A clock that passes 2^32 during the log counts on from 0.
TEST(generated_log, times_count_on_past_two_to_the_32) {
  bytes log = generate({.size = 1 << 20, .seed = 5, .start_time_ms = 0xFFFFF000});
  std::vector<frame_header> frames = test::decode_frames(log);
  EXPECT_EQ(frames.front().time_ms, 0xFFFFF000u);
  EXPECT_LT(frames.back().time_ms, 0x10000u);
  for (std::size_t i = 1; i < frames.size(); ++i)
    ASSERT_LE(frames[i].time_ms - frames[i - 1].time_ms, 82u) << i;
}

// A generated log is consistent, so its whole copy is the log itself.
TEST(generated_log, whole_copy_of_a_consistent_log_is_the_log) {
  bytes log = generate({.size = (3 << 20) + 5000, .seed = 11});
  run_options = {.cut_end = 0xFFFFFFFF};
  EXPECT_EQ(test::run_cut(log).copy, log);
  run_options = {};
}

TEST(generated_log, every_copy_is_consistent_and_a_second_trim_changes_nothing) {
  bytes log = generate({.size = 1 << 20, .seed = 7, .channels = {0, 1, 2, 3, 4, 5, 8}});
  std::vector<frame_header> frames = test::decode_frames(log);
  constexpr std::uint32_t ALL = 0xFFFFFFFF;
  // Each channel counts from a start of its own, so a range from 0 keeps
  // nothing: the rows marked `from_low` count from the lowest index of
  // the channels that the letters leave.
  struct {
    bool by_time;
    bool from_low;
    std::uint32_t start, end;
    bool p, d, s;
    bool keeps_some;
  } cases[] = {{false, false, 0, 0, false, false, false, false},
               {false, false, 0, ALL, false, false, false, true},
               {false, true, 10, 20, false, false, true, true},
               {false, true, 5, ALL, true, false, false, true},
               {false, true, 1, 30, true, true, false, true},
               {false, false, 0, ALL, true, true, true, true},  // channel 8 stays
               {false, false, 100000, ALL, false, false, false, false},
               {true, false, 0, ALL, false, false, false, true},
               {true, false, 2000, 5000, false, false, true, true},
               {true, false, 1000, ALL, true, false, false, true},
               {true, false, 0, 0, false, false, false, true},
               {true, false, 3600000, ALL, false, false, false, false}};
  for (auto c : cases) {
    run_options = {.delete_traditional = c.p, .delete_downscan = c.d, .delete_sidescan = c.s};
    if (c.from_low) {
      std::uint32_t low = UINT32_MAX;
      for (const frame_header& h : frames)
        if (!is_channel_deleted(h.channel)) low = std::min(low, h.frame_index);
      ASSERT_GT(low, 30u) << "a seeded start";
      c.start += low;
      if (c.end != ALL) c.end += low;
    }
    SCOPED_TRACE(testing::Message() << (c.by_time ? "-t " : "-c ") << c.start << ":" << c.end
                                    << c.p << c.d << c.s);
    run_options.cut_start = run_options.time_from = c.start;
    run_options.cut_end = run_options.time_to = c.end;
    run_options.cut_by_time = c.by_time;
    test::pass_result first = test::run_cut(log);
    ASSERT_EQ(first.result, 1);
    EXPECT_EQ(test::check_log_consistency(first.copy), "");

    std::uint64_t kept_size = FILE_HEADER_SIZE;
    for (const frame_header& h : frames) {
      std::uint32_t at = c.by_time ? h.time_ms - frames.front().time_ms : h.frame_index;
      if (at >= c.start && at <= c.end && !is_channel_deleted(h.channel))
        kept_size += FRAME_HEADER_SIZE + h.packet_size;
    }
    EXPECT_EQ(first.copy.size(), kept_size);
    EXPECT_EQ(kept_size > FILE_HEADER_SIZE, c.keeps_some);

    run_options = {.cut_start = 0, .cut_end = 0xFFFFFFFF};
    EXPECT_EQ(test::run_cut(first.copy).copy, first.copy);
  }
  run_options = {};
}

std::set<std::uint16_t> channels_of(const bytes& log) {
  std::set<std::uint16_t> channels;
  for (const frame_header& h : test::decode_frames(log)) channels.insert(h.channel);
  return channels;
}

// A span of time keeps the same stretch of the trip on every channel,
// however each counts its frames: the copy holds the frames of the span
// and no other, each channel counting from 0, also across the clock's wrap.
TEST(generated_log, time_cut_keeps_the_span_on_every_channel) {
  const std::vector<std::uint16_t> channels = {0, 1, 2, 3, 5, 9};
  for (std::optional<std::uint32_t> start : {std::optional<std::uint32_t>{},
                                             std::optional<std::uint32_t>{0xFFFFE000}}) {
    bytes log = generate({.size = 2 << 20, .seed = 3, .channels = channels,
                          .start_time_ms = start});
    std::vector<frame_header> frames = test::decode_frames(log);
    std::uint32_t length = frames.back().time_ms - frames.front().time_ms;
    ASSERT_GT(length, 10000u);
    struct {
      std::uint32_t from, to;
      bool whole;
    } spans[] = {{0, 0xFFFFFFFF, true}, {3000, 3500, false}, {1000, 9000, false},
                 {length - 1000, 0xFFFFFFFF, false}};
    for (const auto& span : spans) {
      SCOPED_TRACE(testing::Message() << (start ? "wrapping " : "") << span.from << "-"
                                      << span.to);
      run_options = {.cut_by_time = true, .time_from = span.from, .time_to = span.to};
      test::pass_result r = test::run_cut(log);
      ASSERT_EQ(r.result, 1);
      test::stream log_stream = test::read_stream(log);
      test::stream copy_stream = test::read_stream(r.copy);
      copy_report report;
      EXPECT_EQ(check_copy(log_stream.get(), copy_stream.get(),
                           {.by_time = true, .from_ms = span.from, .to_ms = span.to}, report),
                "");
      EXPECT_EQ(report.log_frames, frames.size());
      EXPECT_EQ(report.copied_frames == frames.size(), span.whole);
      EXPECT_EQ(channels_of(r.copy), std::set<std::uint16_t>(channels.begin(), channels.end()));
      for (const auto& [channel, c] : count_channels(r.copy)) {
        EXPECT_EQ(c.first_index, 0u) << channel;
        EXPECT_TRUE(c.steps_by_one) << channel;
      }
    }
  }
  run_options = {};
}

// Newer-format logs.
namespace n = newer_field;

std::uint32_t newer_u32(const bytes& log, const test::newer_frame& f, std::size_t offset) {
  return load_u32le(log.data() + f.position + offset);
}
std::int32_t newer_time(const bytes& log, const test::newer_frame& f) {
  return static_cast<std::int32_t>(newer_u32(log, f, n::SOUNDING_TIME));
}

std::int32_t smallest_time(const bytes& log) {
  std::int32_t smallest = INT32_MAX;
  for (const test::newer_frame& f : test::newer_frames(log))
    smallest = std::min(smallest, newer_time(log, f));
  return smallest;
}

// The frames of a newer log whose time since its smallest time lies in
// [from, to].
std::vector<test::newer_frame> frames_in_span(const bytes& log, std::uint32_t from,
                                              std::uint32_t to) {
  std::vector<test::newer_frame> frames = test::newer_frames(log);
  std::int32_t origin = smallest_time(log);
  std::vector<test::newer_frame> kept;
  for (const test::newer_frame& f : frames) {
    std::uint32_t at = static_cast<std::uint32_t>(newer_time(log, f) - origin);
    if (at >= from && at <= to) kept.push_back(f);
  }
  return kept;
}

std::set<std::uint16_t> channels_of_newer(const bytes& log) {
  std::set<std::uint16_t> channels;
  for (const test::newer_frame& f : test::newer_frames(log)) channels.insert(f.channel);
  return channels;
}

test::pass_result cut(const bytes& log, const run_options_record& options) {
  run_options = options;
  test::pass_result r = test::run_cut(log);
  run_options = {};
  return r;
}

run_options_record time_span(std::uint32_t from, std::uint32_t to) {
  return {.cut_by_time = true, .time_from = from, .time_to = to};
}

const run_options_record WHOLE_BY_INDEX = {.cut_start = 0, .cut_end = UINT32_MAX};

std::string checked(const bytes& log, const bytes& copy, const copy_selection& selection,
                    copy_report& report) {
  test::stream log_stream = test::read_stream(log);
  test::stream copy_stream = test::read_stream(copy);
  return check_copy(log_stream.get(), copy_stream.get(), selection, report);
}

// A span that starts at a cycle's traditional frame, from the middle of
// the log: the cycle before it leaves its later down-scan and side-scan
// frames in, so the copy starts on a down-scan frame and the traditional
// frames after it are earlier.
std::uint32_t middle_start(const bytes& log, std::size_t cycle_length) {
  std::vector<test::newer_frame> frames = test::newer_frames(log);
  std::size_t middle = frames.size() / 2 / cycle_length * cycle_length;
  return static_cast<std::uint32_t>(newer_time(log, frames[middle]) - smallest_time(log));
}

bytes newer_log(std::uint16_t file_version) {
  if (file_version == 1)
    return generate({.size = 1 << 20, .seed = 6, .channels = {0, 7, 8, 2, 5, 9},
                     .format = NEWER_FORMAT, .file_version = 1});
  return generate({.size = 1 << 20, .seed = 5, .start_time_ms = static_cast<std::uint32_t>(-454),
                   .format = NEWER_FORMAT});
}

// check_copy on the tool's copies of newer logs, whose times go back
// across channels: it counts a span from the smallest time and checks the
// rewritten position, size, index, slots (channel 9's at 164 in a
// version-1 log) and clock. A whole copy is the log; so is a recopy.
TEST(generated_log, newer_time_cut_keeps_the_span_counted_from_the_smallest_time) {
  for (std::uint16_t version : {2, 1}) {
    bytes log = newer_log(version);
    std::size_t cycle_length = version == 1 ? 6 : 5;
    std::vector<test::newer_frame> frames = test::newer_frames(log);
    ASSERT_GT(frames.size(), 300u);
    std::int32_t last = newer_time(log, frames.back()) - smallest_time(log);
    std::uint32_t middle = middle_start(log, cycle_length);
    struct {
      std::uint32_t from, to;
    } spans[] = {{0, UINT32_MAX},
                 {middle, middle + 5000},
                 {static_cast<std::uint32_t>(last) - 1000, UINT32_MAX}};
    for (const auto& span : spans) {
      SCOPED_TRACE(testing::Message() << "version " << version << ", " << span.from << "-"
                                      << span.to);
      bytes copy = cut(log, time_span(span.from, span.to)).copy;
      copy_report report;
      EXPECT_EQ(checked(log, copy, {.by_time = true, .from_ms = span.from, .to_ms = span.to},
                        report), "");
      EXPECT_EQ(report.log_frames, frames.size());
      EXPECT_EQ(report.copied_frames, frames_in_span(log, span.from, span.to).size());
      EXPECT_EQ(report.copy_bytes, copy.size());
      EXPECT_EQ(test::check_newer_log_consistency(copy), "");
      if (span.from == 0) {
        EXPECT_EQ(copy, log);
      }

      bytes recopy = cut(copy, WHOLE_BY_INDEX).copy;
      EXPECT_EQ(recopy, copy);
      EXPECT_EQ(checked(copy, recopy, {}, report), "");
    }

    bytes whole = cut(log, WHOLE_BY_INDEX).copy;
    EXPECT_EQ(whole, log);
    copy_report report;
    EXPECT_EQ(checked(log, whole, {}, report), "");
    EXPECT_EQ(report.copied_frames, frames.size());

    // The middle copy starts on a down-scan frame, and the traditional
    // frame after it is earlier: the copy's own start lies there, and a
    // span of it counts from that frame, which a start at the first frame
    // would leave out.
    bytes copy = cut(log, time_span(middle, middle + 5000)).copy;
    std::vector<test::newer_frame> copied = test::newer_frames(copy);
    ASSERT_GT(copied.size(), 10u);
    EXPECT_TRUE(copied[0].channel == 2 || copied[0].channel == 9) << copied[0].channel;
    auto zero = std::find_if(copied.begin(), copied.end(),
                             [](const test::newer_frame& f) { return f.channel == 0; });
    ASSERT_NE(zero, copied.end());
    EXPECT_LT(newer_time(copy, *zero), newer_time(copy, copied[0]));
    EXPECT_EQ(newer_time(copy, *zero), smallest_time(copy));
    bytes recut = cut(copy, time_span(0, 1000)).copy;
    EXPECT_EQ(checked(copy, recut, {.by_time = true, .from_ms = 0, .to_ms = 1000}, report), "");
    EXPECT_EQ(report.copied_frames, frames_in_span(copy, 0, 1000).size());
    EXPECT_TRUE(channels_of_newer(recut).contains(0));
  }
}

// A copy that a newer log's copy must not be: each fault in one field of
// one frame of a middle cut, found at that frame.
TEST(generated_log, check_copy_finds_each_wrong_newer_field) {
  struct change {
    const char* what;
    std::uint16_t version;
    std::uint16_t channel;
    std::size_t nth;  // of that channel's frames in the copy
    // Changes the header, given the copy's first and the one before it.
    void (*apply)(unsigned char* header, const unsigned char* first, const unsigned char* before);
    const char* fault;
  } changes[] = {
      {"slots written into a 128-byte header", 2, 7, 0,
       [](unsigned char* h, const unsigned char*, const unsigned char* before) {
         std::memcpy(h + n::LAST_FRAME_OFFSET, before + n::LAST_FRAME_OFFSET, 24);
       },
       "the data differs"},
      {"slots written into channel 7's 168-byte header", 1, 7, 0,
       [](unsigned char* h, const unsigned char*, const unsigned char* before) {
         std::memcpy(h + n::LAST_FRAME_OFFSET, before + n::LAST_FRAME_OFFSET, 24);
       },
       "header byte 128, copied as it is, differs"},
      {"the first frame of a channel undated", 2, 0, 0,
       [](unsigned char* h, const unsigned char*, const unsigned char*) {
         std::memcpy(h + n::UNIT_CLOCK, h + n::SOUNDING_TIME, 4);
       },
       "offset 40 of the channel's first kept frame is not the log's clock"},
      {"a wrong clock", 2, 5, 0,
       [](unsigned char* h, const unsigned char*, const unsigned char*) {
         store_u32le(h + n::UNIT_CLOCK, load_u32le(h + n::UNIT_CLOCK) + 1);
       },
       "offset 40 of the channel's first kept frame is not the log's clock"},
      {"a later frame dated", 2, 0, 1,
       [](unsigned char* h, const unsigned char* first, const unsigned char*) {
         std::memcpy(h + n::UNIT_CLOCK, first + n::UNIT_CLOCK, 4);
       },
       "header byte 40, copied as it is, differs"},
      {"a slot of channel 5 not moved on", 2, 2, 1,
       [](unsigned char* h, const unsigned char*, const unsigned char*) {
         store_u32le(h + n::LAST_FRAME_OFFSET + 20, 0);
       },
       "the slot at 148 is not the latest kept frame of its channel"},
      {"channel 9's slot left at 0", 1, 0, 1,
       [](unsigned char* h, const unsigned char*, const unsigned char*) {
         store_u32le(h + n::LAST_3D_FRAME_OFFSET, 0);
       },
       "the slot at 164 is not the latest kept frame of its channel"},
      {"the previous size of the log", 2, 8, 0,
       [](unsigned char* h, const unsigned char*, const unsigned char*) {
         store_u16le(h + n::PREVIOUS_FRAME_SIZE, load_u16le(h + n::PREVIOUS_FRAME_SIZE) + 1);
       },
       "offset 10 is not the size of the kept frame before"},
      {"a position", 2, 5, 2,
       [](unsigned char* h, const unsigned char*, const unsigned char*) {
         store_u32le(h + n::FRAME_OFFSET, load_u32le(h + n::FRAME_OFFSET) + 1);
       },
       "offset 0 is not the low 32 bits of the position"},
      {"the log's index kept", 2, 0, 1,
       [](unsigned char* h, const unsigned char*, const unsigned char*) {
         store_u32le(h + n::FRAME_INDEX, 7);
       },
       "the index does not count from the channel's first kept frame"},
      // Fields the tool never reads, zeroed by a copy that writes a header
      // of its own instead of the one it read.
      {"unknown bytes of channel 7 zeroed", 2, 7, 1,
       [](unsigned char* h, const unsigned char*, const unsigned char*) {
         std::memset(h + newer_recorded_field::UNKNOWN_28, 0, 12);
       },
       "header byte 28, copied as it is, differs"},
      {"the speed through water zeroed", 1, 0, 2,
       [](unsigned char* h, const unsigned char*, const unsigned char*) {
         std::memset(h + n::WATER_SPEED, 0, 4);
       },
       "header byte 100, copied as it is, differs"},
      {"bytes 108 to 123 zeroed", 2, 5, 1,
       [](unsigned char* h, const unsigned char*, const unsigned char*) {
         std::memset(h + n::ALTITUDE, 0, 16);
       },
       "header byte 108, copied as it is, differs"},
      {"the flags and the bytes after them zeroed", 2, 2, 2,
       [](unsigned char* h, const unsigned char*, const unsigned char*) {
         std::memset(h + n::FLAGS, 0, 8);
       },
       "header byte 116, copied as it is, differs"},
      {"a slot of no reading zeroed", 2, 8, 1,
       [](unsigned char* h, const unsigned char*, const unsigned char*) {
         std::memset(h + newer_recorded_field::NO_READINGS + 4, 0, 4);
       },
       "header byte 70, copied as it is, differs"},
  };
  for (std::uint16_t version : {1, 2}) {
    bytes log = newer_log(version);
    std::uint32_t from = middle_start(log, version == 1 ? 6 : 5);
    copy_selection selection{.by_time = true, .from_ms = from, .to_ms = from + 5000};
    bytes copy = cut(log, time_span(from, from + 5000)).copy;
    std::vector<test::newer_frame> frames = test::newer_frames(copy);
    copy_report report;
    ASSERT_EQ(checked(log, copy, selection, report), "");
    for (const change& c : changes) {
      if (c.version != version) continue;
      SCOPED_TRACE(c.what);
      std::size_t seen = 0, i = 0;
      for (; i < frames.size(); ++i)
        if (frames[i].channel == c.channel && seen++ == c.nth) break;
      ASSERT_LT(i, frames.size());
      bytes faulty = copy;
      ASSERT_GT(i, 0u);
      c.apply(faulty.data() + frames[i].position, faulty.data() + frames[0].position,
              faulty.data() + frames[i - 1].position);
      EXPECT_EQ(checked(log, faulty, selection, report),
                "frame " + std::to_string(i) + " at " + std::to_string(frames[i].position) +
                    " of the copy: " + c.fault);
    }
  }
}

// An older-format copy that zeroes one of the fields the tool never reads
// but must copy as they are, in a whole copy and in a cut from the middle:
// check_copy finds it at that frame. The generated log fills every one of
// them, as real logs do.
TEST(generated_log, check_copy_finds_an_older_field_zeroed) {
  bytes log = generate({.size = 1 << 20, .seed = 7, .channels = {0, 1, 2, 5}});
  namespace r = recorded_field;
  struct field {
    std::size_t offset, size;
  } fields[] = {{r::UNKNOWN_48, 4},  {r::UNKNOWN_54, 1},  {r::UNKNOWN_56, 1},
                {r::UNIT_CLOCK, 4},  {r::UNKNOWN_72, 1},  {r::UNKNOWN_76 + 1, 2},
                {r::NO_READINGS, 16}, {r::WATER_SPEED, 4}, {r::ALTITUDE, 4},
                {r::FLAGS, 2},       {r::UNKNOWN_136, 4}};
  for (copy_selection selection : {copy_selection{}, copy_selection{true, 3000, 8000}}) {
    SCOPED_TRACE(selection.by_time ? "middle" : "whole");
    bytes copy = cut(log, selection.by_time ? time_span(selection.from_ms, selection.to_ms)
                                            : WHOLE_BY_INDEX).copy;
    copy_report report;
    ASSERT_EQ(checked(log, copy, selection, report), "");
    std::vector<frame_header> frames = test::decode_frames(copy);
    ASSERT_GT(frames.size(), 100u);
    for (std::size_t k = 0; k < std::size(fields); ++k) {
      SCOPED_TRACE(fields[k].offset);
      // A frame further on for each field, of each channel in turn.
      std::size_t nth = 10 + 7 * k;
      std::size_t position = FILE_HEADER_SIZE;
      for (std::size_t i = 0; i < nth; ++i) position += FRAME_HEADER_SIZE + frames[i].packet_size;
      bytes faulty = copy;
      unsigned char* at = faulty.data() + position + fields[k].offset;
      ASSERT_TRUE(std::any_of(at, at + fields[k].size, [](unsigned char b) { return b != 0; }));
      std::memset(at, 0, fields[k].size);
      EXPECT_EQ(checked(log, faulty, selection, report),
                "frame " + std::to_string(nth) + " at " + std::to_string(position) +
                    " of the copy: a header byte that is copied as it is differs");
    }
  }
}

std::string outline_of(const bytes& log) {
  test::stream stream = test::read_stream(log);
  log_outline outline;
  std::string fault = outline_log(stream.get(), outline);
  return fault.empty() ? outline_text(outline) : fault;
}

// What the walk finds in a log, told line by line: a newer log cut off in
// its last frame, one without a clock, and an older one with stray bytes.
TEST(outline_log, tells_the_frames_times_clock_and_ending) {
  bytes log = generate({.size = 8 + 6 * (3240 + 2128 + 1568), .seed = 3, .channels = {0, 7, 2},
                        .start_time_ms = static_cast<std::uint32_t>(-48), .format = NEWER_FORMAT});
  std::vector<test::newer_frame> frames = test::newer_frames(log);
  ASSERT_EQ(frames.size(), 18u);
  ASSERT_EQ(frames.back().channel, 2);
  std::int32_t latest = newer_time(log, frames.back());
  std::uint32_t clock = newer_u32(log, frames[0], n::UNIT_CLOCK);
  const test::newer_frame& last = frames.back();
  bytes cut_off(log.begin(), log.end() - 100);
  EXPECT_EQ(outline_of(cut_off),
            "file header 3, 2, 3200, 1: 17 frames, " + std::to_string(cut_off.size()) +
                " bytes\n"
                "channel 0: 6 frames, indices 0-5\n"
                "channel 2: 5 frames, indices 0-4\n"
                "channel 7: 6 frames, indices 0-5\n"
                "times -48 to " + std::to_string(latest) + " ms, clock " + std::to_string(clock) +
                "\n"
                "cut off: channel 2, index 5, at " + std::to_string(last.position) + ", " +
                std::to_string(last.size - 168 - 100) + " of " + std::to_string(last.size - 168) +
                " data bytes\n");

  bytes undated = log;
  for (std::size_t i = 0; i < 3; ++i)
    std::memcpy(undated.data() + frames[i].position + n::UNIT_CLOCK,
                undated.data() + frames[i].position + n::SOUNDING_TIME, 4);
  EXPECT_EQ(outline_of(undated),
            "file header 3, 2, 3200, 1: 18 frames, " + std::to_string(log.size()) +
                " bytes\n"
                "channel 0: 6 frames, indices 0-5\n"
                "channel 2: 6 frames, indices 0-5\n"
                "channel 7: 6 frames, indices 0-5\n"
                "times -48 to " + std::to_string(latest) + " ms, no clock\n");

  bytes older = generate({.size = 20000, .seed = 4, .channels = {2}, .indices_from_zero = true,
                          .start_time_ms = 1000});
  std::vector<frame_header> older_frames = test::decode_frames(older);
  older.insert(older.end(), {1, 2});
  EXPECT_EQ(outline_of(older),
            "file header 2, 0, 3200, 0: " + std::to_string(older_frames.size()) + " frames, " +
                std::to_string(older.size()) + " bytes\n"
                "channel 2: " + std::to_string(older_frames.size()) + " frames, indices 0-" +
                std::to_string(older_frames.size() - 1) + "\n"
                "times 1000 to " + std::to_string(older_frames.back().time_ms) + " ms\n"
                "then 2 bytes too few for a header\n");
}

}  // namespace
}  // namespace logtrim
