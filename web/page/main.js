// Wires the page together: opening a log, showing its summary and charts,
// asking the library what a copy will hold and saving it. Every rule about
// ranges, letters, names, bytes and files is the library's; this file only
// asks, shows and keeps the page's state current.
"use strict";

// How long typing may pause before the exact plan reads the log again.
const PLAN_DELAY_MS = 300;

const page = {
  file: null,          // the log that is open
  log: null,           // what opening it gave: {text, profile, verdict: {kind, message}, summary}
  view: null,          // what the charts show: {profile, bounds, note} (bounds null: the whole
                       // log, else {from, to} in ms since the log's start)
  key: "",             // the copy's arguments that `selection` and `plan` answer
  selection: null,     // the library's answer on them, without reading the log:
                       // {name, by_time, from, to, to_end, estimate, picks, ...}
  plan: null,          // the exact plan for them: {frames, bytes, warning}
  plan_timer: 0,
  saving: false,
  jobs: new Map(),     // lane -> what it does, for the status bar
  suspendable: false,  // the library can be suspended: the copy streams to a file
};

const $ = (id) => document.getElementById(id);

// --- Status bar: progress, Cancel and the last result ----------------------------

// Starts showing the job on `lane`; returns the token that ends it, so
// that a job stopped and replaced on the same lane cannot end its
// successor's.
function job_started(lane, label) {
  const token = {};
  page.jobs.set(lane, { label, token });
  document.body.dataset.jobs = String(page.jobs.size);
  $("progress-label").textContent = label;
  $("progress").value = 0;
  $("progress-text").textContent = "";
  $("busy").hidden = false;
  return token;
}

function job_ended(lane, token) {
  const job = page.jobs.get(lane);
  if (!job || job.token !== token) return;
  page.jobs.delete(lane);
  document.body.dataset.jobs = String(page.jobs.size);
  if (page.jobs.size === 0) {
    $("busy").hidden = true;
  } else {
    $("progress-label").textContent = [...page.jobs.values()].pop().label;
  }
}

// Stops the job on `lane` at once; an idle lane keeps its worker.
function stop_job(lane) {
  const job = page.jobs.get(lane);
  if (!job) return;
  stop_lane(lane);
  job_ended(lane, job.token);
}

// Progress of the job on `lane`; the bar follows the latest job started.
function progress_of(lane) {
  return (message) => {
    if (message.type !== "progress" || !(message.total > 0)) return;
    if ([...page.jobs.keys()].pop() !== lane) return;
    $("progress").max = message.total;
    $("progress").value = Math.min(message.done, message.total);
    $("progress-text").textContent =
        format_bytes(message.done) + " of " + format_bytes(message.total);
  };
}

function set_status(text, is_error) {
  $("status").textContent = text;
  $("status").classList.toggle("error", Boolean(is_error));
}

function worker_failed(answer) {
  set_status("The page's worker failed: " + answer.error, true);
}

// Cancel stops every job that runs and starts none.
function cancel_jobs() {
  for (const lane of [...page.jobs.keys()]) stop_job(lane);
}

// --- The tool's arguments ------------------------------------------------------------

function dropped_letters() {
  return ["drop-p", "drop-d", "drop-s"]
      .filter((id) => $(id).checked).map((id) => $(id).value).join("");
}

// The copy keeps a span of time (-t FROM-TO), or a range of frame indices
// (-c START:END), which each channel counts on its own.
function by_index() {
  return $("by-index").checked;
}

function range_value() {
  return by_index() ? $("cut-start").value + ":" + $("cut-end").value
                    : $("time-from").value + "-" + $("time-to").value;
}

// The command line of the copy run, as a user would type it.
function copy_args() {
  const args = ["logtrim", by_index() ? "-c" : "-t", range_value()];
  const letters = dropped_letters();
  if (letters) args.push("-d", letters);
  args.push(page.file.name);
  return args;
}

// --- Opening a log ---------------------------------------------------------------------

