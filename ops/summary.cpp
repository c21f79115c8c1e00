#include "ops/summary.h"

#include <cmath>
#include <cstdint>

#include "sonarlog/channels.h"
#include "sonarlog/frame_walk.h"
#include "sonarlog/run_outcome.h"

namespace logtrim {

// State of the one scan of a run.
static channel_stats_table stats_table;

bool is_real_depth(float depth) { return std::isfinite(depth) && depth > 0; }

void update_channel_stats(const frame_fields& h) {
  if (h.channel >= CHANNEL_COUNT) return;
  std::optional<channel_stats>& slot = stats_table[h.channel];
  if (!slot) slot = channel_stats{.channel = h.channel};
  channel_stats& s = *slot;

  // A missing or broken reading must neither seed nor widen a range, or a
  // single zero or NaN at the start spoils the whole report.
  if (!is_real_depth(h.water_depth)) {
    // Saturates rather than overflows on a log of more than 2^31 frames.
    if (s.zero_depth_count < INT32_MAX) ++s.zero_depth_count;
  } else if (!s.has_depth) {
    s.has_depth = true;
    s.min_depth = s.max_depth = h.water_depth;
  } else {
    if (h.water_depth > s.max_depth) s.max_depth = h.water_depth;
    if (s.min_depth > h.water_depth) s.min_depth = h.water_depth;
  }

  // Speed has no zero filter: a standing boat reports 0.
  if (std::isfinite(h.speed)) {
    if (!s.has_speed) {
      s.has_speed = true;
      s.min_speed = s.max_speed = h.speed;
    } else {
      if (h.speed > s.max_speed) s.max_speed = h.speed;
      if (s.min_speed > h.speed) s.min_speed = h.speed;
    }
  }

  s.last_frame_index = h.frame_index;
}

float feet_to_meters(float feet) {
  return static_cast<float>(static_cast<double>(feet) / 3.2808399);
}

figure_text summary_figure(float value) {
  figure_text f;
  std::snprintf(f.text, sizeof f.text, "%.1f", static_cast<double>(value));
  return f;
}

void print_channel_stats(std::optional<channel_stats>& slot) {
  if (!slot) return;
  const channel_stats& s = *slot;
  // In 64 bits, so that an index of 4294967295 reports 4294967296 sounds.
  unsigned long long sounds = static_cast<unsigned long long>(s.last_frame_index) + 1;
  std::printf("=== %s: %llu sounds", channel_name(s.channel), sounds);
  if (is_channel_deleted(s.channel)) std::printf(" - be deleted");
  std::printf("\n");
  std::printf("Depth: from %5s m to %5s m; 0 depth count = %d\n",
              summary_figure(feet_to_meters(s.min_depth)).text,
              summary_figure(feet_to_meters(s.max_depth)).text,
              static_cast<int>(s.zero_depth_count));
  std::printf("Speed: from %5s to %5s\n", summary_figure(s.min_speed).text,
              summary_figure(s.max_speed).text);
  slot.reset();
}

// The summary needs the headers only: it walks the frames where they lie in
// the walk's buffer and never copies their data.
int scan_log(std::FILE* in, log_facts* facts) {
  log_facts learned;
  if (!facts) facts = &learned;
  *facts = {.format = facts->format};
  frame_walk w;
  start_walk(w, in, FILE_HEADER_SIZE, facts->format);
  walk_step step;
  while ((step = next_frame(w)) == walk_step::frame || step == walk_step::cut_off ||
         step == walk_step::damage) {
    if (step == walk_step::damage) {
      summarise_damage(w);
      continue;
    }
    learn_frame(*facts, w);
    summarise_frame(w.header, facts->format);
    // Data cut short by the end of the file: the frame is counted and the
    // walk ends.
    if (step == walk_step::cut_off) break;
  }
  return finish_summary(step == walk_step::read_error);
}

void summarise_frame(const frame_fields& h, const log_format& format) {
  update_channel_stats(h);
  // The older format's limit: a newer-format frame is at most 65535 bytes
  // by its own size.
  if (!format.newer && h.packet_size > MAX_PACKET_SIZE) std::printf("\nsize error!\n");
}

void summarise_damage(const frame_walk& w) {
  std::printf("Skipped %llu damaged bytes at offset %llu\n",
              static_cast<unsigned long long>(w.damage_bytes),
              static_cast<unsigned long long>(w.damage_position));
}

int finish_summary(bool read_failed, channel_stats_table* report) {
  if (report) *report = stats_table;
  if (read_failed) {
    // A report of part of the log would pass for the whole log's.
    for (std::optional<channel_stats>& slot : stats_table) slot.reset();
    print_outcome(run_outcome::read_error);
    return 0;
  }
  for (std::optional<channel_stats>& slot : stats_table) print_channel_stats(slot);
  return 1;
}

}  // namespace logtrim
