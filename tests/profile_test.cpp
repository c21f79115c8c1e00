#include "ops/profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ops/cutter.h"
#include "ops/summary.h"
#include "sonarlog/run_options.h"
#include "support/log_builder.h"
#include "support/streams.h"

namespace logtrim {
namespace {

using test::bytes;
using test::build_log;
using test::make_frame;
using test::set_position;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float FEET_PER_METRE = 3.2808399f;

// What one bucket must hold; depths in metres, NaN for none.
struct bucket_case {
  std::uint32_t first, last, frames, missing;
  float min_depth, max_depth, min_speed, max_speed;
};

struct profile_case {
  const char* name;
  std::vector<frame_header> frames;
  int max_buckets;
  int channel;
  bool has_depth;
  std::uint64_t width;
  std::vector<bucket_case> buckets;
};

// Frames `first` to `last` of channel 0 with a depth in metres equal to the
// index and a speed of a tenth of it.
std::vector<frame_header> indexed_frames(std::uint32_t first, std::uint32_t last) {
  std::vector<frame_header> frames;
  for (std::uint32_t i = first; i <= last; ++i)
    frames.push_back(make_frame(0, i, 4, static_cast<float>(i) * FEET_PER_METRE, i / 10.0f));
  return frames;
}

std::unique_ptr<log_profile> profile_of(const bytes& log, int max_buckets, test::pass_result& r) {
  auto profile = std::make_unique<log_profile>();
  test::stream in = test::read_stream(log);
  testing::internal::CaptureStdout();
  r.result = profile_log(in.get(), max_buckets, *profile);
  r.printed = testing::internal::GetCapturedStdout();
  return profile;
}

void expect_same(float actual, float expected, const char* what) {
  SCOPED_TRACE(what);
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual)) << actual;
  else
    EXPECT_NEAR(actual, expected, 1e-4f);
}