function forget_log() {
  cancel_jobs();
  clearTimeout(page.plan_timer);
  Object.assign(page, { file: null, log: null, view: null, key: "", selection: null, plan: null,
                        saving: false });
  for (const id of ["summary-section", "chart-section", "cut-section", "run-text", "verdict",
                    "damage", "no-copy", "confirm", "warning"]) {
    $(id).hidden = true;
  }
  $("plan").textContent = "";
  document.body.dataset.opened = "";
  document.body.dataset.saved = "";
}

async function open_log(file) {
  forget_log();
  page.file = file;
  $("log-name").textContent = file.name;
  set_status("Reading " + file.name + " (" + format_bytes(file.size) + ")...", false);
  const job = job_started("log", "Reading the log");
  const answer = await lane_request("log", { type: "open", file }, progress_of("log"));
  job_ended("log", job);
  if (page.file !== file) return;
  if (answer.type === "cancelled") {
    forget_log();
    set_status("Cancelled: no log is open.", false);
    return;
  }
  if (answer.type !== "done") {
    worker_failed(answer);
    document.body.dataset.opened = "error";
    return;
  }
  show_summary(answer.text, answer.status, answer.answer.summary || []);
  if (answer.status !== 0) {
    set_status("logtrim could not read " + file.name + ": " + answer.answer.message, true);
    document.body.dataset.opened = "error";
    return;
  }
  const verdict = answer.answer.verdict;
  page.log = { profile: answer.profile, verdict, summary: answer.answer.summary,
               damage: answer.answer.damage, facts: answer.answer.facts };
  show_verdict(verdict);
  show_damage(page.log.damage);
  page.view = { profile: answer.profile, bounds: null, note: "" };
  show_track($("track-panel"), answer.profile);
  show_view();
  // Nothing is offered to save where the library trusts no frame of the
  // file, nor of a log of the oldest format; it says why.
  const copies = answer.answer.trusted_frames && verdict.offers_copy;
  $("no-copy").textContent = answer.answer.untrusted;
  $("no-copy").hidden = !answer.answer.untrusted;
  $("cut-section").hidden = !copies;
  pick_whole_log();
  set_status("Opened " + file.name + ": " + format_bytes(file.size) + ".", false);
  document.body.dataset.opened = "yes";
  if (copies) selection_changed();
}

// A log opens with all of it picked, whatever was picked in the last one.
function pick_whole_log() {
  for (const [id, value] of [["time-from", "0:00:00"], ["time-to", ""], ["cut-start", "0"],
                             ["cut-end", "-1"]]) {
    $(id).value = value;
  }
}

function show_summary(text, status, rows) {
  $("summary-text").textContent = text;
  $("summary-text").classList.toggle("error", status !== 0);
  fill_summary_table($("summary-table").tBodies[0], rows);
  $("summary-section").hidden = false;
  document.body.dataset.summary = "shown";
}

// What the library says of a file that does not look like a sonar log,
// at the top of the page; the tool's output still shows below it.
function show_verdict(verdict) {
  $("verdict").textContent = verdict.message;
  $("verdict").hidden = verdict.kind === "sonar_log";
  document.body.dataset.verdict = verdict.kind;
}

// What the walk skipped in a damaged log, at the top of the page: how much,
// in how many places and when the first lies; the charts mark each place.
function show_damage(damage) {
  const notice = $("damage");
  notice.hidden = damage.count === 0;
  document.body.dataset.damage = String(damage.count);
  if (damage.count === 0) return;
  const first = damage.places[0];
  const where = damage.at_start ? "the first is at the very start of the log"
                                : "the first lies at " + format_clock(first.at_ms, true) + " into the log";
  notice.textContent = "This log is damaged: " + format_count(damage.bytes) + " bytes that hold no frame " +
      "were skipped, in " + format_count(damage.count) + (damage.count === 1 ? " place" : " places") +
      "; " + where + ". Everything else is shown, and a copy saved from here is a repaired log " +
      "with every whole frame found.";
}

// --- The charts and the track -------------------------------------------------------

