// The echo of a stretch of frames, as a column of cells: what the sonar
// picture of a profile is made of.
//
// A frame's data is one sounding of its channel: `packet_size` samples,
// one unsigned byte each, the echo's strength (0 none, 255 strongest).
// They lie evenly over the frame's range, from its upper limit (offset
// 40, f32 feet) to its lower limit (offset 44): sample i of n at
//
//   upper + i * (lower - upper) / n   feet,
//
// the first at the upper limit. Down-looking channels range from the
// surface down; side-scan from the far end to port (negative) to the far
// end to starboard.
//
// A column has PICTURE_ROWS rows spread evenly over a span of that axis.
// Each cell is the mean of the samples that fall into its row, over all
// the frames of the column: frames of other limits add their samples to
// the rows where those lie. A row within a frame's range into which none
// of its samples falls (a frame of fewer samples than rows) takes the
// frame's nearest sample.
#pragma once

#include <cstddef>
#include <cstdint>

namespace logtrim {

/// Rows of a column: about the height of a chart in pixels, and fewer than
/// the samples of a recorder's frame (1,400 to 3,072), so that each cell is
/// the mean of several of them.
inline constexpr int PICTURE_ROWS = 256;

/// A stretch of the range axis in feet, `upper` < `lower`.
struct echo_span {
  float upper = 0;
  float lower = 0;
};

/// Why a frame adds nothing to its channel's picture.
enum class echo_fault {
  none,
  no_samples,         ///< packet_size 0
  limits_not_finite,  ///< an upper or lower limit that is NaN or infinite
  limits_reversed,    ///< the upper limit not above the lower one
};

/// Whether a frame of `samples` samples over `range` has an echo to add.
[[nodiscard]] echo_fault judge_frame_echo(std::size_t samples, echo_span range);

/// What the page says, in place of a channel's picture, when its frames
/// carry none for this reason.
[[nodiscard]] const char* echo_fault_message(echo_fault fault);

/// The finished column of a stretch of frames.
struct echo_column {
  std::uint32_t frames = 0;  ///< frames whose samples it holds; 0: no echo
  echo_span span;            ///< of its rows: all its frames' ranges
  /// The samples its cells are the means of, over all its frames: how
  /// much the column weighs when it is merged with another.
  double samples = 0;
  unsigned char cells[PICTURE_ROWS] = {};
};

/// Where each row of a frame's range begins among its samples.
struct echo_row_plan {
  echo_span rows;    ///< the rows' span this plan is for
  echo_span range;   ///< the frames' range
  std::size_t samples = 0;
  int first_row = 0;  ///< rows first_row to end_row - 1 hold samples
  int end_row = 0;
  std::uint32_t counted = 0;  ///< samples a frame adds to the rows
  /// Samples start[r] to start[r + 1] - 1 fall into row r; where none
  /// does, row r takes sample nearest[r].
  std::uint32_t start[PICTURE_ROWS + 1] = {};
  std::uint32_t nearest[PICTURE_ROWS] = {};
  /// One over the samples a frame adds to row r; 0 outside the rows.
  float per_sample[PICTURE_ROWS] = {};
};

/// The most samples a frame holds: packet_size is 16 bits.
inline constexpr std::size_t MAX_SAMPLES = 0xFFFF;

/// The sums of a column whose frames are still coming: per row, the sum
/// of the samples in it and their count. Whole numbers while the span
/// stays; a wider span shares each row's out among the rows it overlaps.
///
/// Frames of one range and size mostly follow each other; their samples
/// are first summed sample by sample (a run), which costs an addition per
/// sample, and the run goes to the rows once, when a frame of another
/// range or size comes or the column is closed. While every frame of the
/// column has had one plan, the counts are that plan's times its frames,
/// and are not kept row by row: a column is closed for every bucket of
/// the profile, and this is most of what it costs.
struct echo_sums {
  std::uint32_t frames = 0;
  echo_span span;
  double sum[PICTURE_ROWS] = {};
  double count[PICTURE_ROWS] = {};
  /// True while all the frames summed had `plan`: `count` is then unused.
  bool one_plan = true;
  /// The run: its frames, where their samples go among the rows, and the
  /// sum of each sample over them. 257 frames of 255 would overflow 16
  /// bits: a run ends at 256.
  std::uint32_t run_frames = 0;
  echo_row_plan plan;
  std::uint16_t run[MAX_SAMPLES + 3] = {};
  /// The run added up four samples at a time, from its first: block[k]
  /// holds samples 0 to 4k - 1.
  std::uint32_t block[MAX_SAMPLES / 4 + 2] = {};
  /// Samples in the sums' rows so far, over all frames.
  double samples = 0;
};

/// Empties the sums for a new walk.
void clear_echo(echo_sums& sums);

/// Adds a frame's `count` samples over `range` (judged to have an echo) to
/// the sums; their span widens to take its range in when it lies outside.
void add_frame_echo(echo_sums& sums, const unsigned char* samples, std::size_t count,
                    echo_span range);

/// The column of the sums' frames (the mean of each row, rounded; 0 where
/// no sample fell); the sums are emptied.
void close_echo(echo_sums& sums, echo_column& column);

/// Folds `next` into `into`: the span of both, each cell the mean of the
/// samples of both in its row.
void merge_echo(echo_column& into, const echo_column& next);

/// The rows of `column` that lie on a span's rows, first and last; first
/// is -1 when none does.
struct echo_reach {
  int first = -1;
  int last = -1;
};

/// The rows over `span` that the column's own span reaches.
[[nodiscard]] echo_reach echo_reach_on_span(const echo_column& column, echo_span span);

/// Fills `cells` with the column's echo on PICTURE_ROWS rows over `span`
/// (which holds its own span): each the mean of its samples there, 0 in
/// the rows that it does not reach.
echo_reach echo_on_span(const echo_column& column, echo_span span,
                        unsigned char cells[PICTURE_ROWS]);

}  // namespace logtrim