TEST(profile_log, bucket_table) {
  const profile_case cases[] = {
      {"one frame", {make_frame(2, 7, 4, 32.808399f, 1.5f)}, 4096, 2, true, 1,
       {{7, 7, 1, 0, 10, 10, 1.5f, 1.5f}}},
      {"as many frames as buckets: one frame each", indexed_frames(0, 3), 4, 0, true, 1,
       {{0, 0, 1, 1, NaN, NaN, 0, 0}, {1, 1, 1, 0, 1, 1, 0.1f, 0.1f},
        {2, 2, 1, 0, 2, 2, 0.2f, 0.2f}, {3, 3, 1, 0, 3, 3, 0.3f, 0.3f}}},
      // Frame 0 has depth 0: missing, so bucket 0 starts its depths at 1.
      {"one frame too many: pairs merge and the last is half full", indexed_frames(0, 4), 4, 0,
       true, 2,
       {{0, 1, 2, 1, 1, 1, 0, 0.1f}, {2, 3, 2, 0, 2, 3, 0.2f, 0.3f}, {4, 4, 1, 0, 4, 4, 0.4f, 0.4f}}},
      {"ten frames in four buckets: width 4", indexed_frames(1, 10), 4, 0, true, 4,
       {{1, 4, 4, 0, 1, 4, 0.1f, 0.4f}, {5, 8, 4, 0, 5, 8, 0.5f, 0.8f},
        {9, 10, 2, 0, 9, 10, 0.9f, 1.0f}}},
      {"an odd limit keeps the unpaired bucket", indexed_frames(1, 4), 3, 0, true, 2,
       {{1, 2, 2, 0, 1, 2, 0.1f, 0.2f}, {3, 4, 2, 0, 3, 4, 0.3f, 0.4f}}},
      // Each bound of a merged bucket comes from either half: the later
      // half holds the lowest and the highest readings here.
      {"merged pairs keep the bounds of both halves",
       {make_frame(0, 0, 4, 2 * FEET_PER_METRE, 2), make_frame(0, 1, 4, 3 * FEET_PER_METRE, 3),
        make_frame(0, 2, 4, 1 * FEET_PER_METRE, 1), make_frame(0, 3, 4, 4 * FEET_PER_METRE, 4),
        make_frame(0, 4, 4, 0.5f * FEET_PER_METRE, 0.5f)},
       2, 0, true, 4,
       {{0, 3, 4, 0, 1, 4, 1, 4}, {4, 4, 1, 0, 0.5f, 0.5f, 0.5f, 0.5f}}},
      {"a limit of 1 makes one bucket of everything", indexed_frames(1, 5), 1, 0, true, 8,
       {{1, 5, 5, 0, 1, 5, 0.1f, 0.5f}}},
      {"limits below 1 are taken as 1", indexed_frames(1, 3), -5, 0, true, 4,
       {{1, 3, 3, 0, 1, 3, 0.1f, 0.3f}}},
      // Indices as recorded, whatever their order: the bucket tells its
      // first and last frame, not the smallest and largest index.
      {"indices out of order", {make_frame(0, 9), make_frame(0, 2), make_frame(0, 5)}, 1, 0, true,
       4, {{9, 5, 3, 0, 10 / FEET_PER_METRE, 10 / FEET_PER_METRE, 2, 2}}},
      {"frames without depth are counted, and a bucket of only those has none",
       {make_frame(0, 0, 4, 0, 1), make_frame(0, 1, 4, -3, NaN), make_frame(0, 2, 4, NaN, INF),
        make_frame(0, 3, 4, INF, -2), make_frame(0, 4, 4, 2 * FEET_PER_METRE, 0)},
       2, 0, true, 4,
       {{0, 3, 4, 4, NaN, NaN, -2, 1}, {4, 4, 1, 0, 2, 2, 0, 0}}},
      {"a depth under a foot is a depth", {make_frame(1, 0, 4, 0.5f, 1)}, 8, 1, true, 1,
       {{0, 0, 1, 0, 0.5f / FEET_PER_METRE, 0.5f / FEET_PER_METRE, 1, 1}}},
      {"a channel without any depth has none to draw",
       {make_frame(3, 0, 4, 0, NaN), make_frame(3, 1, 4, -INF, NaN)}, 8, 3, false, 1,
       {{0, 0, 1, 1, NaN, NaN, NaN, NaN}, {1, 1, 1, 1, NaN, NaN, NaN, NaN}}},
      // Channels above 5 have no profile and take no room in channel 5's.
      {"channels above 5 are passed over",
       {make_frame(5, 0), make_frame(6, 1), make_frame(65535, 2), make_frame(5, 3)}, 2, 5, true, 1,
       {{0, 0, 1, 0, 10 / FEET_PER_METRE, 10 / FEET_PER_METRE, 2, 2},
        {3, 3, 1, 0, 10 / FEET_PER_METRE, 10 / FEET_PER_METRE, 2, 2}}},
  };
  for (const profile_case& c : cases) {
    SCOPED_TRACE(c.name);
    test::pass_result r;
    std::unique_ptr<log_profile> p = profile_of(build_log(c.frames), c.max_buckets, r);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.printed, "");
    const channel_profile& ch = p->channels[c.channel];
    EXPECT_EQ(ch.has_depth, c.has_depth);
    EXPECT_EQ(ch.bucket_width, c.width);
    ASSERT_EQ(ch.bucket_count, static_cast<int>(c.buckets.size()));
    std::uint64_t frames = 0;
    for (std::size_t i = 0; i < c.buckets.size(); ++i) {
      SCOPED_TRACE("bucket " + std::to_string(i));
      const profile_bucket& b = ch.buckets[i];
      const bucket_case& e = c.buckets[i];
      EXPECT_EQ(b.first_frame_index, e.first);
      EXPECT_EQ(b.last_frame_index, e.last);
      EXPECT_EQ(b.frames, e.frames);
      EXPECT_EQ(b.missing_depth, e.missing);
      expect_same(b.min_depth, e.min_depth, "min depth");
      expect_same(b.max_depth, e.max_depth, "max depth");
      expect_same(b.min_speed, e.min_speed, "min speed");
      expect_same(b.max_speed, e.max_speed, "max speed");
      frames += b.frames;
    }
    EXPECT_EQ(ch.frames, frames);
    // Every other channel stays empty.
    for (std::size_t other = 0; other < CHANNEL_COUNT; ++other) {
      if (static_cast<int>(other) == c.channel) continue;
      EXPECT_EQ(p->channels[other].bucket_count, 0) << "channel " << other;
    }
  }
}

