// The page's entry points: each call is one run of the tool's own code,
// with the options reset first, so that runs never see each other's.
#include "web/page_api.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "cli/args.h"
#include "cli/output_name.h"
#include "cli/platform.h"
#include "cli/platform_web.h"
#include "cli/process_log.h"
#include "ops/cutter.h"
#include "ops/profile.h"
#include "sonarlog/channels.h"
#include "sonarlog/frame_walk.h"
#include "sonarlog/log_verdict.h"
#include "sonarlog/position.h"
#include "sonarlog/run_options.h"
#include "web/refusal_reason.h"

namespace {

using namespace logtrim;

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_stream = std::unique_ptr<std::FILE, file_closer>;

// What the page warns of before it saves a copy.
enum copy_warning { NO_WARNING = 0, NO_FRAME = 1, EVERY_FRAME = 2 };

cut_size plan;
int plan_warning = NO_WARNING;
// About 1.5 MiB: static, so that the module's memory is fixed up front.
log_profile profile;

struct {
  int verdict = 0;
  std::string message;
} opened;

struct {
  std::string name;
  profile_span span;
  bool to_end = false;
  cut_estimate estimate;
} selection;

std::string reason;

// Starts a run: default options, no copy yet, and a clean standard output.
void start_run() {
  run_options = {};
  web_copy_name.clear();
  std::clearerr(stdout);
}

// Ends a run as main does: what could not be printed fails it.
int end_run(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
  return status;
}

// Parses the tool's arguments into run_options. Returns -1 when they ask
// for a copy of the log at `log_path`; otherwise the exit status, after the
// tool's message (or none, for a summary run).
int parse_copy_args(int argc, char** argv, const char** log_path) {
  start_run();
  int status = parse_args(argc, argv, log_path);
  if (status >= 0) return end_run(status);
  // A run with the log alone writes no copy.
  if (run_options.info_only) return end_run(0);
  return -1;
}

// Opens the log as the tool does, its reads going straight to the walk's
// buffer; prints the tool's message when it cannot.
file_stream open_log(const char* log_path) {
  file_stream log(open_log_file(log_path));
  if (!log) {
    std::printf("Can't open file %s\n", log_path);
    return log;
  }
  std::setvbuf(log.get(), nullptr, _IONBF, 0);
  return log;
}

int warning_of(bool no_frame, bool every_frame) {
  return no_frame ? NO_FRAME : every_frame ? EVERY_FRAME : NO_WARNING;
}

const profile_bucket* bucket_at(int channel, int bucket) {
  if (channel < 0 || channel >= static_cast<int>(CHANNEL_COUNT)) return nullptr;
  const channel_profile& c = profile.channels[channel];
  if (bucket < 0 || bucket >= c.bucket_count) return nullptr;
  return &c.buckets[bucket];
}

// Empties the profile in place: a fresh one would be built on the stack.
void forget_profile() {
  for (channel_profile& c : profile.channels) {
    c.frames = 0;
    c.bucket_width = 1;
    c.bucket_count = 0;
    c.has_depth = false;
  }
}

int total_buckets() {
  int total = 0;
  for (const channel_profile& c : profile.channels) total += c.bucket_count;
  return total;
}

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

}  // namespace

