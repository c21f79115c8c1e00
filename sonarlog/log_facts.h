// What a walk of a whole log learns that a later pass needs before it
// starts: where the log's time counts from, and in the newer format the
// recording's clock. The summary's walk learns them, so that the copy's
// walk, which runs after it, has them from its first frame.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sonarlog/frame_walk.h"
#include "sonarlog/log_format.h"

namespace logtrim {

struct log_facts {
  log_format format;
  /// The time, as a frame header records it, from which a cut by time
  /// counts: in the older format the first frame's; in the newer one the
  /// smallest of all frames (down-scan and side-scan frames carry times up
  /// to half a second after the next traditional frame, and a log's first
  /// times lie below 0).
  bool origin_known = false;
  std::uint32_t origin = 0;
  /// The newer format's clock: the first value at offset 40, in the order
  /// of the file, that differs from its frame's time at offset 124: the Unix
  /// time that recorders put in each channel's first frame.
  bool clock_known = false;
  std::uint32_t clock = 0;
};

/// Learns from the frame that the walk has at hand (after walk_step::frame
/// or walk_step::cut_off). The older format's origin is known from the
/// first frame on; the newer format's only once the walk has seen them all.
void learn_frame(log_facts& facts, const frame_walk& walk);

/// A frame's time since the log's start, `time` as its header records it.
/// Times are counted modulo 2^32: an older unit's clock may pass it.
[[nodiscard]] inline std::uint32_t time_since_start(const log_facts& facts, std::uint32_t time) {
  return time - facts.origin;
}

/// Walks every frame from where `in` stands (just after the file header)
/// and learns the facts of a log of `format`. False on a read error.
[[nodiscard]] bool learn_log_facts(std::FILE* in, const log_format& format, log_facts& facts);

/// The facts that a walk of the log open as `in`, standing just after its
/// file header `fh`, starts from: `known` when it holds what a walk of the
/// whole log learned, else the format alone. With `need_origin`, a
/// newer-format log's are then learned by a walk of their own, after which
/// `in` stands just after the file header again. False on a read error.
[[nodiscard]] bool facts_for_walk(std::FILE* in, const file_header& fh, const log_facts* known,
                                  bool need_origin, log_facts& facts);

}  // namespace logtrim
