// The frame cutter: the copy pass that writes a trimmed, self-consistent log.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sonarlog/log_facts.h"
#include "sonarlog/run_outcome.h"

namespace logtrim {

/// Copies the file header of `in` (positioned at its start) to `out`, then
/// every frame that the range selects and whose channel is not deleted,
/// rewriting each copied header's frame_offset, last_frame_offset[],
/// previous_block_size and frame_index so that they describe the copy.
///
/// The range is [cut_start, cut_end] of frame indices, and the copy's
/// indices count from cut_start. With cut_by_time it is [time_from,
/// time_to] of a frame's time since the log's start (log_facts), and each
/// channel number's indices in the copy count from its first kept frame.
/// A log of the newer format (file header format 3) is copied in its own
/// layout, its headers rewritten as that format has them.
///
/// A last frame whose data the file cuts short is left out. Closes `out` on
/// every path; `in` stays open.
///
/// Returns 1 on success. Returns 0 after printing "Read error!" or "Write
/// error!" when a read of `in` or a write or the close of `out` fails; what
/// was written stays in the output.
[[nodiscard]] int cut_log(std::FILE* in, std::FILE* out);

/// cut_log without its message: how the copy ended. `known`: what a walk
/// of the whole log learned (scan_log's), which a cut of a newer-format log
/// needs before it starts; without it, such a cut reads the log twice.
[[nodiscard]] run_outcome copy_log(std::FILE* in, std::FILE* out,
                                   const log_facts* known = nullptr);

/// What a copy of the log holds: its frames, and its bytes with the file
/// header.
struct cut_size {
  std::uint64_t frames = 0;
  std::uint64_t bytes = 0;
  /// The log's own size in bytes, as walked.
  std::uint64_t log_bytes = 0;
};

/// Walks `in` (positioned at its start) as cut_log does with the current
/// run_options, and tells what the copy would hold, writing nothing.
/// Returns 1, or 0 after printing "Read error!".
[[nodiscard]] int measure_cut(std::FILE* in, cut_size& size, const log_facts* known = nullptr);

}  // namespace logtrim
