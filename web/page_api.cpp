// The page's entry points: each call is one run of the tool's own code,
// with the options reset first, so that runs never see each other's, and
// leaves its answer as JSON for the page.
#include "web/page_api.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/output_name.h"
#include "cli/platform.h"
#include "cli/platform_web.h"
#include "cli/process_log.h"
#include "ops/cutter.h"
#include "ops/echo_column.h"
#include "ops/profile.h"
#include "ops/selection.h"
#include "ops/summary.h"
#include "sonarlog/byte_order.h"
#include "sonarlog/channels.h"
#include "sonarlog/frame_walk.h"
#include "sonarlog/log_verdict.h"
#include "sonarlog/newer_format.h"
#include "sonarlog/position.h"
#include "sonarlog/run_options.h"
#include "web/json_text.h"

namespace {

using namespace logtrim;
using fields = std::vector<std::pair<std::string, std::string>>;

// About 9 MiB with its echo: static, so that the module's memory is
// fixed up front.
log_profile profile;
// One column of the profile, as the page reads it.
double column[PROFILE_MAX_BUCKETS];
// One channel's picture, as the page reads it: its buckets' columns on the
// channel's rows, one after another.
unsigned char picture[PROFILE_MAX_BUCKETS * PICTURE_ROWS];
std::string answer;
// What the walk of the log opened here learned: its format, where its time
// counts from, the newer format's clock.
log_facts known;
// What page_know handed over of the log that the next plan, zoom or save
// reads: the page hands the open's facts to the workers that run those,
// so that they need not learn them again.
log_facts given;

// Starts a run: default options, no copy yet, and a clean standard output.
void start_run() {
  run_options = {};
  web_copy_name.clear();
  std::clearerr(stdout);
}

// Ends a run as main does: what could not be printed fails it. Leaves the
// answer: the outcome, the tool's line for it and `more`.
int end_run(run_outcome outcome, fields more = {}, const std::string& name = "") {
  int status = exit_status(outcome);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
  more.insert(more.begin(), {{"outcome", json::quoted(outcome_code(outcome))},
                             {"message", json::quoted(outcome_message(outcome, name))}});
  answer = json::object(more);
  return status;
}

// The tool's arguments into run_options: what they ask for, and for a
// refused value why, as the answer's "reason".
parsed_args read_page_args(int argc, char** argv, fields& more) {
  start_run();
  parsed_args parsed = read_args(argc, argv);
  print_outcome(parsed.outcome);
  if (parsed.fault != value_fault::none) {
    more.push_back({"reason", json::object({{"code", json::quoted(value_fault_code(parsed.fault))},
                                            {"message", json::quoted(value_fault_reason(parsed.fault))}})});
  }
  return parsed;
}

// A call about a copy: its arguments read, and its log open unless the
// arguments are refused, name no log or ask for a summary run alone.
struct copy_call {
  parsed_args parsed;
  file_stream log;
  /// How the call ends when there is no log to go on with.
  run_outcome outcome = run_outcome::done;
  std::string name;  ///< of the log that cannot be opened
};

copy_call start_copy_call(int argc, char** argv, fields& more) {
  copy_call call;
  call.parsed = read_page_args(argc, argv, more);
  call.outcome = call.parsed.outcome;
  if (call.outcome != run_outcome::done || run_options.info_only) return call;
  call.log = open_log(call.parsed.log_path);
  if (!call.log) {
    call.outcome = run_outcome::cannot_open;
    call.name = call.parsed.log_path;
    print_outcome(call.outcome, call.name);
    return call;
  }
  // The passes read the file header again from the start.
  file_header fh{};
  if (!read_file_header(call.log.get(), fh) || fseeko(call.log.get(), 0, SEEK_SET) != 0) {
    call.outcome = run_outcome::read_error;
    print_outcome(call.outcome);
    call.log.reset();
    return call;
  }
  given.format = format_of(fh);
  return call;
}

// What the page says of a copy before it is saved.
std::string warning_json(copy_warning warning) {
  const char* code = "none";
  const char* message = "";
  if (warning == copy_warning::keeps_no_frame) {
    code = "keeps_no_frame";
    message = "No frame lies in this range: the copy would hold the file header alone.";
  } else if (warning == copy_warning::keeps_every_frame) {
    code = "keeps_every_frame";
    message = "This copy would keep the whole log, every frame of it: it would be as large as "
              "the log.";
  }
  return json::object({{"code", json::quoted(code)}, {"message", json::quoted(message)}});
}

// --- The profile as columns ------------------------------------------------

// The rows of the channel's picture that bucket i's echo reaches.
echo_reach reach_of(const channel_profile& c, int i) {
  return echo_reach_on_span(c.buckets[i].echo, c.echo_range);
}

struct profile_column {
  const char* name;
  double (*value)(const channel_profile& c, int i);
};

const profile_column COLUMNS[] = {
    {"first", [](const channel_profile& c, int i) { return double(c.buckets[i].first_frame_index); }},
    {"last", [](const channel_profile& c, int i) { return double(c.buckets[i].last_frame_index); }},
    {"first_time", [](const channel_profile& c, int i) { return double(c.buckets[i].first_time_ms); }},
    {"last_time", [](const channel_profile& c, int i) { return double(c.buckets[i].last_time_ms); }},
    {"end_time", [](const channel_profile& c, int i) { return double(bucket_end_ms(c, i)); }},
    {"has_position", [](const channel_profile& c, int i) { return c.buckets[i].has_position ? 1.0 : 0.0; }},
    {"x", [](const channel_profile& c, int i) { return double(c.buckets[i].x); }},
    {"y", [](const channel_profile& c, int i) { return double(c.buckets[i].y); }},
    {"min_depth", [](const channel_profile& c, int i) { return double(c.buckets[i].min_depth); }},
    {"max_depth", [](const channel_profile& c, int i) { return double(c.buckets[i].max_depth); }},
    {"min_speed", [](const channel_profile& c, int i) { return double(c.buckets[i].min_speed); }},
    {"max_speed", [](const channel_profile& c, int i) { return double(c.buckets[i].max_speed); }},
    {"missing", [](const channel_profile& c, int i) { return double(c.buckets[i].missing_depth); }},
    {"count", [](const channel_profile& c, int i) { return double(c.buckets[i].frames); }},
    // The picture's rows that the bucket's echo reaches, first and last;
    // -1 for a bucket without echo.
    {"echo_first_row", [](const channel_profile& c, int i) { return double(reach_of(c, i).first); }},
    {"echo_last_row", [](const channel_profile& c, int i) { return double(reach_of(c, i).last); }},
};
constexpr int COLUMN_COUNT = sizeof COLUMNS / sizeof COLUMNS[0];

std::string group_letter(std::uint16_t channel) {
  char letter = channel_group(channel);
  return letter ? std::string(1, letter) : std::string();
}

// The box around the recorded positions of all buckets.
std::string extent_json() {
  double west = INFINITY, east = -INFINITY, south = INFINITY, north = -INFINITY;
  for (const channel_profile& c : profile.channels) {
    for (int i = 0; i < c.bucket_count; ++i) {
      const profile_bucket& b = c.buckets[i];
      if (!b.has_position) continue;
      west = std::min(west, double(b.x));
      east = std::max(east, double(b.x));
      south = std::min(south, double(b.y));
      north = std::max(north, double(b.y));
    }
  }
  if (west == INFINITY) return "null";
  return json::object({{"west", json::number(west)},
                       {"east", json::number(east)},
                       {"south", json::number(south)},
                       {"north", json::number(north)},
                       {"west_degrees", json::number(mercator_longitude(west))},
                       {"east_degrees", json::number(mercator_longitude(east))},
                       {"south_degrees", json::number(mercator_latitude(south))},
                       {"north_degrees", json::number(mercator_latitude(north))}});
}

// The channel's picture as the page draws it: its rows' range in metres,
// downwards (side-scan: from the far end to port, negative, to the far end
// to starboard, the boat's path at 0), and the signs of the recorded depth
// on it: below the surface, or at that slant range to each side, where
// the bottom's echo begins. null for a channel without echo, which
// picture_note explains.
std::string picture_json(std::uint16_t n) {
  const channel_profile& c = profile.channels[n];
  if (channel_echo_fault(c) != echo_fault::none) return "null";
  bool side_scan = channel_group(n) == 'S';
  return json::object({{"rows", json::number(PICTURE_ROWS)},
                       {"upper_m", json::number(feet_to_meters(c.echo_range.upper))},
                       {"lower_m", json::number(feet_to_meters(c.echo_range.lower))},
                       {"side_scan", json::boolean(side_scan)},
                       {"boat_m", side_scan ? json::number(0) : "null"},
                       {"depth_at", side_scan ? json::array({"-1", "1"}) : json::array({"1"})}});
}

std::string profile_json() {
  std::vector<std::string> names;
  for (const profile_column& c : COLUMNS) names.push_back(json::quoted(c.name));
  std::vector<std::string> channels;
  for (std::uint16_t n = 0; n < CHANNEL_COUNT; ++n) {
    const channel_profile& c = profile.channels[n];
    if (c.bucket_count == 0) continue;
    channels.push_back(json::object({{"channel", json::number(n)},
                                     {"name", json::quoted(channel_name(n))},
                                     {"letter", json::quoted(group_letter(n))},
                                     {"frames", json::number(double(c.frames))},
                                     {"has_depth", json::boolean(c.has_depth)},
                                     {"bucket_width", json::number(double(c.bucket_width))},
                                     {"buckets", json::number(c.bucket_count)},
                                     {"picture", picture_json(n)},
                                     {"picture_note", json::quoted(echo_fault_message(channel_echo_fault(c)))}}));
  }
  return json::object({{"fields", json::array(names)},
                       {"channels", json::array(channels)},
                       {"extent", extent_json()},
                       {"end_ms", json::number(profile.end_ms)}});
}

// The facts the open's walk learned, for the page to hand back.
std::string facts_json() {
  return json::object({{"newer", json::boolean(known.format.newer)},
                       {"origin_known", json::boolean(known.origin_known)},
                       {"origin", json::number(known.origin)},
                       {"clock_known", json::boolean(known.clock_known)},
                       {"clock", json::number(known.clock)}});
}

// Whether the walk met damage right after the file header: the log's
// start is damaged, and the frames it has are those the walk found after.
bool damaged_at_start(const damage_list& d) {
  return d.listed > 0 && d.damages[0].position == FILE_HEADER_SIZE;
}

// Where the walk skipped damaged bytes: how many places and bytes, and for
// each place listed where it lies in the file and on the time axis.
std::string damage_json() {
  const damage_list& d = profile.damage;
  std::vector<std::string> places;
  for (int i = 0; i < d.listed; ++i) {
    places.push_back(json::object({{"position", json::number(double(d.damages[i].position))},
                                   {"bytes", json::number(double(d.damages[i].bytes))},
                                   {"at_ms", json::number(d.damages[i].at_ms)}}));
  }
  return json::object({{"count", json::number(double(d.count))},
                       {"bytes", json::number(double(d.bytes))},
                       {"at_start", json::boolean(damaged_at_start(d))},
                       {"places", json::array(places)}});
}

// A figure as the summary prints it, for the page to show as it stands.
std::string figure_json(float value) { return json::quoted(summary_figure(value).text); }

// The summary's numbers, as the tool prints them, with each channel's
// frames and time from the profile.
std::string summary_json(const channel_stats_table& report) {
  std::vector<std::string> rows;
  for (std::uint16_t n = 0; n < CHANNEL_COUNT; ++n) {
    if (!report[n]) continue;
    const channel_stats& s = *report[n];
    const channel_profile& c = profile.channels[n];
    bool profiled = c.bucket_count > 0;
    rows.push_back(json::object(
        {{"channel", json::number(n)},
         {"name", json::quoted(channel_name(n))},
         {"sounds", json::number(double(s.last_frame_index) + 1)},
         {"dropped", json::boolean(is_channel_deleted(n))},
         {"min_depth_m", json::number(feet_to_meters(s.min_depth))},
         {"max_depth_m", json::number(feet_to_meters(s.max_depth))},
         {"zero_depth_count", json::number(s.zero_depth_count)},
         {"min_speed", json::number(s.min_speed)},
         {"max_speed", json::number(s.max_speed)},
         {"shown", json::object({{"min_depth_m", figure_json(feet_to_meters(s.min_depth))},
                                 {"max_depth_m", figure_json(feet_to_meters(s.max_depth))},
                                 {"min_speed", figure_json(s.min_speed)},
                                 {"max_speed", figure_json(s.max_speed)}})},
         {"frames", profiled ? json::number(double(c.frames)) : "null"},
         {"first_ms", profiled ? json::number(c.buckets[0].first_time_ms) : "null"},
         {"last_ms", profiled ? json::number(c.buckets[c.bucket_count - 1].last_time_ms) : "null"}}));
  }
  return json::array(rows);
}

// The bounds of a selection, as the page shows them.
fields bounds_of(const selection& s) {
  return {{"by_time", json::boolean(s.by_time)},
          {"from", json::number(s.from)},
          {"to", json::number(s.to)},
          // A range to the largest index keeps everything from its start on.
          {"to_end", json::boolean(s.to_end || (!s.by_time && s.to == 0xFFFFFFFF))}};
}

// Where the selection's frames lie on each channel of the profile, and the
// runs of its buckets that hold some.
std::string picks_json(const selection& s) {
  std::vector<std::string> picks;
  for (std::uint16_t n = 0; n < CHANNEL_COUNT; ++n) {
    const channel_profile& c = profile.channels[n];
    if (c.bucket_count == 0) continue;
    std::vector<std::string> runs;
    double from = INFINITY;
    double to = -INFINITY;
    int run_start = -1;
    for (int i = 0; i <= c.bucket_count; ++i) {
      bool picked = i < c.bucket_count && share_in_span(s, stretch_of(c.buckets[i])) > 0;
      if (picked) {
        if (run_start < 0) run_start = i;
        from = std::min(from, double(c.buckets[i].first_time_ms));
        to = std::max(to, double(bucket_end_ms(c, i)));
      } else if (run_start >= 0) {
        runs.push_back(json::array({json::number(run_start), json::number(i - 1)}));
        run_start = -1;
      }
    }
    std::string pick_from = json::number(from);
    std::string pick_to = json::number(to);
    if (s.by_time) {
      pick_from = json::number(s.from);
      pick_to = s.to_end ? "null" : json::number(s.to);
    }
    picks.push_back(json::object({{"channel", json::number(n)},
                                  {"from_ms", pick_from},
                                  {"to_ms", pick_to},
                                  {"buckets", json::array(runs)}}));
  }
  return json::array(picks);
}

// The frame index of a channel at `t` ms, between those of its bucket's
// first and last frame.
double frame_at(const channel_profile& c, double t) {
  for (int i = 0; i < c.bucket_count; ++i) {
    const profile_bucket& b = c.buckets[i];
    if (t > b.last_time_ms) continue;
    if (t <= b.first_time_ms || b.last_time_ms == b.first_time_ms) return b.first_frame_index;
    return b.first_frame_index + (t - b.first_time_ms) / (double(b.last_time_ms) - b.first_time_ms) *
                                     (double(b.last_frame_index) - b.first_frame_index);
  }
  return c.buckets[c.bucket_count - 1].last_frame_index;
}

// A log made in memory for page_warm_up: frames of four channels with
// echo, their range changing now and then as the bottom's does.
std::vector<unsigned char> warm_up_log() {
  constexpr std::uint16_t CHANNELS[] = {0, 1, 2, 5};
  constexpr std::size_t FRAMES = 3000;
  constexpr std::uint16_t SAMPLES = 400;
  std::vector<unsigned char> log(FILE_HEADER_SIZE + FRAMES * (FRAME_HEADER_SIZE + SAMPLES));
  store_u16le(log.data(), OLDER_FORMAT);
  unsigned char* at = log.data() + FILE_HEADER_SIZE;
  for (std::uint32_t i = 0; i < FRAMES; ++i) {
    frame_header h;
    h.channel = CHANNELS[i % 4];
    h.packet_size = SAMPLES;
    h.block_size = static_cast<std::uint16_t>(FRAME_HEADER_SIZE + SAMPLES);
    h.frame_index = i / 4;
    h.water_depth = 10;
    h.time_ms = 50 * (i / 4);
    encode_frame_header(h, at);
    float reach = (i / 200) % 2 ? 20.0f : 40.0f;
    store_f32le(at + frame_field::UPPER_LIMIT, h.channel == 5 ? -reach : 0);
    store_f32le(at + frame_field::LOWER_LIMIT, reach);
    for (std::uint16_t k = 0; k < SAMPLES; ++k)
      at[FRAME_HEADER_SIZE + k] = static_cast<unsigned char>(i * 7 + k);
    at += FRAME_HEADER_SIZE + SAMPLES;
  }
  return log;
}

}  // namespace