// Whatever the log's length, the buckets stay within the limit, cover every
// frame once and in order, and all but the last are of the full width.
TEST(profile_log, long_log_stays_within_the_limit) {
  const std::uint32_t count = 100000;
  test::pass_result r;
  std::unique_ptr<log_profile> p = profile_of(build_log(indexed_frames(0, count - 1)), 100000, r);
  ASSERT_EQ(r.result, 1);
  const channel_profile& ch = p->channels[0];
  EXPECT_EQ(ch.frames, count);
  EXPECT_EQ(ch.bucket_width, 32u);  // 100000 / 32 = 3125 buckets, 64 would halve that
  ASSERT_EQ(ch.bucket_count, 3125);
  std::uint32_t next = 0;
  for (int i = 0; i < ch.bucket_count; ++i) {
    const profile_bucket& b = ch.buckets[i];
    ASSERT_EQ(b.first_frame_index, next) << "bucket " << i;
    ASSERT_EQ(b.frames, 32u) << "bucket " << i;
    ASSERT_EQ(b.last_frame_index, next + 31) << "bucket " << i;
    ASSERT_NEAR(b.max_depth, static_cast<float>(next + 31), 1e-2f) << "bucket " << i;
    next += 32;
  }
}

// A channel holds up to 4096 buckets of one frame; one frame more halves
// them, however many the caller asks for.
TEST(profile_log, a_channel_holds_4096_buckets) {
  const struct {
    std::uint32_t frames;
    std::uint64_t width;
    int buckets;
  } cases[] = {{4096, 1, 4096}, {4097, 2, 2049}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    test::pass_result r;
    std::unique_ptr<log_profile> p = profile_of(build_log(indexed_frames(0, c.frames - 1)), 5000, r);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(p->channels[0].frames, c.frames);
    EXPECT_EQ(p->channels[0].bucket_width, c.width);
    EXPECT_EQ(p->channels[0].bucket_count, c.buckets);
  }
}

// A profile filled by an earlier walk, of another log, leaves nothing in
// the next one.
TEST(profile_log, each_walk_starts_afresh) {
  auto profile = std::make_unique<log_profile>();
  std::vector<frame_header> earlier = indexed_frames(1, 5);
  earlier.push_back(make_frame(2, 9));
  const bytes logs[] = {build_log(earlier), build_log({make_frame(0, 7, 4, 0, 1)})};
  for (const bytes& log : logs) {
    test::stream in = test::read_stream(log);
    ASSERT_EQ(profile_log(in.get(), 2, *profile), 1);
  }
  const channel_profile& ch = profile->channels[0];
  EXPECT_EQ(ch.frames, 1u);
  EXPECT_EQ(ch.bucket_width, 1u);
  ASSERT_EQ(ch.bucket_count, 1);
  EXPECT_FALSE(ch.has_depth);
  EXPECT_EQ(ch.buckets[0].first_frame_index, 7u);
  EXPECT_EQ(ch.buckets[0].frames, 1u);
  EXPECT_EQ(ch.buckets[0].missing_depth, 1u);
  EXPECT_EQ(profile->channels[2].frames, 0u);
  EXPECT_EQ(profile->channels[2].bucket_count, 0);
  EXPECT_FALSE(profile->channels[2].has_depth);
}

TEST(profile_log, frame_cut_off_by_the_end_counts_as_in_the_summary) {
  bytes log = build_log({make_frame(0, 0), make_frame(0, 1, 100)});
  log.resize(log.size() - 50);
  test::pass_result r;
  std::unique_ptr<log_profile> p = profile_of(log, 16, r);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(p->channels[0].frames, 2u);
  EXPECT_EQ(p->channels[0].buckets[1].first_frame_index, 1u);
}

TEST(profile_log, short_files_have_no_frames) {
  for (std::size_t size : {0, 5, 8, 8 + 143}) {
    SCOPED_TRACE(size);
    bytes log = build_log({make_frame(0, 0)});
    log.resize(size);
    test::pass_result r;
    std::unique_ptr<log_profile> p = profile_of(log, 16, r);
    EXPECT_EQ(r.result, 1);
    for (const channel_profile& ch : p->channels) EXPECT_EQ(ch.bucket_count, 0);
  }
}

// The position recorded at a ping: none (0, 0) before the unit's first fix
// at ping 3, then one that moves on at every ping.
constexpr std::uint32_t FIRST_FIX = 3;
std::int32_t x_at(std::uint32_t ping) { return ping < FIRST_FIX ? 0 : 1000 + static_cast<int>(ping); }
std::int32_t y_at(std::uint32_t ping) { return ping < FIRST_FIX ? 0 : -2000 - static_cast<int>(ping); }