// Round steps of the time axis, in ms.
const TIME_STEPS = [100, 200, 500, 1000, 2000, 5000, 10000, 15000, 30000, 60000, 120000, 300000,
                    600000, 900000, 1800000, 3600000, 7200000, 10800000, 21600000];

function show_view() {
  const channels = page.view.profile.channels;
  $("chart-section").hidden = false;
  $("zoom-out").disabled = page.view.bounds === null;
  $("view-note").textContent = page.view.note;
  if (channels.length === 0) {
    $("charts").textContent = "No channel of this log has frames to draw.";
    Object.assign(chart_state, { charts: [], charts_without_picture: [], strip: null });
    return;
  }
  show_charts($("charts"), channels, time_axis(page.view.profile, page.view.bounds),
              (b, i) => [b.first_time[i], b.end_time[i]], picked_on_chart, set_track_moment);
  set_dropped_letters(dropped_letters());
  set_damage_marks(page.log.damage.places.map((place) => place.at_ms));
  draw_pick();
}

// One time axis for all channels, since the log's first frame: over the
// whole log, or over the zoomed stretch.
function time_axis(profile, bounds) {
  const min = bounds ? bounds.from : 0;
  let max = bounds ? bounds.to : profile.end_ms;
  if (!(max > min)) max = min + 1000;
  return { min, max, title: "Time since the log's start", steps: TIME_STEPS,
           tick_label: (ms) => format_clock(ms, true) };
}

// A drag picks a span of time, in whole seconds; by frame index, the
// frames of the dragged chart's channel at its two ends, as the library
// finds them.
async function picked_on_chart(from, to, chart) {
  if (by_index()) {
    // Frame indices are each channel's own: the strip under the pictures
    // has none.
    if (chart.channel === null) return;
    const file = page.file;
    const answer = await lane_request("log", { type: "frames_at", channel: chart.channel, from, to });
    if (page.file !== file || answer.type !== "done" || answer.status !== 0) return;
    $("cut-start").value = String(answer.answer.start);
    $("cut-end").value = String(answer.answer.end);
  } else {
    const first = Math.round(from / 1000);
    const last = Math.max(first + 1, Math.round(to / 1000));
    $("time-from").value = format_clock(first * 1000);
    $("time-to").value = format_clock(last * 1000);
  }
  selection_changed();
}

// Where the library says the selection lies on a channel: its stretch of
// the time axis, or null, and whether a bucket of the whole log's profile
// holds some of its frames.
function pick_of_channel(s, channel) {
  return s.picks.find((p) => p.channel === channel) || null;
}

function draw_pick() {
  const s = page.selection;
  const shown = Boolean(s && s.name);
  set_chart_pick(shown ? (chart) => {
    const pick = pick_of_channel(s, chart.channel);
    if (!pick || pick.from_ms === null) return null;
    return { from: pick.from_ms, to: pick.to_ms === null ? Infinity : pick.to_ms };
  } : null);
  set_track_pick(shown ? (channel, i) => {
    const pick = pick_of_channel(s, channel);
    return Boolean(pick) && pick.buckets.some(([first, last]) => i >= first && i <= last);
  } : null);
}

async function zoom_to_pick() {
  const s = page.selection;
  if (!s || !s.name) return;
  const file = page.file;
  const key = page.key;
  const job = job_started("zoom", "Reading the picked part");
  const answer = await lane_request("zoom", { type: "zoom", file, args: copy_args(), facts: page.log.facts },
                                    progress_of("zoom"));
  job_ended("zoom", job);
  if (page.file !== file) return;
  if (answer.type === "cancelled") return set_status("Zoom cancelled.", false);
  if (answer.type !== "done") return worker_failed(answer);
  if (answer.status !== 0) return set_status(answer.answer.message, true);
  if (page.key !== key) return;
  // The library gives the stretch of the time axis that the pick covers.
  const view = answer.answer.view;
  const bounds = { from: view.from_ms, to: view.to_ms };
  const shown = format_clock(bounds.from, true) + " to " + format_clock(bounds.to, true);
  const note = view.by_time ? "Showing " + shown + " alone."
      : "Showing frames " + format_count(view.from) + " to " +
        (view.to_end ? "the end" : format_count(view.to)) + " of each channel alone, from " + shown + ".";
  page.view = { profile: answer.profile, bounds, note };
  show_view();
  set_status("Zoomed to the pick.", false);
}