extern "C" {

int page_main(int argc, char** argv) {
  start_run();
  prepare_standard_output();
  const char* log_path = nullptr;
  int status = parse_args(argc, argv, &log_path);
  if (status < 0) status = process_log(log_path) ? 0 : 1;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
  answer = json::object({{"status", json::number(status)}});
  return status;
}

const char* page_answer() { return answer.c_str(); }

int page_open(const char* log_name, int max_buckets) {
  start_run();
  clear_profile(profile, max_buckets);
  file_stream log = open_log(log_name);
  if (!log) {
    print_outcome(run_outcome::cannot_open, log_name);
    return end_run(run_outcome::cannot_open, {}, log_name);
  }
  // The verdict reads the file header and the first frame header; the walk
  // then starts over after the file header, as the tool's does.
  unsigned char start[VERDICT_BYTES];
  std::size_t got = std::fread(start, 1, sizeof start, log.get());
  if (std::ferror(log.get()) || fseeko(log.get(), FILE_HEADER_SIZE, SEEK_SET) != 0) {
    print_outcome(run_outcome::read_error);
    return end_run(run_outcome::read_error);
  }
  channel_stats_table report;
  file_header fh{};
  std::copy(start, start + std::min(got, FILE_HEADER_SIZE), fh.bytes);
  known = {.format = format_of(fh)};
  if (!summarise_and_profile_log(log.get(), max_buckets, profile, &report, &known)) {
    clear_profile(profile, max_buckets);
    return end_run(run_outcome::read_error);
  }
  // A log whose start is damaged is still a log: the walk found its frames
  // after the damage.
  bool damaged_start = damaged_at_start(profile.damage);
  log_verdict judged = damaged_start ? log_verdict::sonar_log : judge_log_start(start, got);
  std::string verdict = json::object(
      {{"kind", json::quoted(verdict_code(judged))},
       {"message", json::quoted(damaged_start ? "" : verdict_message(start, got))},
       {"offers_copy", json::boolean(judged != log_verdict::oldest_format)}});
  return end_run(run_outcome::done, {{"verdict", verdict},
                                     {"facts", facts_json()},
                                     {"damage", damage_json()},
                                     {"trusted_frames", json::boolean(has_trusted_frames(
                                                            start, got, profile.whole_frames, damaged_start))},
                                     {"untrusted", json::quoted(untrusted_message(
                                                       start, got, profile.whole_frames, damaged_start))},
                                     {"summary", summary_json(report)},
                                     {"profile", profile_json()}});
}

const double* page_profile_column(int channel, int field) {
  std::fill(std::begin(column), std::end(column), std::numeric_limits<double>::quiet_NaN());
  if (channel < 0 || channel >= static_cast<int>(CHANNEL_COUNT) || field < 0 ||
      field >= COLUMN_COUNT)
    return column;
  const channel_profile& c = profile.channels[channel];
  for (int i = 0; i < c.bucket_count; ++i) column[i] = COLUMNS[field].value(c, i);
  return column;
}

const unsigned char* page_picture(int channel) {
  std::fill(std::begin(picture), std::end(picture), 0);
  if (channel < 0 || channel >= static_cast<int>(CHANNEL_COUNT)) return picture;
  const channel_profile& c = profile.channels[channel];
  if (channel_echo_fault(c) != echo_fault::none) return picture;
  for (int i = 0; i < c.bucket_count; ++i)
    echo_on_span(c.buckets[i].echo, c.echo_range, picture + i * PICTURE_ROWS);
  return picture;
}

int page_selection(int argc, char** argv) {
  fields more;
  parsed_args parsed = read_page_args(argc, argv, more);
  // A refusal, or a summary run, which writes no copy.
  if (parsed.outcome != run_outcome::done || run_options.info_only) {
    more.push_back({"name", json::quoted("")});
    return end_run(parsed.outcome, more);
  }
  selection s = run_selection();
  cut_estimate e = estimate_cut(profile);
  more.push_back({"name", json::quoted(copy_name(parsed.log_path, known.format))});
  for (auto& field : bounds_of(s)) more.push_back(field);
  more.push_back({"estimate", json::object({{"frames", json::number(double(e.size.frames))},
                                            {"bytes", json::number(double(e.size.bytes))},
                                            {"warning", warning_json(e.warning)}})});
  more.push_back({"picks", picks_json(s)});
  return end_run(run_outcome::done, more);
}

int page_frames_at(int channel, double from_ms, double to_ms) {
  if (channel < 0 || channel >= static_cast<int>(CHANNEL_COUNT) ||
      profile.channels[channel].bucket_count == 0) {
    answer = json::object({{"start", "null"}, {"end", "null"}});
    return 1;
  }
  const channel_profile& c = profile.channels[channel];
  double start = std::floor(frame_at(c, from_ms));
  double end = std::max(start + 1, std::ceil(frame_at(c, to_ms)));
  answer = json::object({{"start", json::number(start)}, {"end", json::number(end)}});
  return 0;
}

int page_plan(int argc, char** argv) {
  fields more;
  copy_call call = start_copy_call(argc, argv, more);
  if (!call.log) return end_run(call.outcome, more, call.name);
  cut_size plan;
  if (!measure_cut(call.log.get(), plan, &given)) return end_run(run_outcome::read_error, more);
  more.push_back({"frames", json::number(double(plan.frames))});
  more.push_back({"bytes", json::number(double(plan.bytes))});
  more.push_back({"warning", warning_json(judge_copy(plan.frames, plan.bytes, plan.log_bytes))});
  return end_run(run_outcome::done, more);
}

int page_save(int argc, char** argv) {
  fields more;
  copy_call call = start_copy_call(argc, argv, more);
  if (call.log) call.outcome = write_trimmed_copy(call.log.get(), call.parsed.log_path, given);
  if (call.outcome == run_outcome::cannot_create)
    call.name = copy_name(call.parsed.log_path, given.format);
  more.push_back({"name", json::quoted(web_copy_name)});
  return end_run(call.outcome, more, call.name);
}

int page_zoom(int argc, char** argv, int max_buckets) {
  fields more;
  clear_profile(profile, max_buckets);
  copy_call call = start_copy_call(argc, argv, more);
  if (!call.log) return end_run(call.outcome, more, call.name);
  selection s = run_selection();
  if (!profile_log_span(call.log.get(), max_buckets, s, profile, &given)) {
    clear_profile(profile, max_buckets);
    return end_run(run_outcome::read_error, more);
  }
  // A span of time is shown whole, to the log's end when it has no end of
  // its own; a range of frame indices lies at times of its own on each
  // channel, and the view spans them all.
  double from = s.from;
  double to = s.to_end ? std::max(double(s.from), double(profile.end_ms)) : double(s.to);
  if (!s.by_time) {
    from = INFINITY;
    to = -INFINITY;
    for (const channel_profile& c : profile.channels) {
      if (c.bucket_count == 0) continue;
      from = std::min(from, double(c.buckets[0].first_time_ms));
      to = std::max(to, double(c.buckets[c.bucket_count - 1].last_time_ms));
    }
    if (!(to >= from)) {
      from = 0;
      to = profile.end_ms;
    }
  }
  more.push_back({"profile", profile_json()});
  fields view = bounds_of(s);
  view.insert(view.begin(), {{"from_ms", json::number(from)}, {"to_ms", json::number(to)}});
  more.push_back({"view", json::object(view)});
  return end_run(run_outcome::done, more);
}

int page_know(int origin_known, double origin, int clock_known, double clock) {
  given.origin_known = origin_known != 0;
  given.origin = static_cast<std::uint32_t>(origin);
  given.clock_known = clock_known != 0;
  given.clock = static_cast<std::uint32_t>(clock);
  return 0;
}

int page_warm_up() {
  start_run();
  std::vector<unsigned char> log = warm_up_log();
  std::FILE* in = fmemopen(log.data(), log.size(), "rb");
  int done = in && std::fseek(in, FILE_HEADER_SIZE, SEEK_SET) == 0 &&
             summarise_and_profile_log(in, 64, profile);
  if (in) std::fclose(in);
  clear_profile(profile, PROFILE_MAX_BUCKETS);
  answer = json::object({{"warmed", json::boolean(done)}});
  return done ? 0 : 1;
}

int page_groups() {
  std::vector<std::pair<std::string, std::string>> groups;
  for (char letter : {'P', 'D', 'S'}) {
    std::vector<std::string> names;
    for (std::uint32_t n = 0; n <= 0xFFFF; ++n)
      if (channel_group(static_cast<std::uint16_t>(n)) == letter)
        names.push_back(json::quoted(channel_name(static_cast<std::uint16_t>(n))));
    groups.push_back({std::string(1, letter), json::array(names)});
  }
  answer = json::object({{"groups", json::object(groups)}});
  return 0;
}

}  // extern "C"
