// Wires the page together: opening a log, showing its summary and charts,
// asking the library what a copy will hold and saving it. Every rule about
// ranges, letters, names, bytes and files is the library's; this file only
// asks, shows and keeps the page's state current.
"use strict";

// How long typing may pause before the exact plan reads the log again.
const PLAN_DELAY_MS = 300;
const WARNINGS = {
  1: "No frame lies in this range: the copy would hold the file header alone.",
  2: "This copy would keep the whole log, every frame of it: it would be as large as the log.",
};
const NEWER_FORMAT = 3;

const page = {
  file: null,          // the log that is open
  log: null,           // what opening it gave: {text, profile, verdict, verdict_message}
  view: null,          // what the charts show: {profile, bounds} (bounds null: the whole log)
  key: "",             // the copy's arguments that `selection` and `plan` answer
  selection: null,     // the library's answer on them, without reading the log
  plan: null,          // the exact plan for them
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

function range_value() {
  return $("cut-start").value + ":" + $("cut-end").value;
}

// The command line of the copy run, as a user would type it.
function copy_args() {
  const args = ["logtrim", "-c", range_value()];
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
                    "confirm", "warning"]) {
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
  show_summary(answer.text, answer.status);
  if (answer.status !== 0) {
    set_status("logtrim could not read " + file.name + ": " + answer.text.trim(), true);
    document.body.dataset.opened = "error";
    return;
  }
  page.log = answer;
  show_verdict(answer);
  page.view = { profile: answer.profile, bounds: null };
  show_view();
  $("cut-section").hidden = answer.verdict === NEWER_FORMAT;
  set_status("Opened " + file.name + ": " + format_bytes(file.size) + ".", false);
  document.body.dataset.opened = "yes";
  if (answer.verdict !== NEWER_FORMAT) selection_changed();
}

function show_summary(text, status) {
  $("summary-text").textContent = text;
  $("summary-text").classList.toggle("error", status !== 0);
  fill_summary_table($("summary-table").tBodies[0], text);
  $("summary-section").hidden = false;
  document.body.dataset.summary = "shown";
}

// What the library says of a file that does not look like a sonar log,
// at the top of the page; the tool's output still shows below it.
function show_verdict(answer) {
  $("verdict").textContent = answer.verdict_message;
  $("verdict").hidden = answer.verdict === 0;
  document.body.dataset.verdict = String(answer.verdict);
}

// --- The charts ---------------------------------------------------------------------------

function show_view() {
  const channels = page.view.profile.channels.filter((c) => c.has_depth);
  $("chart-section").hidden = false;
  $("zoom-out").disabled = page.view.bounds === null;
  $("view-note").textContent = page.view.bounds === null ? "" :
      "Showing frames " + format_count(page.view.bounds.from) + " to " +
      format_count(page.view.bounds.to) + " alone.";
  if (channels.length === 0) {
    $("charts").textContent = "No channel of this log has a depth to draw.";
    chart_state.charts = [];
    return;
  }
  show_charts($("charts"), channels, index_axis(channels, page.view.bounds),
              (b, i) => [Math.min(b.first[i], b.last[i]), Math.max(b.first[i], b.last[i]) + 1],
              picked_on_chart);
  set_dropped_letters(dropped_letters());
  draw_pick();
}

// One frame axis for all channels: over their frames, or the zoomed range.
function index_axis(channels, bounds) {
  let min = Infinity;
  let max = -Infinity;
  for (const c of channels) {
    for (let i = 0; i < c.buckets.first.length; i++) {
      min = Math.min(min, c.buckets.first[i], c.buckets.last[i]);
      max = Math.max(max, c.buckets.first[i], c.buckets.last[i] + 1);
    }
  }
  if (bounds) {
    min = bounds.from;
    max = bounds.to + 1;
  }
  if (!(max > min)) max = min + 1;
  return { min, max, title: "Frame index", whole: true, tick_label: format_count };
}

function picked_on_chart(from, to) {
  $("cut-start").value = String(Math.floor(from));
  $("cut-end").value = String(Math.max(Math.floor(from) + 1, Math.floor(to)));
  selection_changed();
}

