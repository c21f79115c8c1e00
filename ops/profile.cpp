#include "ops/profile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ops/summary.h"
#include "sonarlog/channels.h"
#include "sonarlog/frame_walk.h"
#include "sonarlog/run_outcome.h"

namespace logtrim {

namespace {

constexpr float NONE = std::numeric_limits<float>::quiet_NaN();

// Widens [lo, hi] by `v`; a range of NaN is empty.
void widen(float& lo, float& hi, float v) {
  if (std::isnan(lo) || v < lo) lo = v;
  if (std::isnan(hi) || v > hi) hi = v;
}

// Folds bucket `b` into `into`, which holds the frames just before it.
void merge_into(profile_bucket& into, const profile_bucket& b) {
  into.last_frame_index = b.last_frame_index;
  into.last_time_ms = b.last_time_ms;
  if (!into.has_position && b.has_position) {
    into.has_position = true;
    into.x = b.x;
    into.y = b.y;
  }
  into.frames += b.frames;
  into.missing_depth += b.missing_depth;
  into.bytes += b.bytes;
  if (!std::isnan(b.min_depth)) widen(into.min_depth, into.max_depth, b.min_depth);
  if (!std::isnan(b.max_depth)) widen(into.min_depth, into.max_depth, b.max_depth);
  if (!std::isnan(b.min_speed)) widen(into.min_speed, into.max_speed, b.min_speed);
  if (!std::isnan(b.max_speed)) widen(into.min_speed, into.max_speed, b.max_speed);
}

// Halves the buckets in use: each pair becomes one, twice as wide.
void merge_pairs(channel_profile& c) {
  int kept = 0;
  for (int i = 0; i < c.bucket_count; i += 2, ++kept) {
    c.buckets[kept] = c.buckets[i];
    if (i + 1 < c.bucket_count) merge_into(c.buckets[kept], c.buckets[i + 1]);
  }
  c.bucket_count = kept;
  c.bucket_width *= 2;
}

// `bytes`: the frame's bytes in the log, 0 for one that the end of the file
// cuts off, which no copy holds; `time_ms`: its time since the log's first
// frame.
void add_frame(channel_profile& c, int max_buckets, const frame_fields& h, std::uint64_t bytes,
               std::uint32_t time_ms) {
  // A new bucket starts when the last one is full; when there is no room
  // for it, the width doubles first, which leaves the last bucket half full.
  bool last_full = c.bucket_count == 0 ||
                   c.buckets[c.bucket_count - 1].frames >= c.bucket_width;
  if (last_full && c.bucket_count == max_buckets) {
    merge_pairs(c);
    last_full = c.buckets[c.bucket_count - 1].frames >= c.bucket_width;
  }
  if (last_full) {
    c.buckets[c.bucket_count++] = profile_bucket{
        .first_frame_index = h.frame_index,
        .first_time_ms = time_ms,
        .min_depth = NONE, .max_depth = NONE, .min_speed = NONE, .max_speed = NONE};
  }
  profile_bucket& b = c.buckets[c.bucket_count - 1];
  b.last_frame_index = h.frame_index;
  b.last_time_ms = time_ms;
  if (!b.has_position && (h.x != 0 || h.y != 0)) {
    b.has_position = true;
    b.x = h.x;
    b.y = h.y;
  }
  ++b.frames;
  b.bytes += bytes;
  ++c.frames;
  if (is_real_depth(h.water_depth)) {
    widen(b.min_depth, b.max_depth, feet_to_meters(h.water_depth));
    c.has_depth = true;
  } else {
    ++b.missing_depth;
  }
  if (std::isfinite(h.speed)) widen(b.min_speed, b.max_speed, h.speed);
}

// Counts a damage, and lists it while there is room.
void add_damage(damage_list& d, const frame_walk& w, std::uint32_t at_ms) {
  ++d.count;
  d.bytes += w.damage_bytes;
  if (d.listed < PROFILE_MAX_DAMAGES)
    d.damages[d.listed++] = {.position = w.damage_position, .bytes = w.damage_bytes, .at_ms = at_ms};
}

// Moves every time of the profile on by `shift` ms, modulo 2^32.
void shift_times(log_profile& profile, std::uint32_t shift) {
  for (channel_profile& c : profile.channels) {
    for (int i = 0; i < c.bucket_count; ++i) {
      c.buckets[i].first_time_ms += shift;
      c.buckets[i].last_time_ms += shift;
    }
  }
  for (int i = 0; i < profile.damage.listed; ++i) profile.damage.damages[i].at_ms += shift;
}

// Walks the frames from where `in` stands, just after the file header:
// profiles those of `span` and, with `summarise`, summarises every one.
// The log is of `facts.format`; where the facts do not yet know where its
// time counts from, the walk learns it, and counts meanwhile from its first
// frame: the newer format's start, its smallest time, is known only at the
// end, and every time profiled is then moved on by the difference.
// Returns the step the walk ended with.
walk_step walk_profile(std::FILE* in, const selection& span, bool summarise,
                       log_profile& profile, log_facts& facts) {
  frame_walk w;
  start_walk(w, in, FILE_HEADER_SIZE, facts.format);
  const bool learning = !facts.origin_known;
  bool counting = facts.origin_known;
  std::uint32_t counted_from = facts.origin;
  std::uint32_t latest_ms = 0;
  // The latest time since counted_from, as a signed number: a newer-format
  // time may lie before the first frame's.
  std::int64_t end_ms = -1;
  walk_step step;
  while ((step = next_frame(w)) == walk_step::frame || step == walk_step::cut_off ||
         step == walk_step::damage) {
    if (step == walk_step::damage) {
      if (summarise) summarise_damage(w);
      add_damage(profile.damage, w, latest_ms);
      continue;
    }
    const frame_fields& h = w.header;
    if (summarise) summarise_frame(h, facts.format);
    if (learning) learn_frame(facts, w);
    if (!counting) {
      counting = true;
      counted_from = h.time_ms;
    }
    // Times count modulo 2^32, as the cut by time counts them.
    std::uint32_t time_ms = h.time_ms - counted_from;
    latest_ms = time_ms;
    if (h.channel < CHANNEL_COUNT) {
      std::int64_t since = facts.format.newer ? static_cast<std::int32_t>(time_ms) : time_ms;
      end_ms = std::max(end_ms, since);
      if (in_span(span, h.frame_index, time_ms))
        add_frame(profile.channels[h.channel], profile.max_buckets, h,
                  step == walk_step::frame ? w.size : 0, time_ms);
    }
    // Data cut short by the end of the file: the frame counts, as in the
    // summary, and the walk ends.
    if (step == walk_step::cut_off) break;
  }
  if (step == walk_step::read_error) return step;
  std::uint32_t shift = counted_from - facts.origin;
  if (shift != 0) shift_times(profile, shift);
  profile.end_ms = end_ms < 0 ? 0 : static_cast<std::uint32_t>(end_ms + shift);
  profile.log_bytes = walked_bytes(w);
  return step;
}

}  // namespace

void clear_profile(log_profile& profile, int max_buckets) {
  for (channel_profile& c : profile.channels) {
    c.frames = 0;
    c.bucket_width = 1;
    c.bucket_count = 0;
    c.has_depth = false;
  }
  profile.max_buckets = std::clamp(max_buckets, 1, PROFILE_MAX_BUCKETS);
  profile.log_bytes = 0;
  profile.end_ms = 0;
  profile.damage = {};
}

frame_stretch stretch_of(const profile_bucket& b) {
  return {b.first_frame_index, b.last_frame_index, b.first_time_ms, b.last_time_ms};
}

int profile_log_span(std::FILE* in, int max_buckets, const selection& span,
                     log_profile& profile, const log_facts* known) {
  clear_profile(profile, max_buckets);
  // A log shorter than its file header simply has no frames.
  file_header fh;
  bool read = read_file_header(in, fh);
  log_facts facts{.format = format_of(fh)};
  if (known && known->origin_known) {
    facts = *known;
    facts.format = format_of(fh);
  }
  // A stretch of a newer-format log is known by its times only once the
  // log's start is: a walk of its own finds it first.
  bool stretch = !(span.by_time && span.from == 0 && span.to_end);
  if (read && facts.format.newer && !facts.origin_known && stretch) {
    read = learn_log_facts(in, facts.format, facts) && fseeko(in, FILE_HEADER_SIZE, SEEK_SET) == 0;
    std::clearerr(in);
  }
  if (!read || walk_profile(in, span, false, profile, facts) == walk_step::read_error) {
    print_outcome(run_outcome::read_error);
    return 0;
  }
  return 1;
}

int profile_log(std::FILE* in, int max_buckets, log_profile& profile) {
  return profile_log_span(in, max_buckets, every_frame(), profile);
}

int summarise_and_profile_log(std::FILE* in, int max_buckets, log_profile& profile,
                              channel_stats_table* report, log_facts* facts) {
  clear_profile(profile, max_buckets);
  log_facts learned;
  if (!facts) facts = &learned;
  *facts = {.format = facts->format};
  return finish_summary(
      walk_profile(in, every_frame(), true, profile, *facts) == walk_step::read_error, report);
}

cut_estimate estimate_cut(const log_profile& profile) {
  const selection kept = run_selection();
  double frames = 0;
  double bytes = 0;
  for (std::uint16_t c = 0; c < CHANNEL_COUNT; ++c) {
    const channel_profile& channel = profile.channels[c];
    if (!keeps_channel(kept, c)) continue;
    for (int i = 0; i < channel.bucket_count; ++i) {
      const profile_bucket& b = channel.buckets[i];
      double share = share_in_span(kept, stretch_of(b));
      frames += share * b.frames;
      bytes += share * static_cast<double>(b.bytes);
    }
  }
  cut_estimate e;
  e.size.frames = static_cast<std::uint64_t>(std::llround(frames));
  e.size.bytes = FILE_HEADER_SIZE + static_cast<std::uint64_t>(std::llround(bytes));
  e.size.log_bytes = profile.log_bytes;
  e.warning = judge_copy(e.size.frames, e.size.bytes, profile.log_bytes);
  return e;
}

std::uint32_t bucket_end_ms(const channel_profile& c, int i) {
  const profile_bucket& b = c.buckets[i];
  if (i + 1 >= c.bucket_count) return b.last_time_ms;
  const profile_bucket& next = c.buckets[i + 1];
  double span = static_cast<double>(c.buckets[c.bucket_count - 1].last_time_ms) -
                c.buckets[0].first_time_ms;
  double ping = span / static_cast<double>(std::max<std::uint64_t>(1, c.frames - 1));
  double gap = static_cast<double>(next.first_time_ms) - b.last_time_ms;
  return gap <= 4 * ping + 1 ? next.first_time_ms : b.last_time_ms;
}

}  // namespace logtrim
