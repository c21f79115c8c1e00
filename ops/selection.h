// Which frames a cut keeps: a range of frame indices (-c) or a span of time
// since the log's start (-t), less the channel groups of the letters (-d).
// The copy, its measure, the profile of a stretch, the estimate and the
// page all ask this one rule.
#pragma once

#include <cstdint>

#include "sonarlog/channels.h"
#include "sonarlog/log_format.h"

namespace logtrim {

struct selection {
  /// `from` and `to` are milliseconds since the log's start, else frame
  /// indices; both inclusive, compared unsigned.
  bool by_time = false;
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  /// A span of time without TO: `to` is then the largest time.
  bool to_end = false;
  dropped_groups dropped = {};
  /// The layout of the log, whose format decides which channels go with
  /// each group.
  log_format format = {};
};

/// The range or span and the letters that run_options holds.
[[nodiscard]] selection run_selection();

/// Every frame of the log, whatever the letters.
[[nodiscard]] selection every_frame();

/// Whether a frame of this index, at `time_ms` since the log's start
/// (modulo 2^32), lies in the range or span, whatever its channel.
[[nodiscard]] inline bool in_span(const selection& s, std::uint32_t frame_index,
                                  std::uint32_t time_ms) {
  std::uint32_t at = s.by_time ? time_ms : frame_index;
  return at >= s.from && at <= s.to;
}

/// Whether the letters leave the channel in the copy.
[[nodiscard]] inline bool keeps_channel(const selection& s, std::uint16_t channel) {
  return !letter_dropped(s.dropped, format_channel_group(s.format, channel));
}

/// Whether the cut keeps the frame.
[[nodiscard]] inline bool keeps_frame(const selection& s, std::uint16_t channel,
                                      std::uint32_t frame_index, std::uint32_t time_ms) {
  return in_span(s, frame_index, time_ms) && keeps_channel(s, channel);
}

/// Consecutive frames of one channel, known by their first and last frame:
/// the bounds of a profile's bucket.
struct frame_stretch {
  std::uint32_t first_index = 0;
  std::uint32_t last_index = 0;
  std::uint32_t first_ms = 0;
  std::uint32_t last_ms = 0;
};

/// The share of the stretch's frames that the range or span holds, taking
/// the frames as spread evenly between its bounds: 0 when none, 1 when
/// all. Letters are not asked.
[[nodiscard]] double share_in_span(const selection& s, const frame_stretch& stretch);

/// What a user is warned of before a copy is made.
enum class copy_warning {
  none,
  keeps_no_frame,     ///< the copy holds the file header alone
  keeps_every_frame,  ///< the copy holds every byte of the log: it is the log
};

/// The one judgement of a copy of `frames` frames and `bytes` bytes (file
/// header included) made from a log of `log_bytes` bytes.
[[nodiscard]] copy_warning judge_copy(std::uint64_t frames, std::uint64_t bytes,
                                      std::uint64_t log_bytes);

}  // namespace logtrim