function draw_pick() {
  const s = page.selection;
  set_chart_pick(s && s.name ? { from: s.from, to: s.to + 1 } : null);
}

async function zoom_to_pick() {
  const s = page.selection;
  if (!s || !s.name) return;
  const file = page.file;
  const key = page.key;
  const job = job_started("zoom", "Reading the picked part");
  const answer = await lane_request("zoom", { type: "zoom", file, args: copy_args() },
                                    progress_of("zoom"));
  job_ended("zoom", job);
  if (page.file !== file) return;
  if (answer.type === "cancelled") return set_status("Zoom cancelled.", false);
  if (answer.type !== "done") return worker_failed(answer);
  if (answer.status !== 0) return set_status(answer.text.trim(), true);
  if (page.key !== key) return;
  // A range to the end of the log ends where the log's frames end.
  const whole = index_axis(page.log.profile.channels.filter((c) => c.has_depth), null);
  page.view = { profile: answer.profile,
                bounds: { from: s.from, to: Math.min(s.to, Math.max(s.from, whole.max - 1)) } };
  show_view();
  set_status("Zoomed to the pick.", false);
}

function show_whole_log() {
  page.view = { profile: page.log.profile, bounds: null };
  show_view();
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

function show_warning(warning) {
  $("warning").textContent = WARNINGS[warning] || "";
  $("warning").hidden = !WARNINGS[warning];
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
  show_warning(0);
  set_plan("pending", "Working out what the copy will hold...");
  set_dropped_letters(dropped_letters());
  update_save_button();
  const answer = await lane_request("log", { type: "selection", args, value: range_value(),
                                             by_time: false });
  if (page.key !== key) return;
  if (answer.type !== "done") return worker_failed(answer);
  page.selection = answer;
  draw_pick();
  $("zoom-in").disabled = !answer.name;
  if (!answer.name) {
    const message = answer.text.trim();
    set_plan("refused", message + (answer.reason ? ": " + answer.reason + "." : ""), true);
  } else {
    set_plan("estimate", "About " + size_text(answer.frames, answer.bytes) +
             ", estimated from the charts; the exact figure follows.");
    show_warning(answer.warning);
    page.plan_timer = setTimeout(run_exact_plan, delay);
  }
  update_save_button();
}

async function run_exact_plan() {
  const key = page.key;
  const file = page.file;
  const started = performance.now();
  const job = job_started("plan", "Working out the copy's exact size");
  const answer = await lane_request("plan", { type: "plan", file, args: JSON.parse(key) },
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
    set_plan("refused", answer.text.trim(), true);
    return;
  }
  // How long the exact figure took, for the benchmark.
  document.body.dataset.plan_ms = String(performance.now() - started);
  page.plan = answer;
  set_plan("ready", "The copy will have " + size_text(answer.frames, answer.bytes) + ".");
  $("plan").dataset.frames = String(answer.frames);
  $("plan").dataset.bytes = String(answer.bytes);
  show_warning(answer.warning);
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
  if (page.log.verdict !== 0) doubts.push(page.log.verdict_message);
  const warning = page.plan ? page.plan.warning : page.selection.warning;
  if (WARNINGS[warning]) doubts.push(WARNINGS[warning]);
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
        types: [{ description: "Sonar log", accept: { "application/octet-stream": [".sl2"] } }],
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
  const answer = await lane_request("save", { type: "save", file, args: JSON.parse(key), handle },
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
  if (answer.status !== 0 || !answer.name) {
    const lines = answer.text.trimEnd().split("\n");
    let text = lines[lines.length - 1];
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
  if (!answer.streamed) download(answer.blob, answer.name);
  set_status("Saved " + answer.name + " (" + format_bytes(answer.size) + ").", false);
  document.body.dataset.saved_to = answer.streamed ? "file" : "download";
  document.body.dataset.saved = answer.name;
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
$("cut-start").addEventListener("input", selection_changed);
$("cut-end").addEventListener("input", selection_changed);
for (const id of ["drop-p", "drop-d", "drop-s"]) $(id).addEventListener("change", selection_changed);
$("zoom-in").addEventListener("click", zoom_to_pick);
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

document.body.dataset.jobs = "0";
show_group_names();
