// The echo that the profile keeps for the sonar picture: per bucket, a
// column of PICTURE_ROWS cells over the channel's range, each the mean of
// the samples that fall into its row.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ops/echo_column.h"
#include "ops/profile.h"
#include "support/log_builder.h"
#include "support/streams.h"

namespace logtrim {
namespace {

using test::built_frame;
using test::bytes;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// A frame of `channel` whose `samples` lie from `upper` to `lower` feet.
built_frame sounding(std::uint16_t channel, std::uint32_t index, float upper, float lower,
                     bytes samples) {
  frame_header h = test::make_frame(channel, index, static_cast<std::uint16_t>(samples.size()));
  test::set_limits(h, upper, lower);
  return {h, std::move(samples)};
}

// `count` samples, sample i of value `level(i)`.
bytes samples_of(std::size_t count, const std::function<int(std::size_t)>& level) {
  bytes b(count);
  for (std::size_t i = 0; i < count; ++i) b[i] = static_cast<unsigned char>(level(i));
  return b;
}

bytes flat(std::size_t count, int level) {
  return samples_of(count, [level](std::size_t) { return level; });
}

// What a column must hold on the channel's rows: row r's level, or -1
// where the bucket's frames do not reach.
using expected_rows = std::function<int(int)>;

std::unique_ptr<log_profile> profiled(const bytes& log, int max_buckets) {
  auto profile = std::make_unique<log_profile>();
  test::stream in = test::read_stream(log);
  EXPECT_EQ(profile_log(in.get(), max_buckets, *profile), 1);
  return profile;
}

// The cells of bucket `i` on the channel's rows, -1 outside its reach.
std::vector<int> rows_of(const channel_profile& c, int i) {
  unsigned char cells[PICTURE_ROWS];
  echo_reach reach = echo_on_span(c.buckets[i].echo, c.echo_range, cells);
  std::vector<int> rows(PICTURE_ROWS, -1);
  for (int r = reach.first; r >= 0 && r <= reach.last; ++r) rows[r] = cells[r];
  return rows;
}

void expect_rows(const std::vector<int>& got, const expected_rows& want) {
  int wrong = 0;
  for (int r = 0; r < PICTURE_ROWS; ++r) {
    if (got[r] == want(r)) continue;
    // The first few rows that differ are enough to see why.
    if (++wrong <= 4) ADD_FAILURE() << "row " << r << ": " << got[r] << ", not " << want(r);
  }
}

struct echo_case {
  const char* name;
  std::vector<built_frame> frames;
  int max_buckets;
  std::uint16_t channel;
  echo_span range;  ///< the channel's, in feet
  std::vector<expected_rows> buckets;
};

// 300 frames of the loudest echo: sums of a sample over that many frames
// outgrow 16 bits.
std::vector<built_frame> loud_frames() {
  std::vector<built_frame> frames;
  for (std::uint32_t i = 0; i < 300; ++i) frames.push_back(sounding(2, i, 0, 32, flat(256, 255)));
  return frames;
}

// Frames over 0 to 32 ft and 0 to 64 ft: on the rows of 0 to 64 ft (a
// quarter foot each) the first puts two samples into each of rows 0 to
// 127, the second one into every row.
built_frame shallow(std::uint32_t index, int level) { return sounding(2, index, 0, 32, flat(256, level)); }
built_frame deep(std::uint32_t index, int level) { return sounding(2, index, 0, 64, flat(256, level)); }

TEST(profile_echo, column_table) {
  const echo_case cases[] = {
      {"a ramp of a sample per row", {sounding(2, 0, 0, 32, samples_of(256, [](std::size_t i) { return int(i); }))},
       8, 2, {0, 32}, {[](int r) { return r; }}},
      // Sample 2r is r and sample 2r + 1 is r + 1 (the last 255): each row
      // holds the mean of its two, rounded half to even.
      {"two samples a row: their mean",
       {sounding(1, 0, 0, 32, samples_of(512, [](std::size_t i) { return std::min<int>(255, int(i / 2 + i % 2)); }))},
       8, 1, {0, 32}, {[](int r) { return r == 255 ? 255 : (r % 2 ? r + 1 : r); }}},
      // Each sample spans four rows; a row where none begins takes the
      // sample it lies in.
      {"fewer samples than rows: each row its nearest",
       {sounding(0, 0, 0, 32, samples_of(64, [](std::size_t i) { return int(4 * i); }))},
       8, 0, {0, 32}, {[](int r) { return 4 * (r / 4); }}},
      // (2 x 100 + 200) / 3 in the upper half, the deep frame's alone below.
      {"frames of other limits in one bucket: each sample in its row", {shallow(0, 100), deep(1, 200)},
       1, 2, {0, 64}, {[](int r) { return r < 128 ? 133 : 200; }}},
      {"the same, the deeper frame first", {deep(0, 200), shallow(1, 100)},
       1, 2, {0, 64}, {[](int r) { return r < 128 ? 133 : 200; }}},
      // One sample of 100 and two of 40 in every row: (100 + 80) / 3.
      {"frames of other sizes in one bucket: each sample counts",
       {shallow(0, 100), sounding(2, 1, 0, 32, flat(512, 40)), shallow(2, 100), sounding(2, 3, 0, 32, flat(512, 40))},
       1, 2, {0, 32}, {[](int) { return 60; }}},
      {"frames of other limits in buckets of their own: each on the channel's rows",
       {shallow(0, 100), deep(1, 200)},
       8, 2, {0, 64}, {[](int r) { return r < 128 ? 100 : -1; }, [](int) { return 200; }}},
      // The first two buckets merge when the third frame comes.
      {"buckets of other limits merged", {shallow(0, 100), deep(1, 200), deep(2, 50)},
       2, 2, {0, 64}, {[](int r) { return r < 128 ? 133 : 200; }, [](int) { return 50; }}},
      // One bucket summed frame by frame: (10 + 20 + 30 + 41) / 4 = 25.25.
      {"the mean over a bucket", {shallow(0, 10), shallow(1, 20), shallow(2, 30), shallow(3, 41)},
       1, 2, {0, 32}, {[](int) { return 25; }}},
      {"a bucket of many loud frames", loud_frames(), 1, 2, {0, 32}, {[](int) { return 255; }}},
      // Two buckets of two, merged as the fifth frame comes: 15 and 35.
      {"the mean of merged buckets",
       {shallow(0, 10), shallow(1, 20), shallow(2, 30), shallow(3, 40), shallow(4, 7)},
       2, 2, {0, 32}, {[](int) { return 25; }, [](int) { return 7; }}},
      // Spans of the tiniest floats, a range 3,400 times another's: their
      // columns still merge into means (a fuzzed log found a merge that
      // made no number of them).
      {"ranges of the tiniest floats",
       {sounding(0, 0, 0, 3.587324e-42f, flat(4, 80)), sounding(0, 1, 0, 1.2214838e-38f, flat(4, 80)),
        sounding(0, 2, 0, 1.2214838e-38f, flat(4, 80))},
       2, 0, {0, 1.2214838e-38f}, {[](int) { return 80; }, [](int) { return 80; }}},
      // Port first, its far end in row 0; under the boat the ring of the
      // two middle samples; starboard below, its far end last.
      {"a side-scan frame's halves",
       {sounding(5, 0, -16, 16, samples_of(256, [](std::size_t i) { return i < 127 ? 40 : i < 129 ? 255 : 160; }))},
       8, 5, {-16, 16}, {[](int r) { return r < 127 ? 40 : r < 129 ? 255 : 160; }}},
      {"a channel above 5 adds nothing to another's picture",
       {sounding(5, 0, 0, 32, flat(256, 50)), sounding(7, 0, 0, 32, flat(256, 250)),
        sounding(65535, 1, 0, 32, flat(256, 250)), sounding(5, 1, 0, 32, flat(256, 50))},
       1, 5, {0, 32}, {[](int) { return 50; }}},
  };
  for (const echo_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<log_profile> p = profiled(test::build_log_with_data(c.frames), c.max_buckets);
    const channel_profile& ch = p->channels[c.channel];
    EXPECT_EQ(channel_echo_fault(ch), echo_fault::none);
    EXPECT_EQ(ch.echo_range.upper, c.range.upper);
    EXPECT_EQ(ch.echo_range.lower, c.range.lower);
    ASSERT_EQ(ch.bucket_count, static_cast<int>(c.buckets.size()));
    for (int i = 0; i < ch.bucket_count; ++i) {
      SCOPED_TRACE("bucket " + std::to_string(i));
      expect_rows(rows_of(ch, i), c.buckets[i]);
    }
  }
}

// A channel whose frames carry no echo, or none that has a place, has no
// picture and says why; its depth is still profiled.
TEST(profile_echo, frames_without_echo) {
  const struct {
    const char* name;
    std::vector<built_frame> frames;
    echo_fault fault;
    const char* message;
  } cases[] = {
      {"no samples", {sounding(1, 0, 0, 32, {}), sounding(1, 1, 0, 32, {})}, echo_fault::no_samples,
       "No picture: its frames carry no echo samples."},
      {"an upper limit that is no number", {sounding(1, 0, NaN, 32, flat(16, 9))},
       echo_fault::limits_not_finite,
       "No picture: its frames' range limits are not numbers, so their echo has no place."},
      {"an infinite lower limit", {sounding(1, 0, 0, INF, flat(16, 9))}, echo_fault::limits_not_finite,
       "No picture: its frames' range limits are not numbers, so their echo has no place."},
      {"limits reversed", {sounding(1, 0, 32, 0, flat(16, 9))}, echo_fault::limits_reversed,
       "No picture: its frames' upper range limit is not above their lower limit, so their echo "
       "has no place."},
      {"limits equal", {sounding(1, 0, 5, 5, flat(16, 9))}, echo_fault::limits_reversed,
       "No picture: its frames' upper range limit is not above their lower limit, so their echo "
       "has no place."},
      {"the reason most frames give",
       {sounding(1, 0, 32, 0, flat(16, 9)), sounding(1, 1, -INF, 0, flat(16, 9)),
        sounding(1, 2, 0, NaN, flat(16, 9)), sounding(1, 3, 0, 32, {})},
       echo_fault::limits_not_finite,
       "No picture: its frames' range limits are not numbers, so their echo has no place."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<log_profile> p = profiled(test::build_log_with_data(c.frames), 8);
    const channel_profile& ch = p->channels[1];
    EXPECT_EQ(channel_echo_fault(ch), c.fault);
    EXPECT_STREQ(echo_fault_message(channel_echo_fault(ch)), c.message);
    EXPECT_EQ(ch.echo_frames, 0u);
    EXPECT_TRUE(ch.has_depth);
    for (int i = 0; i < ch.bucket_count; ++i) EXPECT_EQ(ch.buckets[i].echo.frames, 0u);
  }
}

// Frames with echo make the picture; a bucket of others alone has none,
// and a frame that the end of the file cuts off adds nothing.
TEST(profile_echo, only_frames_with_echo_make_the_picture) {
  bytes log = test::build_log_with_data({sounding(0, 0, 0, 32, flat(256, 80)), sounding(0, 1, NaN, 32, flat(256, 9)),
                               sounding(0, 2, 0, 32, {}), sounding(0, 3, 0, 16, flat(256, 250))});
  log.resize(log.size() - 1);
  std::unique_ptr<log_profile> p = profiled(log, 8);
  const channel_profile& ch = p->channels[0];
  EXPECT_EQ(channel_echo_fault(ch), echo_fault::none);
  EXPECT_EQ(ch.echo_frames, 1u);
  EXPECT_EQ(ch.echo_range.lower, 32.0f);
  ASSERT_EQ(ch.bucket_count, 4);
  expect_rows(rows_of(ch, 0), [](int) { return 80; });
  for (int i = 1; i < 4; ++i) expect_rows(rows_of(ch, i), [](int) { return -1; });
}

// A walk of the whole log merges early the buckets that the rest of the
// log merges anyway: its buckets are those of a walk that does not know the
// log's size, and their echo is the same but for the rounding of merges,
// of which the walk without the projection does many more (here up to
// eight levels of them, each within half a level). The range changes
// where buckets change, so that no row straddles two ranges.
TEST(profile_echo, buckets_merged_early_are_the_same_buckets) {
  std::vector<built_frame> frames;
  for (std::uint32_t i = 0; i < 6000; ++i) {
    float lower = (i / 768) % 2 ? 32.0f : 48.0f;
    frames.push_back(sounding(2, i, 0, lower, samples_of(300, [i](std::size_t s) { return int(s * 2 / 3 + i % 40); })));
    if (i % 3 == 0) frames.push_back(sounding(5, i / 3, -lower, lower, flat(600, int(i % 250))));
  }
  const bytes log = test::build_log_with_data(frames);
  std::unique_ptr<log_profile> early = profiled(log, 40);
  EXPECT_GT(early->size_hint, 0u);
  auto plain = std::make_unique<log_profile>();
  test::stream in = test::read_stream(log);
  ASSERT_EQ(profile_log_span(in.get(), 40, every_frame(), *plain), 1);
  EXPECT_EQ(plain->size_hint, 0u);
  for (std::uint16_t channel : {2, 5}) {
    SCOPED_TRACE(channel);
    const channel_profile& a = early->channels[channel];
    const channel_profile& b = plain->channels[channel];
    ASSERT_EQ(a.bucket_width, b.bucket_width);
    ASSERT_EQ(a.bucket_count, b.bucket_count);
    EXPECT_GE(a.bucket_count, 20);
    for (int i = 0; i < a.bucket_count; ++i) {
      ASSERT_EQ(a.buckets[i].first_frame_index, b.buckets[i].first_frame_index) << i;
      ASSERT_EQ(a.buckets[i].frames, b.buckets[i].frames) << i;
      std::vector<int> x = rows_of(a, i);
      std::vector<int> y = rows_of(b, i);
      for (int r = 0; r < PICTURE_ROWS; ++r) ASSERT_LE(std::abs(x[r] - y[r]), 3) << "bucket " << i << " row " << r;
    }
  }
}

// Zoomed in to a bucket per frame, each column is its frame's own samples.
TEST(profile_echo, a_zoomed_span_gives_the_frames_own_samples) {
  std::vector<built_frame> frames;
  for (std::uint32_t i = 0; i < 40; ++i) {
    frames.push_back(sounding(2, 100 + i, 0, 24, samples_of(256, [i](std::size_t s) {
      return int((s * 7 + i * 13 + s * s * i) % 256);
    })));
  }
  const bytes log = test::build_log_with_data(frames);
  auto profile = std::make_unique<log_profile>();
  test::stream in = test::read_stream(log);
  ASSERT_EQ(profile_log_span(in.get(), 16, selection{.from = 110, .to = 119}, *profile), 1);
  const channel_profile& ch = profile->channels[2];
  ASSERT_EQ(ch.bucket_count, 10);
  for (int b = 0; b < ch.bucket_count; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(ch.buckets[b].frames, 1u);
    const bytes& own = frames[10 + b].data;
    expect_rows(rows_of(ch, b), [&own](int r) { return own[r]; });
  }
}

}  // namespace
}  // namespace logtrim
