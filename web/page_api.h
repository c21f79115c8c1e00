// What the page's worker calls in the WebAssembly module. The worker mounts
// the chosen file at /log and makes /log the working folder, so that the
// log is named by its bare file name, as on the command line. Everything
// the library prints reaches the page through the module's `print`, one
// line at a time without its newline.
//
// The copy goes to the device /dev/logtrim-copy, which the worker creates
// before a run; its write function receives the copy's bytes in order, in
// parts.
//
// Calls that take `argc` and `argv` take the tool's arguments (argv[0] is
// "logtrim") and start from the default options every time.
#pragma once

extern "C" {

/// The tool's whole run, as `logtrim` with these arguments does it.
/// Returns the exit status.
int page_main(int argc, char** argv);

/// The tool's output name of the copy the last page_main or page_save
/// created, or "" when it created none.
const char* page_copy_name();

/// Opening a log: prints what `logtrim LOG` prints, and in the same walk
/// keeps the log's profile (as page_profile does) and judges its first
/// bytes. Returns the tool's exit status: 0, or 1 after printing "Can't
/// open file NAME" or "Read error!".
int page_open(const char* log_name, int max_buckets);

/// The verdict on the log that page_open opened last: a log_verdict as a
/// number (0 for a sonar log, 3 for the newer format), and the sentence
/// that tells the user, "" for a sonar log.
int page_verdict();
const char* page_verdict_message();

/// The copy that these arguments ask for, without reading the log: 0 when
/// the tool would write one, else the tool's exit status after printing
/// its message (the usage line with 0 when no log is named; 0 with nothing
/// printed for a summary run, which writes no copy). Then:
int page_selection(int argc, char** argv);
/// the copy's name, "" when there is none;
const char* page_selection_name();
/// 1 for a span of time (-t), 0 for a range of frame indices (-c);
int page_selection_by_time();
/// its inclusive bounds: milliseconds since the log's first frame, or
/// frame indices; and 1 when -t has no TO (to the end of the log);
double page_selection_from();
double page_selection_to();
int page_selection_to_end();
/// what the copy will hold, estimated from the profile that page_open
/// kept, and the warning that goes with it (as page_plan_warning).
double page_estimate_frames();
double page_estimate_bytes();
int page_estimate_warning();

/// Why the tool refuses the -c value "START:END" or the -t value
/// "FROM-TO", in plain words: "" when it accepts it.
const char* page_cut_reason(const char* value);
const char* page_time_reason(const char* value);

/// Takes the same arguments as page_main. When the arguments are refused or
/// the log cannot be read, prints the tool's message and returns the tool's
/// exit status (1). The usage line (no log named) is printed with status 0,
/// as the tool does, and returns 0 with nothing planned. Otherwise walks
/// the log as the copy does, writing nothing, and returns 0; then
/// page_plan_frames and page_plan_bytes give the frames and the bytes (file
/// header included) that the copy will have.
int page_plan(int argc, char** argv);
double page_plan_frames();
double page_plan_bytes();
/// What the page warns of before saving such a copy: 0 nothing, 1 the copy
/// holds no frame (the file header alone), 2 it holds every frame of the
/// log.
int page_plan_warning();

/// The copy run alone, as `logtrim` with these arguments writes the copy
/// after its summary: the same bytes under the same name, and the same
/// messages after the summary. Returns the exit status.
int page_save(int argc, char** argv);

/// The profile of the frames that the range (-c) or the span of time (-t)
/// of these arguments selects, whatever the letters, at the detail of at
/// most `max_buckets` buckets for the stretch alone. Returns the number of
/// buckets of all channels together, or -1 after printing the tool's
/// message. The profile stays until the next call, as page_profile's.
int page_zoom(int argc, char** argv, int max_buckets);

/// The channel's display name, as the summary prints it ("Invalid" above 5).
const char* page_channel_name(int channel);
/// The letter that drops the channel from a copy: 'P', 'D' or 'S', or 0
/// when no letter covers it (channels above 5).
int page_channel_group(int channel);

/// Walks the log `log_name` once and keeps its depth profile: per channel 0
/// to 5, at most `max_buckets` buckets of consecutive frames (1 to 4096;
/// values outside are taken as the nearest). Returns the number of buckets
/// of all channels together, or -1 after printing the tool's message
/// ("Can't open file NAME" or "Read error!").
///
/// The profile stays until the next call. For each channel 0 to 5:
int page_profile(const char* log_name, int max_buckets);

/// Buckets of the channel, 0 when it has no frame.
int page_profile_bucket_count(int channel);
/// 1 when some frame of the channel has a real depth (finite and above
/// zero): a channel without one has no depth to draw.
int page_profile_has_depth(int channel);
/// Frames of the channel in the profile, and frames per bucket (the last
/// bucket may hold fewer).
double page_profile_frames(int channel);
double page_profile_bucket_width(int channel);

/// Of bucket `bucket` (0 to bucket_count - 1) of `channel`, in the order of
/// the file:
/// the frame_index of its first and of its last frame;
double page_profile_first_frame(int channel, int bucket);
double page_profile_last_frame(int channel, int bucket);
/// the time of its first and of its last frame, in milliseconds since the
/// log's first frame (the time at offset 140 less the log's first, modulo
/// 2^32, as -t counts it);
double page_profile_first_time(int channel, int bucket);
double page_profile_last_time(int channel, int bucket);
/// 1 when one of its frames records a position (x or y not 0), and then
/// the x and y of the first such frame, Mercator metres as recorded;
int page_profile_has_position(int channel, int bucket);
double page_profile_x(int channel, int bucket);
double page_profile_y(int channel, int bucket);
/// the range of its real depths in metres, NaN when it has none;
double page_profile_min_depth(int channel, int bucket);
double page_profile_max_depth(int channel, int bucket);
/// the range of its finite speeds as recorded (no unit), NaN when none;
double page_profile_min_speed(int channel, int bucket);
double page_profile_max_speed(int channel, int bucket);
/// how many of its frames have no real depth (0, negative, NaN, infinite),
/// and how many frames it holds.
double page_profile_missing_depth(int channel, int bucket);
double page_profile_bucket_frames(int channel, int bucket);

/// The longitude and latitude, in degrees, of a recorded Mercator x and y.
double page_longitude(double x);
double page_latitude(double y);

}  // extern "C"
