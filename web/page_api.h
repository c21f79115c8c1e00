// What the page's worker calls in the WebAssembly module. The worker mounts
// the chosen file at /log and makes /log the working folder, so that the
// log is named by its bare file name, as on the command line. Everything
// the library prints reaches the page through the module's `print`, one
// line at a time without its newline: the tool's own output, which the page
// shows as it stands. What the page acts on comes as data: after each call,
// page_answer() holds its answer as JSON.
//
// The copy goes to the device /dev/logtrim-copy, which the worker creates
// before a run; its write function receives the copy's bytes in order, in
// parts.
//
// Calls that take `argc` and `argv` take the tool's arguments (argv[0] is
// "logtrim") and start from the default options every time.
//
// Every function marked PAGE_EXPORT is one the page calls: the build's list
// of the module's exports is made from these lines, and the worker's table
// of them from those exports.
#pragma once

#define PAGE_EXPORT

extern "C" {

/// The tool's whole run, as `logtrim` with these arguments does it.
/// Returns the exit status.
PAGE_EXPORT int page_main(int argc, char** argv);

/// The answer to the last call, as JSON. Every answer has "outcome" (the
/// run_outcome's name: "done", "usage", "wrong_cut", "cannot_open",
/// "read_error", "write_error", ...) and "message" (the line the tool
/// printed for it, "" for done), and, as each call says, more.
PAGE_EXPORT const char* page_answer();

/// Opening a log: prints what `logtrim LOG` prints, and in the same walk
/// keeps the log's profile (at most `max_buckets` buckets per channel) and
/// judges its first bytes. Returns the tool's exit status. The answer:
///   "verdict": {"kind", "message", "offers_copy"}: the log_verdict's name
///       ("sonar_log", "oldest_format", ...), the sentence for the user (""
///       for a log), and whether a copy of it is offered (not of a log of
///       the oldest format, whose frames the tool does not read);
///   "summary": per channel the tool reports, in its order, the numbers it
///       prints: {"channel", "name", "sounds", "dropped", "min_depth_m",
///       "max_depth_m", "zero_depth_count", "min_speed", "max_speed"}, and
///       from the profile "frames", "first_ms" and "last_ms" (null for a
///       channel above 5);
///   "profile": the profile's layout (below);
///   "facts": {"newer", "origin_known", "origin", "clock_known", "clock"}:
///       what the walk learned of the log that a cut of it needs (page_know);
///   "damage": {"count", "bytes", "at_start", "places": [{"position",
///       "bytes", "at_ms"}]}: the bytes the walk skipped because they hold
///       no frame, in how many places, whether the first is at the log's
///       start, and the first places (at most 256): where each lies in the
///       file and, as the time of the last frame before it, on the time
///       axis. A log damaged at its start is judged a sonar log;
///   "trusted_frames": whether the library trusts some frame of the file
///       enough to offer a copy (a whole frame of a format it reads, or a
///       chain found after a damaged start); "untrusted": the sentence for
///       the user when it trusts none ("" otherwise).
/// The profile stays until the next page_open or page_zoom.
PAGE_EXPORT int page_open(const char* log_name, int max_buckets);

/// The profile's layout, in the answers of page_open and page_zoom:
///   "fields": the names of the columns of each channel, in order;
///   "channels": per channel 0 to 5 that has frames, {"channel", "name",
///       "letter" (of its group, "" for none), "frames", "has_depth",
///       "bucket_width", "buckets" (the length of each column),
///       "picture": {"rows", "upper_m", "lower_m", "side_scan", "boat_m",
///       "depth_at"}: the rows of its picture span upper_m to lower_m,
///       downwards (side-scan: from the far end to port, negative, to the
///       far end to starboard, the boat's path at boat_m; null for a
///       channel looking down), and the recorded depth lies on it at each
///       of depth_at times the depth; or null, with "picture_note" saying
///       why the channel has none ("" when it has one)};
///   "extent": the box around the recorded positions, {"west", "east",
///       "south", "north"} in Mercator metres and the same with "_degrees",
///       or null when no bucket has a position;
///   "end_ms": the time of the log's last frame since its start.
/// Column `field` of channel `channel`: one double per bucket, in the
/// order of the file; valid until the next call.
PAGE_EXPORT const double* page_profile_column(int channel, int field);

/// The picture of channel `channel`: for each bucket, in the order of the
/// columns, its "rows" cells on the rows of the layout's span, one byte
/// each, the mean echo there (0 none to 255 strongest); the columns
/// "echo_first_row" and "echo_last_row" give the rows each bucket
/// reaches. Valid until the next call.
PAGE_EXPORT const unsigned char* page_picture(int channel);

/// The copy that these arguments ask for, without reading the log. Returns
/// the tool's exit status for them (0 with nothing printed when they ask
/// for a copy, or for a summary run, which writes none). The answer:
///   "reason": {"code", "message"}: why the value of an option is refused;
///   "name": the copy's name, "" when there is none; and with a name:
///   "by_time", "from", "to", "to_end": the selection's bounds;
///   "estimate": {"frames", "bytes", "warning"} from the profile that
///       page_open kept, "warning" as page_plan's;
///   "picks": per profiled channel {"channel", "from_ms", "to_ms"
///       (null: to the end), "buckets": [[first, last], ...]}: where the
///       kept frames of the range or span lie on the time axis, and the
///       runs of buckets that hold some, whatever the letters; from_ms is
///       null when none does.
PAGE_EXPORT int page_selection(int argc, char** argv);

/// The frame indices of `channel` at two moments of the profile that
/// page_open kept, as a range that a drag from `from_ms` to `to_ms` picks:
/// answer {"start", "end"}, end above start. Returns 0, or 1 when the
/// channel has no frames.
PAGE_EXPORT int page_frames_at(int channel, double from_ms, double to_ms);

/// Walks the log as the copy does, writing nothing. Returns the tool's exit
/// status (after its message, as page_selection). The answer: "frames",
/// "bytes" (file header included), and "warning": {"code", "message"},
/// code "none", "keeps_no_frame" or "keeps_every_frame".
PAGE_EXPORT int page_plan(int argc, char** argv);

/// The copy run alone, as `logtrim` with these arguments writes the copy
/// after its summary: the same bytes under the same name, and the same
/// messages after the summary. Returns the exit status. The answer:
/// "name", the copy's name ("" when none was created).
PAGE_EXPORT int page_save(int argc, char** argv);

/// The profile of the frames that the range (-c) or the span of time (-t)
/// of these arguments selects, whatever the letters, at the detail of at
/// most `max_buckets` buckets for the stretch alone. Returns the tool's
/// exit status. The answer: "profile" (the layout above) and "view":
/// {"from_ms", "to_ms"}, the stretch of the time axis to show,
/// and the selection's "by_time", "from", "to", "to_end".
PAGE_EXPORT int page_zoom(int argc, char** argv, int max_buckets);

/// Hands this module what page_open's walk learned of the log ("facts":
/// where its time counts from, the newer format's clock), for the
/// page_plan, page_save and page_zoom calls that follow on that log: a cut
/// of a newer-format log needs them before it starts, and would otherwise
/// read the log once more. Without it (origin_known 0) those calls learn
/// what they need themselves.
PAGE_EXPORT int page_know(int origin_known, double origin, int clock_known, double clock);

/// Walks a log made in memory, as the open walks a log, printing its
/// summary, and forgets it. A
/// browser runs a call of WebAssembly in the code it compiles first, at a
/// fraction of full speed, until the call returns; a function it has seen
/// busy is compiled again, at full speed, for its next call. The open's
/// walk is one long call: run once before, it runs at full speed. Answer
/// {"warmed"}; returns 0.
PAGE_EXPORT int page_warm_up();

/// The channel groups: answer "groups": {"P": [names], "D": [...],
/// "S": [...]}, each letter with the names of the channels it drops.
PAGE_EXPORT int page_groups();

}  // extern "C"