// Channel 0 counts 100 to 119 at every second ping, channel 2 5000 to 5039
// at every ping; pings are 50 ms apart from `start_ms`, so that frame times
// since the first frame are 0, 0, 50, 100, 100, 150, ...
std::vector<frame_header> two_rates(std::uint32_t start_ms) {
  std::vector<frame_header> frames;
  for (std::uint32_t ping = 0; ping < 40; ++ping) {
    std::uint32_t at = start_ms + 50 * ping;
    if (ping % 2 == 0) {
      frames.push_back(make_frame(0, 100 + ping / 2, 10 + ping));
      frames.back().time_ms = at;
      set_position(frames.back(), x_at(ping), y_at(ping));
    }
    frames.push_back(make_frame(2, 5000 + ping, 4));
    frames.back().time_ms = at;
    set_position(frames.back(), x_at(ping), y_at(ping));
  }
  return frames;
}

// Each bucket keeps the times of its first and last frame since the log's
// first frame, whatever the channel's own indices and rate, and where the
// boat was at its first frame with a fix; merged buckets too, and across
// the clock's wrap.
TEST(profile_log, buckets_keep_their_times_and_a_position) {
  const struct {
    const char* name;
    std::uint32_t start_ms;
    int max_buckets;
    std::uint64_t width[2];  // of channel 0 and 2
  } cases[] = {
      {"a bucket per frame", 1000, 100, {1, 1}},
      {"merged buckets", 1000, 4, {8, 16}},
      {"over the clock's wrap", 0xFFFFFFFF - 210, 100, {1, 1}},
      {"merged, over the wrap", 0xFFFFFFFF - 210, 3, {8, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::pass_result r;
    std::unique_ptr<log_profile> p = profile_of(build_log(two_rates(c.start_ms)), c.max_buckets, r);
    ASSERT_EQ(r.result, 1);
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k == 0 ? "channel 0" : "channel 2");
      const channel_profile& ch = p->channels[2 * k];
      // Channel 0 sounds at every second ping, channel 2 at every one.
      const std::uint32_t pings_per_frame = k == 0 ? 2 : 1;
      ASSERT_EQ(ch.bucket_width, c.width[k]);
      for (int i = 0; i < ch.bucket_count; ++i) {
        SCOPED_TRACE(i);
        const profile_bucket& b = ch.buckets[i];
        std::uint32_t first_ping = static_cast<std::uint32_t>(i * ch.bucket_width) * pings_per_frame;
        std::uint32_t last_ping = first_ping + (b.frames - 1) * pings_per_frame;
        EXPECT_EQ(b.first_time_ms, 50 * first_ping);
        EXPECT_EQ(b.last_time_ms, 50 * last_ping);
        std::uint32_t fix_ping = first_ping;
        while (fix_ping < FIRST_FIX) fix_ping += pings_per_frame;
        ASSERT_EQ(b.has_position, fix_ping <= last_ping);
        if (b.has_position) {
          EXPECT_EQ(b.x, x_at(fix_ping));
          EXPECT_EQ(b.y, y_at(fix_ping));
        }
      }
    }
  }
}

// The first frame's time is the origin even when the end of the file cuts
// its data off: it is profiled at time 0, with its position.
TEST(profile_log, first_frame_cut_off_gives_the_origin) {
  frame_header only = make_frame(2, 6804, 1920);
  only.time_ms = 1317703;
  set_position(only, -5, 7);
  bytes log = build_log({only});
  log.resize(log.size() - 1000);
  test::pass_result r;
  std::unique_ptr<log_profile> p = profile_of(log, 16, r);
  ASSERT_EQ(r.result, 1);
  const channel_profile& ch = p->channels[2];
  ASSERT_EQ(ch.bucket_count, 1);
  const profile_bucket& b = ch.buckets[0];
  EXPECT_EQ(b.first_frame_index, 6804u);
  EXPECT_EQ(b.first_time_ms, 0u);
  EXPECT_EQ(b.last_time_ms, 0u);
  EXPECT_EQ(b.bytes, 0u);
  EXPECT_TRUE(b.has_position);
  EXPECT_EQ(b.x, -5);
  EXPECT_EQ(b.y, 7);
}

