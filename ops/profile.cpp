#include "ops/profile.h"

#include <sys/types.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "ops/summary.h"
#include "sonarlog/byte_order.h"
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
  merge_echo(into.echo, b.echo);
}

// Writes the echo of the bucket whose frames were coming into it.
void close_open_echo(channel_profile& c) {
  if (c.open_echo_bucket >= 0) close_echo(c.open_echo, c.buckets[c.open_echo_bucket].echo);
  c.open_echo_bucket = -1;
}

// Halves the buckets in use: each pair becomes one, twice as wide. The
// last bucket, whose echo is still being summed, is closed when it has a
// partner; alone, it stays open as the new last one.
void merge_pairs(channel_profile& c) {
  if (c.bucket_count % 2 == 0) close_open_echo(c);
  int kept = 0;
  for (int i = 0; i < c.bucket_count; i += 2, ++kept) {
    c.buckets[kept] = c.buckets[i];
    if (i + 1 < c.bucket_count) merge_into(c.buckets[kept], c.buckets[i + 1]);
  }
  c.bucket_count = kept;
  c.bucket_width *= 2;
  if (c.open_echo_bucket >= 0) c.open_echo_bucket = c.bucket_count - 1;
}

// Adds the samples of a whole frame (its bytes at `frame`, its header of
// `header_size` bytes first, of a log of `format`) to the echo of the last
// bucket.
void add_echo(channel_profile& c, const log_format& format, const unsigned char* frame,
              std::size_t header_size, std::size_t count) {
  echo_span range = format.newer
                        ? echo_span{load_f32le(frame + newer_field::UPPER_LIMIT),
                                    load_f32le(frame + newer_field::LOWER_LIMIT)}
                        : echo_span{load_f32le(frame + frame_field::UPPER_LIMIT),
                                    load_f32le(frame + frame_field::LOWER_LIMIT)};
  echo_fault fault = judge_frame_echo(count, range);
  if (fault != echo_fault::none) {
    ++c.frames_without_echo[static_cast<int>(fault)];
    return;
  }
  add_frame_echo(c.open_echo, frame + header_size, count, range);
  if (c.echo_frames++ == 0) c.echo_range = range;
  c.echo_range = {std::min(c.echo_range.upper, range.upper),
                  std::max(c.echo_range.lower, range.lower)};
}

// Whether the buckets of `c` are narrower than half the width that the
// rest of the log will give them, as projected from the walk so far:
// `walked` bytes of a log of `size_hint`.
//
// A channel of F frames ends in buckets of the smallest power of two W with
// F <= max_buckets * W. Merged as soon as they are narrower than half the
// W projected, the buckets are the very ones a walk without a projection
// ends with, unless the channel has fewer than half the frames projected
// (it falls silent early in the log): then it has fewer, wider buckets;
// a zoom shows it in full detail all the same. Each bucket's echo is summed once,
// where it would otherwise be summed in narrow buckets and merged again
// and again: most of what opening a large log costs. The projection waits
// for a 256th of the log and 64 frames of the channel.
bool merges_early(const channel_profile& c, int max_buckets, std::uint64_t size_hint,
                  std::uint64_t walked) {
  if (size_hint == 0 || walked == 0 || walked < size_hint / 256 || c.frames < 64) return false;
  double projected = static_cast<double>(c.frames) * static_cast<double>(size_hint) /
                     static_cast<double>(walked);
  return projected > 2.0 * static_cast<double>(c.bucket_width) * max_buckets;
}

