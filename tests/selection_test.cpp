// The one rule of what a cut keeps, asked of frames and of buckets.
#include "ops/selection.h"

#include <gtest/gtest.h>

#include "sonarlog/run_options.h"

namespace logtrim {
namespace {

TEST(selection, from_the_run_options) {
  run_options = {.delete_sidescan = true, .cut_start = 5, .cut_end = 0xFFFFFFFF};
  selection s = run_selection();
  EXPECT_FALSE(s.by_time);
  EXPECT_EQ(s.from, 5u);
  EXPECT_EQ(s.to, 0xFFFFFFFFu);
  EXPECT_TRUE(s.dropped.sidescan && !s.dropped.traditional && !s.dropped.downscan);
  run_options = {.delete_traditional = true, .cut_start = 5, .cut_by_time = true,
                 .time_from = 60000, .time_to = 0xFFFFFFFF, .time_to_end = true};
  s = run_selection();
  EXPECT_TRUE(s.by_time && s.to_end);
  EXPECT_EQ(s.from, 60000u);
  EXPECT_TRUE(s.dropped.traditional);
  run_options = {};
}

// Frames: channel, index and time since the log's start, against a range,
// a span and the letters; the bounds are inclusive and compared unsigned.
TEST(selection, keeps_frames) {
  const selection by_index{.from = 100, .to = 200};
  const selection to_last{.from = 5, .to = 0xFFFFFFFF};
  const selection by_time{.by_time = true, .from = 1000, .to = 2000};
  const selection to_end{.by_time = true, .from = 1000, .to = 0xFFFFFFFF, .to_end = true,
                         .dropped = {.sidescan = true}};
  const selection no_traditional{.from = 0, .to = 0xFFFFFFFF, .dropped = {.traditional = true}};
  const struct {
    const selection& s;
    std::uint16_t channel;
    std::uint32_t index, time;
    bool kept, in_span;
  } cases[] = {
      {by_index, 0, 100, 0, true, true},      {by_index, 0, 200, 0, true, true},
      {by_index, 0, 99, 1500, false, false},  {by_index, 2, 201, 1500, false, false},
      {to_last, 7, 0xFFFFFFFF, 0, true, true}, {to_last, 3, 4, 0, false, false},
      {by_time, 1, 7, 1000, true, true},      {by_time, 1, 7, 2000, true, true},
      {by_time, 1, 150, 999, false, false},   {by_time, 1, 150, 2001, false, false},
      // Times count modulo 2^32 from the log's start: one that wrapped past
      // it is after every span's end but the last.
      {to_end, 2, 0, 0xFFFFFFFE, true, true}, {to_end, 5, 0, 5000, false, true},
      {to_end, 9, 0, 5000, true, true},
      {no_traditional, 0, 3, 0, false, true}, {no_traditional, 1, 3, 0, false, true},
      {no_traditional, 2, 3, 0, true, true},  {no_traditional, 6, 3, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " index " << c.index << " at "
                                    << c.time << " ms");
    EXPECT_EQ(keeps_frame(c.s, c.channel, c.index, c.time), c.kept);
    EXPECT_EQ(in_span(c.s, c.index, c.time), c.in_span);
  }
}

// Buckets: the share of their frames in the range or span, the frames
// taken as spread evenly between the bucket's first and last.
TEST(selection, weighs_buckets) {
  const struct {
    selection s;
    frame_stretch stretch;
    double share;
  } cases[] = {
      {{.from = 100, .to = 200}, {100, 109, 0, 0}, 1},
      {{.from = 100, .to = 200}, {96, 103, 0, 0}, 0.5},
      {{.from = 100, .to = 200}, {201, 300, 0, 0}, 0},
      // Indices that run backwards weigh the same.
      {{.from = 100, .to = 200}, {103, 96, 0, 0}, 0.5},
      {{.by_time = true, .from = 1000, .to = 1999}, {0, 0, 500, 1499}, 0.5},
      {{.by_time = true, .from = 1000, .to = 0xFFFFFFFF}, {0, 0, 1000, 1000}, 1},
      {{.by_time = true, .from = 1000, .to = 2000}, {0, 0, 2001, 3000}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stretch.first_index << "-" << c.stretch.last_index << ", "
                                    << c.stretch.first_ms << "-" << c.stretch.last_ms << " ms");
    EXPECT_DOUBLE_EQ(share_in_span(c.s, c.stretch), c.share);
  }
}

TEST(selection, judges_a_copy) {
  EXPECT_EQ(judge_copy(0, 8, 1000), copy_warning::keeps_no_frame);
  EXPECT_EQ(judge_copy(0, 8, 8), copy_warning::keeps_no_frame);
  EXPECT_EQ(judge_copy(3, 1000, 1000), copy_warning::keeps_every_frame);
  // A log whose last frame is cut off, or with bytes that are no frame,
  // is more than its whole frames.
  EXPECT_EQ(judge_copy(3, 999, 1000), copy_warning::none);
}

}  // namespace
}  // namespace logtrim