// A bounded profile holds the frames of its range or span alone, each in
// a bucket of its own while they fit.
TEST(profile_log_span, holds_the_stretch_alone_at_full_detail) {
  const struct {
    const char* name;
    std::uint32_t start_ms;
    selection span;
    // channel 0's and 2's frames: first index, count
    std::uint32_t first[2];
    std::uint32_t count[2];
  } cases[] = {
      {"whole log", 1000, every_frame(), {100, 5000}, {20, 40}},
      {"indices of channel 0", 1000, {.from = 105, .to = 110}, {105, 0}, {6, 0}},
      {"indices of channel 2", 1000, {.from = 5010, .to = 5012}, {0, 5010}, {0, 3}},
      {"indices of neither", 1000, {.from = 200, .to = 4999}, {0, 0}, {0, 0}},
      {"the first half second", 1000, {.by_time = true, .from = 0, .to = 500}, {100, 5000}, {6, 11}},
      {"from 1 s to the end", 1000, {.by_time = true, .from = 1000, .to = 0xFFFFFFFF}, {110, 5020}, {10, 20}},
      {"a span of one ping", 1000, {.by_time = true, .from = 100, .to = 100}, {101, 5002}, {1, 1}},
      // The clock passes 2^32 after ping 4: times count on from the first
      // frame's.
      {"over the clock's wrap", 0xFFFFFFFF - 210, {.by_time = true, .from = 150, .to = 300}, {102, 5003}, {2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto profile = std::make_unique<log_profile>();
    test::stream in = test::read_stream(build_log(two_rates(c.start_ms)));
    testing::internal::CaptureStdout();
    ASSERT_EQ(profile_log_span(in.get(), 100, c.span, *profile), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k == 0 ? "channel 0" : "channel 2");
      const channel_profile& ch = profile->channels[k * 2];
      EXPECT_EQ(ch.frames, c.count[k]);
      EXPECT_EQ(ch.bucket_count, static_cast<int>(c.count[k]));
      EXPECT_EQ(ch.bucket_width, 1u);
      for (int i = 0; i < ch.bucket_count; ++i) {
        EXPECT_EQ(ch.buckets[i].first_frame_index, c.first[k] + i);
        EXPECT_EQ(ch.buckets[i].last_frame_index, c.first[k] + i);
      }
    }
  }
}

TEST(profile_log, buckets_count_the_bytes_of_their_whole_frames) {
  bytes log = build_log({make_frame(1, 0, 4), make_frame(1, 1, 10), make_frame(1, 2, 20),
                         make_frame(1, 3, 30)});
  log.resize(log.size() - 1);
  test::pass_result r;
  std::unique_ptr<log_profile> p = profile_of(log, 2, r);
  ASSERT_EQ(p->channels[1].bucket_count, 2);
  EXPECT_EQ(p->channels[1].buckets[0].bytes, 148u + 154u);
  // The last frame, which the end of the file cuts off, is in no copy.
  EXPECT_EQ(p->channels[1].buckets[1].frames, 2u);
  EXPECT_EQ(p->channels[1].buckets[1].bytes, 164u);
}

// One walk prints what scan_log prints and keeps what profile_log keeps.
TEST(summarise_and_profile_log, one_walk_gives_the_summary_and_the_profile) {
  bytes cut_short = build_log(indexed_frames(0, 9));
  cut_short.resize(cut_short.size() - 3);
  std::vector<frame_header> mixed = two_rates(77);
  mixed.push_back(make_frame(7, 3, 10001));
  mixed.push_back(make_frame(5, 3, 12, 0, NaN));
  const bytes logs[] = {build_log(mixed), cut_short, build_log({}), bytes{1, 2, 3}};
  for (const bytes& log : logs) {
    SCOPED_TRACE(log.size());
    run_options = {.delete_sidescan = true};
    test::pass_result scan = test::run_scan(log);
    test::pass_result whole;
    std::unique_ptr<log_profile> expected = profile_of(log, 8, whole);

    auto p = std::make_unique<log_profile>();
    test::stream in = test::read_stream(log);
    std::fseek(in.get(), static_cast<long>(std::min(log.size(), FILE_HEADER_SIZE)), SEEK_SET);
    testing::internal::CaptureStdout();
    EXPECT_EQ(summarise_and_profile_log(in.get(), 8, *p), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), scan.printed);
    for (std::size_t c = 0; c < CHANNEL_COUNT; ++c) {
      const channel_profile& got = p->channels[c];
      const channel_profile& want = expected->channels[c];
      ASSERT_EQ(got.bucket_count, want.bucket_count) << "channel " << c;
      EXPECT_EQ(got.frames, want.frames);
      EXPECT_EQ(got.has_depth, want.has_depth);
      for (int i = 0; i < got.bucket_count; ++i) {
        EXPECT_EQ(got.buckets[i].first_frame_index, want.buckets[i].first_frame_index);
        EXPECT_EQ(got.buckets[i].frames, want.buckets[i].frames);
        EXPECT_EQ(got.buckets[i].bytes, want.buckets[i].bytes);
      }
    }
  }
  run_options = {};
}