// `w`: the walk at the frame, whose bytes are null for one that the end of
// the file cuts off; `bytes`: its bytes in the log, 0 for such a frame,
// which no copy holds; `time_ms`: its time since the log's first frame.
void add_frame(channel_profile& c, const log_profile& profile, const frame_walk& w,
               std::uint64_t bytes, std::uint32_t time_ms) {
  const frame_fields& h = w.header;
  // A new bucket starts when the last one is full; when there is no room
  // for it, the width doubles first, which leaves the last bucket half full.
  const int max_buckets = profile.max_buckets;
  bool last_full = c.bucket_count == 0 ||
                   c.buckets[c.bucket_count - 1].frames >= c.bucket_width;
  while (last_full && (c.bucket_count == max_buckets ||
                       merges_early(c, max_buckets, profile.size_hint, w.position))) {
    merge_pairs(c);
    last_full = c.buckets[c.bucket_count - 1].frames >= c.bucket_width;
  }
  if (last_full) {
    close_open_echo(c);
    c.open_echo_bucket = c.bucket_count;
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
  if (w.bytes) add_echo(c, w.format, w.bytes, w.header_size, h.packet_size);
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
    if (step == walk_step::frame) ++profile.whole_frames;
    if (h.channel < CHANNEL_COUNT) {
      std::int64_t since = facts.format.newer ? static_cast<std::int32_t>(time_ms) : time_ms;
      end_ms = std::max(end_ms, since);
      if (in_span(span, h.frame_index, time_ms))
        add_frame(profile.channels[h.channel], profile, w, step == walk_step::frame ? w.size : 0,
                  time_ms);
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
  for (channel_profile& c : profile.channels) close_open_echo(c);
  return step;
}

}  // namespace

void clear_profile(log_profile& profile, int max_buckets) {
  for (channel_profile& c : profile.channels) {
    c.frames = 0;
    c.bucket_width = 1;
    c.bucket_count = 0;
    c.has_depth = false;
    c.echo_frames = 0;
    c.echo_range = {};
    std::fill(std::begin(c.frames_without_echo), std::end(c.frames_without_echo), 0);
    clear_echo(c.open_echo);
    c.open_echo_bucket = -1;
  }
  profile.max_buckets = std::clamp(max_buckets, 1, PROFILE_MAX_BUCKETS);
  profile.log_bytes = 0;
  profile.whole_frames = 0;
  profile.size_hint = 0;
  profile.end_ms = 0;
  profile.damage = {};
}

echo_fault channel_echo_fault(const channel_profile& c) {
  if (c.echo_frames > 0) return echo_fault::none;
  echo_fault most = echo_fault::no_samples;
  for (echo_fault f : {echo_fault::no_samples, echo_fault::limits_not_finite,
                       echo_fault::limits_reversed}) {
    if (c.frames_without_echo[static_cast<int>(f)] > c.frames_without_echo[static_cast<int>(most)])
      most = f;
  }
  return most;
}

frame_stretch stretch_of(const profile_bucket& b) {
  return {b.first_frame_index, b.last_frame_index, b.first_time_ms, b.last_time_ms};
}

namespace {

// The size of the log open as `in`, which stands where it stood before;
// 0 when it cannot tell (a pipe).
std::uint64_t size_of(std::FILE* in) {
  off_t here = ftello(in);
  if (here < 0 || fseeko(in, 0, SEEK_END) != 0) return 0;
  off_t end = ftello(in);
  if (fseeko(in, here, SEEK_SET) != 0 || end < 0) return 0;
  return static_cast<std::uint64_t>(end);
}

// Profiles the frames of `span`; a walk of every frame projects its
// buckets' widths from the log's size.
int profile_frames(std::FILE* in, int max_buckets, const selection& span, bool whole,
                   log_profile& profile, const log_facts* known) {
  clear_profile(profile, max_buckets);
  if (whole) profile.size_hint = size_of(in);
  // A log shorter than its file header simply has no frames.
  file_header fh;
  // A stretch of a newer-format log is known by its times only once the
  // log's start is: a walk of its own finds it first.
  bool stretch = !(span.by_time && span.from == 0 && span.to_end);
  log_facts facts;
  bool read = read_file_header(in, fh) && facts_for_walk(in, fh, known, stretch, facts);
  if (!read || walk_profile(in, span, false, profile, facts) == walk_step::read_error) {
    print_outcome(run_outcome::read_error);
    return 0;
  }
  return 1;
}

}  // namespace

int profile_log_span(std::FILE* in, int max_buckets, const selection& span,
                     log_profile& profile, const log_facts* known) {
  return profile_frames(in, max_buckets, span, false, profile, known);
}

int profile_log(std::FILE* in, int max_buckets, log_profile& profile) {
  return profile_frames(in, max_buckets, every_frame(), true, profile, nullptr);
}

int summarise_and_profile_log(std::FILE* in, int max_buckets, log_profile& profile,
                              channel_stats_table* report, log_facts* facts) {
  clear_profile(profile, max_buckets);
  profile.size_hint = size_of(in);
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
