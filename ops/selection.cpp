#include "ops/selection.h"

#include <algorithm>
#include <utility>

#include "sonarlog/run_options.h"

namespace logtrim {

namespace {

constexpr std::uint32_t LARGEST = 0xFFFFFFFF;

// The share of the whole numbers from `lo` to `hi` that lie from `from` to
// `to`, all inclusive.
double share_inside(std::uint32_t lo, std::uint32_t hi, std::uint32_t from, std::uint32_t to) {
  if (lo > hi) std::swap(lo, hi);
  std::uint32_t a = std::max(lo, from);
  std::uint32_t b = std::min(hi, to);
  if (a > b) return 0;
  return (static_cast<double>(b - a) + 1) / (static_cast<double>(hi - lo) + 1);
}

}  // namespace

selection run_selection() {
  const run_options_record& o = run_options;
  selection s{.dropped = run_dropped_groups()};
  if (o.cut_by_time) {
    s.by_time = true;
    s.from = o.time_from;
    s.to = o.time_to;
    s.to_end = o.time_to_end;
  } else {
    s.from = o.cut_start;
    s.to = o.cut_end;
  }
  return s;
}

selection every_frame() {
  return {.by_time = true, .from = 0, .to = LARGEST, .to_end = true};
}

double share_in_span(const selection& s, const frame_stretch& stretch) {
  return s.by_time ? share_inside(stretch.first_ms, stretch.last_ms, s.from, s.to)
                   : share_inside(stretch.first_index, stretch.last_index, s.from, s.to);
}

copy_warning judge_copy(std::uint64_t frames, std::uint64_t bytes, std::uint64_t log_bytes) {
  if (frames == 0) return copy_warning::keeps_no_frame;
  // A log with a cut-off last frame, a tail or damage is not the copy even
  // when every whole frame is kept: the copy is a repaired log.
  if (bytes == log_bytes) return copy_warning::keeps_every_frame;
  return copy_warning::none;
}

}  // namespace logtrim