TEST(summarise_and_profile_log, read_error_is_reported_once) {
  bytes log = build_log(indexed_frames(0, 99));
  auto profile = std::make_unique<log_profile>();
  test::stream in = test::failing_read_stream(log, log.size() / 2);
  char skip[8];
  ASSERT_EQ(std::fread(skip, 1, 8, in.get()), 8u);
  testing::internal::CaptureStdout();
  EXPECT_EQ(summarise_and_profile_log(in.get(), 16, *profile), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Read error!\n");
}

// At a bucket per frame the estimate is what the copy holds; wider buckets
// count by the share of them that the range covers.
TEST(estimate_cut, from_the_profile_alone) {
  const bytes log = build_log(two_rates(1000));
  const struct {
    run_options_record options;
    bool no_frame, every_frame;
  } cases[] = {
      {{.cut_start = 0, .cut_end = 0xFFFFFFFF}, false, true},
      {{.delete_downscan = true, .cut_start = 0, .cut_end = 0xFFFFFFFF}, false, false},
      {{.cut_start = 105, .cut_end = 5009}, false, false},
      {{.delete_traditional = true, .cut_start = 105, .cut_end = 5009}, false, false},
      {{.delete_traditional = true, .cut_start = 105, .cut_end = 119}, true, false},
      {{.cut_start = 200, .cut_end = 300}, true, false},
      {{.cut_start = 0, .cut_end = 0}, true, false},
      {{.delete_sidescan = true, .cut_start = 100, .cut_end = 5039}, false, true},
      // Spans of time: each channel's frames of the stretch, whatever their
      // indices.
      {{.cut_by_time = true, .time_from = 0, .time_to = 0xFFFFFFFF}, false, true},
      {{.cut_by_time = true, .time_from = 500, .time_to = 1000}, false, false},
      {{.delete_downscan = true, .cut_by_time = true, .time_from = 100, .time_to = 100},
       false, false},
      {{.cut_by_time = true, .time_from = 2000, .time_to = 0xFFFFFFFF}, true, false},
  };
  auto profile = std::make_unique<log_profile>();
  test::stream in = test::read_stream(log);
  ASSERT_EQ(profile_log(in.get(), PROFILE_MAX_BUCKETS, *profile), 1);
  for (const auto& c : cases) {
    const run_options_record& o = c.options;
    SCOPED_TRACE(testing::Message() << (o.cut_by_time ? o.time_from : o.cut_start) << ":"
                                    << (o.cut_by_time ? o.time_to : o.cut_end));
    run_options = c.options;
    cut_size exact;
    test::stream again = test::read_stream(log);
    ASSERT_EQ(measure_cut(again.get(), exact), 1);
    cut_estimate e = estimate_cut(*profile);
    EXPECT_EQ(e.size.frames, exact.frames);
    EXPECT_EQ(e.size.bytes, exact.bytes);
    EXPECT_EQ(e.warning == copy_warning::keeps_no_frame, c.no_frame);
    EXPECT_EQ(e.warning == copy_warning::keeps_every_frame, c.every_frame);
  }
  // Channel 0 in buckets of 4 frames (100-103, ...): the range 102 to 105
  // covers half of each of the first two.
  in = test::read_stream(log);
  ASSERT_EQ(profile_log(in.get(), 5, *profile), 1);
  ASSERT_EQ(profile->channels[0].bucket_width, 4u);
  run_options = {.delete_downscan = true, .cut_start = 102, .cut_end = 105};
  cut_estimate e = estimate_cut(*profile);
  EXPECT_EQ(e.size.frames, 4u);
  EXPECT_EQ(e.size.bytes, 8u + (154 + 156 + 158 + 160) / 2 + (162 + 164 + 166 + 168) / 2);
  run_options = {};
}

TEST(profile_log, read_error_is_reported) {
  bytes log = build_log(indexed_frames(0, 99));
  for (std::size_t good : {std::size_t{0}, std::size_t{4}, log.size() / 2}) {
    SCOPED_TRACE(good);
    auto profile = std::make_unique<log_profile>();
    test::stream in = test::failing_read_stream(log, good);
    testing::internal::CaptureStdout();
    EXPECT_EQ(profile_log(in.get(), 16, *profile), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Read error!\n");
  }
}

}  // namespace
}  // namespace logtrim
