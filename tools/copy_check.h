// Checks that a copy holds what a copy of its log must hold, walking both
// files side by side with 64-bit positions, so that logs of any size are
// checked without holding either whole. Logs of both formats: the older
// (.sl2) and the newer (.sl3, format number 3), told apart by the file
// header as the tool tells them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "sonarlog/log_format.h"

namespace logtrim {

/// Which frames of the log the copy keeps: every one, or with `by_time`
/// those whose time since the log's start, modulo 2^32, lies in
/// [from_ms, to_ms]. The log's start is its first frame's time in the
/// older format, and in the newer the smallest time (offset 124, signed)
/// of all its frames, a last frame cut off by the end of the file
/// included.
struct copy_selection {
  bool by_time = false;
  std::uint32_t from_ms = 0;
  std::uint32_t to_ms = 0;
};

/// What a check went through.
struct copy_report {
  std::uint64_t log_frames = 0;
  std::uint64_t copied_frames = 0;
  std::uint64_t frames_past_4_gib = 0;  ///< copied frames that start past 4 GiB
  std::uint64_t copy_bytes = 0;
};

/// Both streams stand at their starts; a newer-format log's stream must
/// seek, since its start in time is known only once all of it is read.
/// The copy must hold the log's file header and the selected frames in
/// order, with the same data and the same header bytes but for the fields
/// that describe the copy:
/// - older format: positions (as their low 32 bits) at 0 and in the
///   last_frame_offset slots, previous_block_size, and in a time cut the
///   frame index, which counts from 0 for each channel number;
/// - newer format: the position at 0, the previous kept frame's size at 10,
///   in a time cut the index at 16 (counted as above), the latest-frame
///   slots at 128..151 and 164 in 168-byte headers of channels 0 to 5 and
///   9 (every other frame keeps bytes 128..167 as read), and offset 40 of
///   each channel's first kept frame, which holds the log's clock when the
///   log has one (log_outline::clock) and is kept as read otherwise.
/// The log's frames are those the tool's walk finds: past damage too, and
/// without a last frame that the end of the file cuts off. Returns "" when
/// all holds, else the first fault found.
[[nodiscard]] std::string check_copy(std::FILE* log, std::FILE* copy,
                                     const copy_selection& selection, copy_report& report);

/// The whole frames of one channel number.
struct channel_outline {
  std::uint64_t frames = 0;
  std::uint32_t first_index = 0;
  std::uint32_t last_index = 0;
};

/// What the tool's walk finds in a log, for checking a log against what is
/// known of it.
struct log_outline {
  unsigned char file_header[8] = {};
  log_format format;
  std::uint64_t bytes = 0;   ///< of the file
  std::uint64_t frames = 0;  ///< whole frames
  std::map<std::uint16_t, channel_outline> channels;  ///< of the whole frames
  std::uint64_t damages = 0;
  std::uint64_t damaged_bytes = 0;
  /// Over every frame found, a cut-off one included: the smallest and the
  /// largest time, signed in the newer format; and the time a cut by time
  /// counts from, as copy_selection says.
  bool has_times = false;
  std::int64_t min_ms = 0;
  std::int64_t max_ms = 0;
  std::uint32_t time_origin = 0;
  /// The newer format's clock: the first value at offset 40, in file
  /// order, that differs from its frame's time at 124, over the whole
  /// frames.
  bool clock_known = false;
  std::uint32_t clock = 0;
  /// A last frame whose data the end of the file cuts off.
  bool cut_off = false;
  std::uint16_t cut_off_channel = 0;
  std::uint32_t cut_off_index = 0;
  std::uint64_t cut_off_position = 0;
  std::uint64_t cut_off_data_bytes = 0;  ///< of its data, in the file
  std::uint64_t cut_off_packet = 0;      ///< of its data, as its header gives it
  /// Bytes after the last frame, too few for a header.
  std::uint64_t tail_bytes = 0;
};

/// Walks the log standing at its start. Returns "" or what went wrong.
[[nodiscard]] std::string outline_log(std::FILE* log, log_outline& outline);

/// The outline as lines of text:
///   file header 3, 2, 3200, 1: 565 frames, 1191480 bytes
///   channel 0: 113 frames, indices 0-112
///   times -454 to 43760 ms, clock 1722828006
///   damage: 1 place, 4096 bytes
///   cut off: channel 0, index 111, at 458216, 392 of 1920 data bytes
///   then 2 bytes too few for a header
/// a channel line per channel number in order, the others only when they
/// apply; the clock only in the newer format ("no clock" without one).
[[nodiscard]] std::string outline_text(const log_outline& outline);

}  // namespace logtrim