function show_whole_log() {
  page.view = { profile: page.log.profile, bounds: null, note: "" };
  show_view();
}

// The switch between a span of time and a range of frame indices.
function mode_changed() {
  $("time-fields").hidden = by_index();
  $("index-fields").hidden = !by_index();
  selection_changed();
}

// --- The plan: what the copy will hold --------------------------------------------

function set_plan(state, text, is_error) {
  const plan = $("plan");
  plan.dataset.state = state;
  plan.textContent = text;
  plan.classList.toggle("error", Boolean(is_error));
  plan.classList.toggle("pending", state === "pending" || state === "estimate");
}

function size_text(frames, bytes) {
  return format_count(frames) + " frames, " + format_bytes(bytes) + " (" +
      format_count(bytes) + " bytes)";
}

// The library's warning before a copy: {code, message}, or none.
function show_warning(warning) {
  const message = warning ? warning.message : "";
  $("warning").textContent = message;
  $("warning").hidden = !message;
}

// The range or the letters changed: the plan on screen is stale at once.
// The library answers at once with the copy's name and an estimate from
// the profile; the exact figure follows from a walk of the log, which a
// later change cancels rather than queues.
async function selection_changed(event) {
  if (!page.log) return;
  // Typing waits for a pause before the log is read again; a tick or a
  // drag does not.
  const delay = event && event.type === "input" ? PLAN_DELAY_MS : 0;
  const args = copy_args();
  const key = JSON.stringify(args);
  page.key = key;
  page.selection = null;
  page.plan = null;
  clearTimeout(page.plan_timer);
  stop_job("plan");
  $("confirm").hidden = true;
  show_warning(null);
  set_plan("pending", "Working out what the copy will hold...");
  set_dropped_letters(dropped_letters());
  update_save_button();
  const answer = await lane_request("log", { type: "selection", args });
  if (page.key !== key) return;
  if (answer.type !== "done") return worker_failed(answer);
  const s = answer.answer;
  page.selection = s;
  draw_pick();
  $("zoom-in").disabled = !s.name;
  if (!s.name) {
    set_plan("refused", s.message + (s.reason ? ": " + s.reason.message + "." : ""), true);
  } else {
    set_plan("estimate", "About " + size_text(s.estimate.frames, s.estimate.bytes) +
             ", estimated from the charts; the exact figure follows.");
    show_warning(s.estimate.warning);
    page.plan_timer = setTimeout(run_exact_plan, delay);
  }
  update_save_button();
}

async function run_exact_plan() {
  const key = page.key;
  const file = page.file;
  const started = performance.now();
  const job = job_started("plan", "Working out the copy's exact size");
  const answer = await lane_request("plan", { type: "plan", file, args: JSON.parse(key),
                                              facts: page.log.facts },
                                    progress_of("plan"));
  job_ended("plan", job);
  if (page.key !== key || page.file !== file) return;
  if (answer.type === "cancelled") {
    set_plan("cancelled", $("plan").textContent.replace(/; the exact figure follows\.$/, ".") +
             " The exact figure was not worked out: Cancel stopped it.");
    return;
  }
  if (answer.type !== "done") return worker_failed(answer);
  if (answer.status !== 0) {
    set_plan("refused", answer.answer.message, true);
    return;
  }
  // How long the exact figure took, for the benchmark.
  document.body.dataset.plan_ms = String(performance.now() - started);
  const plan = answer.answer;
  page.plan = plan;
  set_plan("ready", "The copy will have " + size_text(plan.frames, plan.bytes) + ".");
  $("plan").dataset.frames = String(plan.frames);
  $("plan").dataset.bytes = String(plan.bytes);
  show_warning(plan.warning);
}

// --- Saving the copy -------------------------------------------------------------------

function update_save_button() {
  const s = page.selection;
  $("save-button").disabled = page.saving || !s || !s.name;
}

