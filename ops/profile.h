// The depth profile: one walk over a log that keeps, per channel 0 to 5, a
// bounded series of buckets of consecutive frames with the depth and speed
// range of each and the echo of their samples, for drawing the log. The walk may cover the whole log or
// only the frames of a range, and may print the summary on the way, so
// that one read of the log gives both.
#pragma once

#include <cstdint>
#include <cstdio>

#include "ops/cutter.h"
#include "ops/echo_column.h"
#include "ops/selection.h"
#include "ops/summary.h"
#include "sonarlog/frame_header.h"

namespace logtrim {

/// The most buckets a channel's profile holds, whatever the log's size.
inline constexpr int PROFILE_MAX_BUCKETS = 4096;

/// A run of consecutive frames of one channel, in the order of the file.
/// Channels count their own frame indices at their own rates; the times
/// are what all channels share.
struct profile_bucket {
  std::uint32_t first_frame_index = 0;  ///< frame_index of its first frame
  std::uint32_t last_frame_index = 0;   ///< frame_index of its last frame
  /// The time of its first and of its last frame in milliseconds since the
  /// log's first frame, as the cut by time counts it.
  std::uint32_t first_time_ms = 0;
  std::uint32_t last_time_ms = 0;
  /// Where the boat was at its first frame that records a position (x or
  /// y not 0), in Mercator metres; has_position is false when none does.
  bool has_position = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t frames = 0;             ///< frames in the bucket
  std::uint32_t missing_depth = 0;      ///< frames without a real depth
  /// Bytes of its frames in the log, headers included.
  std::uint64_t bytes = 0;
  /// Range over real depths (finite and above zero), in metres; NaN when
  /// the bucket has none.
  float min_depth = 0;
  float max_depth = 0;
  /// Range over finite speeds, as recorded; NaN when the bucket has none.
  float min_speed = 0;
  float max_speed = 0;
  /// The echo of its frames' samples, over their own range.
  echo_column echo = {};
};

/// The profile of one channel. Each bucket covers `bucket_width` frames,
/// the last one as many as are left; the width doubles whenever the channel
/// outgrows its buckets, and neighbouring buckets are then merged in pairs,
/// their echo too.
struct channel_profile {
  std::uint64_t frames = 0;         ///< frames of the channel profiled
  std::uint64_t bucket_width = 1;   ///< frames per bucket
  int bucket_count = 0;
  bool has_depth = false;           ///< some frame has a real depth
  /// Frames whose samples are in the picture, and the range they span
  /// together: the smallest upper limit to the largest lower limit.
  std::uint64_t echo_frames = 0;
  echo_span echo_range;
  /// Frames that add nothing to the picture, by the reason why.
  std::uint64_t frames_without_echo[4] = {};
  /// The echo of the last bucket while its frames come, and that
  /// bucket's index (-1: none yet).
  echo_sums open_echo;
  int open_echo_bucket = -1;
  profile_bucket buckets[PROFILE_MAX_BUCKETS];
};

/// The most damages a profile lists; it counts them all.
inline constexpr int PROFILE_MAX_DAMAGES = 256;

/// Bytes that the walk skipped because they hold no frame.
struct profile_damage {
  std::uint64_t position = 0;  ///< of the first byte in the file
  std::uint64_t bytes = 0;
  /// The time since the log's start of the last frame before it; 0 when
  /// none came before.
  std::uint32_t at_ms = 0;
};

struct damage_list {
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
  int listed = 0;  ///< the first of them, in the order of the file
  profile_damage damages[PROFILE_MAX_DAMAGES];
};

/// The profile of a whole log, or of a range of it; channels above 5 are
/// not profiled.
struct log_profile {
  int max_buckets = PROFILE_MAX_BUCKETS;  ///< bucket limit of this walk
  /// The log's size in bytes, as the walk found it.
  std::uint64_t log_bytes = 0;
  /// Frames of any channel whose data the file holds whole.
  std::uint64_t whole_frames = 0;
  /// A walk of the whole log that knows the log's size (`size_hint`, 0
  /// when it does not) projects each channel's frames from how far it has
  /// come, and merges early the buckets that the rest of the log would
  /// merge anyway; see profile.cpp.
  std::uint64_t size_hint = 0;
  /// The latest time of a frame of channels 0 to 5 since the log's start,
  /// whatever the frames profiled.
  std::uint32_t end_ms = 0;
  /// Where the walk skipped damaged bytes, whatever the frames profiled.
  damage_list damage;
  channel_profile channels[CHANNEL_COUNT];
};

/// Why the channel has no picture: none when some frame of it has echo,
/// else the reason most of its frames give (no_samples when none of them
/// is whole).
[[nodiscard]] echo_fault channel_echo_fault(const channel_profile& channel);

/// Empties the profile for a walk of at most `max_buckets` buckets per
/// channel (taken as 1 to PROFILE_MAX_BUCKETS).
void clear_profile(log_profile& profile, int max_buckets);

/// The bounds of a bucket's frames, as the selection weighs them.
[[nodiscard]] frame_stretch stretch_of(const profile_bucket& bucket);

/// Walks every frame of `in` from its start (file header included) and
/// fills `profile` with at most `max_buckets` buckets per channel (taken
/// as 1 to PROFILE_MAX_BUCKETS). A frame whose data the end of the file cuts
/// off is profiled, as the summary counts it, without echo. Returns 1, or 0 after printing
/// "Read error!".
[[nodiscard]] int profile_log(std::FILE* in, int max_buckets, log_profile& profile);

/// The same for the frames in the range or span of `span` alone, whatever
/// its letters, at the detail that the buckets give them: a short span gets
/// a bucket per frame.
/// `known`: what a walk of the whole log learned (its facts), without
/// which a stretch of a newer-format log takes a walk of its own first.
[[nodiscard]] int profile_log_span(std::FILE* in, int max_buckets, const selection& span,
                                   log_profile& profile, const log_facts* known = nullptr);

/// Walks every frame from the current position of `in` (just after the file
/// header), printing the summary exactly as scan_log does, and fills
/// `profile` of the whole log as profile_log does. On a read error prints
/// "Read error!" once, in place of the report, and returns 0; otherwise 1.
/// The summary's records go to `report` as finish_summary hands them.
/// The log is of `facts->format` (the older format without facts), and
/// the walk leaves in `facts` what it learned of the log.
[[nodiscard]] int summarise_and_profile_log(std::FILE* in, int max_buckets, log_profile& profile,
                                            channel_stats_table* report = nullptr,
                                            log_facts* facts = nullptr);

/// What a copy with the current run_options would hold, estimated from a
/// profile of the whole log without reading it again.
struct cut_estimate {
  /// Each bucket counts with the share of it that the range covers, its
  /// channel unless the letters drop it; `bytes` includes the file header.
  cut_size size;
  /// What judge_copy says of such a copy.
  copy_warning warning = copy_warning::none;
};

/// Frames of channels above 5, which the profile leaves out, are not
/// counted.
[[nodiscard]] cut_estimate estimate_cut(const log_profile& profile);

/// Where bucket `i` of the channel ends on the time axis, in ms since the
/// log's start: where the next bucket starts, so that a drawing of the
/// buckets has no gaps between the pings, unless the channel fell silent
/// for more than four pings in between; the last bucket ends at its last
/// frame.
[[nodiscard]] std::uint32_t bucket_end_ms(const channel_profile& channel, int i);

}  // namespace logtrim