extern "C" {

int page_main(int argc, char** argv) {
  start_run();
  prepare_standard_output();
  const char* log_path = nullptr;
  int status = parse_args(argc, argv, &log_path);
  if (status < 0) status = process_log(log_path) ? 0 : 1;
  return end_run(status);
}

const char* page_copy_name() { return web_copy_name.c_str(); }

int page_open(const char* log_name, int max_buckets) {
  start_run();
  forget_profile();
  opened = {};
  file_stream log = open_log(log_name);
  if (!log) return end_run(1);
  // The verdict reads the file header and the first frame header; the walk
  // then starts over after the file header, as the tool's does.
  unsigned char start[VERDICT_BYTES];
  std::size_t got = std::fread(start, 1, sizeof start, log.get());
  if (std::ferror(log.get()) || fseeko(log.get(), FILE_HEADER_SIZE, SEEK_SET) != 0) {
    print_read_error();
    return end_run(1);
  }
  opened.verdict = static_cast<int>(judge_log_start(start, got));
  opened.message = verdict_message(start, got);
  int status = summarise_and_profile_log(log.get(), max_buckets, profile) ? 0 : 1;
  if (status != 0) forget_profile();
  return end_run(status);
}

int page_verdict() { return opened.verdict; }
const char* page_verdict_message() { return opened.message.c_str(); }

int page_selection(int argc, char** argv) {
  selection = {};
  const char* log_path = nullptr;
  int status = parse_copy_args(argc, argv, &log_path);
  if (status >= 0) return status;
  selection.name = copy_name(log_path);
  selection.span = selected_span();
  selection.to_end = run_options.cut_by_time && run_options.time_to_end;
  selection.estimate = estimate_cut(profile);
  return end_run(0);
}

const char* page_selection_name() { return selection.name.c_str(); }
int page_selection_by_time() { return selection.span.by_time ? 1 : 0; }
double page_selection_from() { return selection.span.from; }
double page_selection_to() { return selection.span.to; }
int page_selection_to_end() { return selection.to_end ? 1 : 0; }
double page_estimate_frames() { return static_cast<double>(selection.estimate.size.frames); }
double page_estimate_bytes() { return static_cast<double>(selection.estimate.size.bytes); }
int page_estimate_warning() {
  return warning_of(selection.estimate.keeps_no_frame, selection.estimate.keeps_every_frame);
}

const char* page_cut_reason(const char* value) {
  reason = cut_refusal_reason(value);
  return reason.c_str();
}

const char* page_time_reason(const char* value) {
  reason = time_refusal_reason(value);
  return reason.c_str();
}

int page_plan(int argc, char** argv) {
  plan = {};
  plan_warning = NO_WARNING;
  const char* log_path = nullptr;
  int status = parse_copy_args(argc, argv, &log_path);
  if (status >= 0) return status;
  file_stream log = open_log(log_path);
  if (!log) return end_run(1);
  struct stat st;
  if (!measure_cut(log.get(), plan) || fstat(fileno(log.get()), &st) != 0) {
    plan = {};
    return end_run(1);
  }
  // A copy as long as the log holds every byte of it in frames.
  plan_warning = warning_of(plan.frames == 0,
                            plan.bytes == static_cast<std::uint64_t>(st.st_size));
  return end_run(0);
}

double page_plan_frames() { return static_cast<double>(plan.frames); }
double page_plan_bytes() { return static_cast<double>(plan.bytes); }
int page_plan_warning() { return plan_warning; }

int page_save(int argc, char** argv) {
  const char* log_path = nullptr;
  int status = parse_copy_args(argc, argv, &log_path);
  if (status >= 0) return status;
  file_stream log = open_log(log_path);
  if (!log) return end_run(1);
  return end_run(write_trimmed_copy(log.get(), log_path) ? 0 : 1);
}

int page_zoom(int argc, char** argv, int max_buckets) {
  forget_profile();
  const char* log_path = nullptr;
  if (parse_copy_args(argc, argv, &log_path) >= 0) return -1;
  file_stream log = open_log(log_path);
  int done = log && profile_log_span(log.get(), max_buckets, selected_span(), profile);
  if (!done) forget_profile();
  end_run(done ? 0 : 1);
  return done ? total_buckets() : -1;
}

const char* page_channel_name(int channel) {
  return channel_name(static_cast<std::uint16_t>(std::clamp(channel, 0, 0xFFFF)));
}

// Asks the deletion rule itself which letter covers the channel, so that
// the page holds no copy of the groups.
int page_channel_group(int channel) {
  const run_options_record saved = run_options;
  std::uint16_t number = static_cast<std::uint16_t>(std::clamp(channel, 0, 0xFFFF));
  int letter = 0;
  for (char candidate : {'P', 'D', 'S'}) {
    run_options = {.delete_traditional = candidate == 'P',
                   .delete_downscan = candidate == 'D',
                   .delete_sidescan = candidate == 'S'};
    if (is_channel_deleted(number)) letter = candidate;
  }
  run_options = saved;
  return letter;
}

int page_profile(const char* log_name, int max_buckets) {
  start_run();
  forget_profile();
  file_stream log = open_log(log_name);
  if (!log || !profile_log(log.get(), max_buckets, profile)) {
    forget_profile();
    end_run(1);
    return -1;
  }
  end_run(0);
  return total_buckets();
}

int page_profile_bucket_count(int channel) {
  if (channel < 0 || channel >= static_cast<int>(CHANNEL_COUNT)) return 0;
  return profile.channels[channel].bucket_count;
}

int page_profile_has_depth(int channel) {
  if (channel < 0 || channel >= static_cast<int>(CHANNEL_COUNT)) return 0;
  return profile.channels[channel].has_depth ? 1 : 0;
}

double page_profile_frames(int channel) {
  if (channel < 0 || channel >= static_cast<int>(CHANNEL_COUNT)) return 0;
  return static_cast<double>(profile.channels[channel].frames);
}

double page_profile_bucket_width(int channel) {
  if (channel < 0 || channel >= static_cast<int>(CHANNEL_COUNT)) return 0;
  return static_cast<double>(profile.channels[channel].bucket_width);
}

double page_profile_first_frame(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b ? b->first_frame_index : NO_VALUE;
}

double page_profile_last_frame(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b ? b->last_frame_index : NO_VALUE;
}

double page_profile_first_time(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b ? b->first_time_ms : NO_VALUE;
}

double page_profile_last_time(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b ? b->last_time_ms : NO_VALUE;
}

int page_profile_has_position(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b && b->has_position ? 1 : 0;
}

double page_profile_x(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b ? b->x : NO_VALUE;
}

double page_profile_y(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b ? b->y : NO_VALUE;
}

double page_profile_min_depth(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b ? b->min_depth : NO_VALUE;
}

double page_profile_max_depth(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b ? b->max_depth : NO_VALUE;
}

double page_profile_min_speed(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b ? b->min_speed : NO_VALUE;
}

double page_profile_max_speed(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b ? b->max_speed : NO_VALUE;
}

double page_profile_missing_depth(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b ? b->missing_depth : NO_VALUE;
}

double page_profile_bucket_frames(int channel, int bucket) {
  const profile_bucket* b = bucket_at(channel, bucket);
  return b ? b->frames : NO_VALUE;
}

double page_longitude(double x) { return mercator_longitude(x); }
double page_latitude(double y) { return mercator_latitude(y); }

}  // extern "C"