// Why the user might not want this copy, in the library's words and the
// plan's: asked before anything is written.
function save_doubts() {
  const doubts = [];
  if (page.log.verdict.kind !== "sonar_log") doubts.push(page.log.verdict.message);
  const warning = page.plan ? page.plan.warning : page.selection.estimate.warning;
  if (warning.message) doubts.push(warning.message);
  return doubts;
}

function on_save_pressed() {
  if (page.saving || !page.selection || !page.selection.name) return;
  const doubts = save_doubts();
  if (doubts.length > 0) {
    $("confirm-text").textContent = doubts.join(" ") + " Save it anyway?";
    $("confirm").hidden = false;
    $("confirm-save").focus();
    return;
  }
  save_copy();
}

// The copy goes straight to a file the user picks where the browser lets
// the page write one as the copy is made; elsewhere it downloads.
function can_stream() {
  return page.suspendable && typeof window.showSaveFilePicker === "function";
}

async function save_copy() {
  $("confirm").hidden = true;
  page.saving = true;
  update_save_button();
  const file = page.file;
  const key = page.key;
  const name = page.selection.name;
  document.body.dataset.saved = "";
  $("run-text").hidden = true;
  let handle = null;
  if (can_stream()) {
    try {
      handle = await window.showSaveFilePicker({
        suggestedName: name,
        types: [{ description: "Sonar log",
                  accept: { "application/octet-stream": [name.slice(name.lastIndexOf("."))] } }],
      });
    } catch (error) {
      page.saving = false;
      update_save_button();
      set_status(error.name === "AbortError" ? "Not saved: no file was chosen."
                                             : "Not saved: " + error.message, error.name !== "AbortError");
      document.body.dataset.saved = "not chosen";
      return;
    }
  }
  // The exact plan would only slow the copy down; it runs again after it.
  const plan_stopped = page.jobs.has("plan");
  stop_job("plan");
  set_status("Writing " + name + "...", false);
  // Copies made since the page loaded, for its test to count.
  document.body.dataset.saves = String(Number(document.body.dataset.saves || 0) + 1);
  const job = job_started("save", "Writing the copy");
  const answer = await lane_request("save", { type: "save", file, args: JSON.parse(key), handle,
                                              facts: page.log.facts },
                                    progress_of("save"));
  job_ended("save", job);
  page.saving = false;
  update_save_button();
  if (page.file !== file) return;
  if (plan_stopped && page.key === key) run_exact_plan();
  show_saved(answer, handle);
}

function show_saved(answer, handle) {
  const run = $("run-text");
  if (answer.type === "cancelled") {
    set_status("Not saved: Cancel stopped the copy" + (handle ? "; the file chosen was left as it was." : "."), false);
    document.body.dataset.saved = "cancelled";
    return;
  }
  if (answer.type !== "done") {
    worker_failed(answer);
    document.body.dataset.saved = "failed";
    return;
  }
  if (answer.not_writable) {
    set_status("Not saved: the browser cannot write the file chosen: " + answer.not_writable, true);
    document.body.dataset.saved = "refused";
    return;
  }
  // What `logtrim ARGS LOG` prints after its summary, which is on the page.
  run.textContent = answer.text;
  run.classList.toggle("error", answer.status !== 0);
  run.hidden = false;
  const saved = answer.answer;
  if (answer.status !== 0 || !saved.name) {
    let text = saved.message;
    if (answer.write_error) {
      text += " The copy was not saved whole: " +
          (answer.file_size === null ? "the file chosen could not be read back"
                                     : "the file chosen holds " + format_count(answer.file_size) + " bytes") +
          ". The browser said: " + answer.write_error;
    }
    set_status(text, true);
    document.body.dataset.saved = "refused";
    return;
  }
  // How long the library's run took in the worker, for the benchmark.
  document.body.dataset.run_ms = String(answer.run_ms);
  if (!answer.streamed) download(answer.blob, saved.name);
  set_status("Saved " + saved.name + " (" + format_bytes(answer.size) + ").", false);
  document.body.dataset.saved_to = answer.streamed ? "file" : "download";
  document.body.dataset.saved = saved.name;
}

function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has its own hold on the blob by now.
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// --- Channel group names -----------------------------------------------------------

async function show_group_names() {
  const answer = await lane_request("log", { type: "groups" });
  // A Cancel that came first ends this request too: ask the fresh worker.
  if (answer.type === "cancelled") return show_group_names();
  if (answer.type !== "done") return;
  page.suspendable = answer.suspendable;
  for (const span of document.querySelectorAll("#groups .names")) {
    const names = answer.groups[span.dataset.group];
    if (names) span.textContent = names.join(", ");
  }
}

// --- Events -------------------------------------------------------------------------------

$("file-input").addEventListener("change", (event) => {
  const file = event.target.files[0];
  // Forgotten at once, so that choosing the same file again opens it again.
  event.target.value = "";
  if (file) open_log(file);
});
$("cancel-button").addEventListener("click", () => {
  const stopped = [...page.jobs.keys()];
  cancel_jobs();
  if (stopped.length && !stopped.includes("log")) set_status("Cancelled.", false);
});
// Enter in a field works the exact plan out at once; only the Save button
// saves.
$("cut-form").addEventListener("submit", (event) => event.preventDefault());
$("cut-form").addEventListener("keydown", (event) => {
  if (event.key !== "Enter" || event.target.tagName !== "INPUT" || event.target.type === "checkbox") return;
  event.preventDefault();
  if (page.selection && page.selection.name && !page.plan && !page.jobs.has("plan")) {
    clearTimeout(page.plan_timer);
    run_exact_plan();
  }
});
$("save-button").addEventListener("click", on_save_pressed);
$("confirm-save").addEventListener("click", () => {
  if (!page.saving) save_copy();
});
$("confirm-cancel").addEventListener("click", () => {
  $("confirm").hidden = true;
  set_status("Not saved.", false);
});
for (const id of ["time-from", "time-to", "cut-start", "cut-end"]) {
  $(id).addEventListener("input", selection_changed);
}
$("by-index").addEventListener("change", mode_changed);
for (const id of ["drop-p", "drop-d", "drop-s"]) $(id).addEventListener("change", selection_changed);
$("zoom-in").addEventListener("click", zoom_to_pick);
$("colour-scale").addEventListener("change", () => {
  store_colour_scale($("colour-scale").value);
  show_colour_scale();
});
$("zoom-out").addEventListener("click", show_whole_log);

// A log dropped anywhere on the page opens; the browser must not open the
// file itself instead.
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  document.body.classList.add("dragging");
});
document.addEventListener("dragleave", (event) => {
  if (event.relatedTarget === null) document.body.classList.remove("dragging");
});
document.addEventListener("drop", (event) => {
  event.preventDefault();
  document.body.classList.remove("dragging");
  const file = event.dataTransfer && event.dataTransfer.files[0];
  if (file) open_log(file);
});

// --- The colour scale of the pictures --------------------------------------------------

function fill_colour_choice() {
  const select = $("colour-scale");
  for (const [name, scale] of Object.entries(COLOUR_SCALES)) {
    const option = document.createElement("option");
    option.value = name;
    option.textContent = scale.label;
    select.append(option);
  }
  select.value = stored_colour_scale();
}

// Draws the pictures in the scale chosen, with its key beside the choice.
function show_colour_scale() {
  const name = $("colour-scale").value;
  const stops = COLOUR_SCALES[name].stops
      .map(([level, [r, g, b]]) => "rgb(" + r + "," + g + "," + b + ") " + (level / 2.55).toFixed(1) + "%");
  $("colour-key").style.background = "linear-gradient(to right, " + stops.join(", ") + ")";
  document.body.dataset.colour_scale = name;
  set_colour_scale(name);
}

document.body.dataset.jobs = "0";
fill_colour_choice();
show_colour_scale();
// The worker that opens logs walks one of its own first: see page_warm_up.
lane_request("log", { type: "warm_up" });
show_group_names();
