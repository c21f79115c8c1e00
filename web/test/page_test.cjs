// The page against the native tool: for a table of generated logs and
// option sets, the page opened from file:// in headless Chromium must show
// the summary the tool prints, plan and save the copy the tool writes (same
// name, same bytes, same messages), say what is wrong with a file or a
// range, act once per press, and never make a network request. The copy
// that streams to a file is tried with the page served from a loopback
// address, where the browser gives it a private file system to save into.
//
//   node page_test.cjs --page logtrim.html --native BUILD --modules NODE_MODULES --out DIR [--only REGEX]
//
// BUILD is a native build holding logtrim and make_test_log; NODE_MODULES
// holds puppeteer-core; DIR receives the logs, the downloads and the
// screenshots (page.png 1280 pixels wide, narrow.png 390 pixels wide).
// REGEX picks the rows to run by their labels.
"use strict";

const assert = require("assert");
const child_process = require("child_process");
const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");
const { launch_browser, expect_download } = require("./browser.cjs");

function parse_options(argv) {
  const options = {};
  for (let i = 0; i + 1 < argv.length; i += 2) options[argv[i].replace(/^--/, "")] = argv[i + 1];
  for (const key of ["page", "native", "modules", "out"]) {
    if (!options[key]) {
      console.log("Usage: node page_test.cjs --page HTML --native BUILD --modules DIR --out DIR");
      process.exit(2);
    }
  }
  return options;
}

const options = parse_options(process.argv.slice(2));
const puppeteer = require(path.join(path.resolve(options.modules), "puppeteer-core"));
const out = path.resolve(options.out);
options.native = path.resolve(options.native);
const logs = path.join(out, "logs");
const page_url = "file://" + path.resolve(options.page);

// --- The native side -----------------------------------------------------------

function native(args) {
  const result = child_process.spawnSync(path.join(options.native, "logtrim"), args,
                                         { cwd: logs, encoding: "latin1" });
  return { status: result.status, stdout: result.stdout };
}

// The native tool's copy run in the logs folder: its output, and the copy
// it wrote (removed again, so that the folder holds only the logs).
function native_copy(args) {
  const before = new Set(fs.readdirSync(logs));
  const run = native(args);
  const made = fs.readdirSync(logs).filter((name) => !before.has(name));
  assert.ok(made.length <= 1, "the tool wrote more than one file: " + made);
  run.copy_name = made.length ? made[0] : null;
  if (run.copy_name) {
    run.copy = fs.readFileSync(path.join(logs, run.copy_name));
    fs.rmSync(path.join(logs, run.copy_name));
  }
  return run;
}

// Frames in a log: what follows the 8-byte header, frame by frame; in the
// newer format (format number 3) each frame gives its own size at 8.
function count_frames(bytes) {
  let frames = 0;
  if (bytes.length >= 8 && bytes.readUInt16LE(0) === 3) {
    for (let at = 8; at + 14 <= bytes.length && bytes.readUInt16LE(at + 8) > 0; at += bytes.readUInt16LE(at + 8)) {
      if (at + bytes.readUInt16LE(at + 8) > bytes.length) break;
      frames++;
    }
    return frames;
  }
  for (let at = 8; at + 144 <= bytes.length; at += 144 + bytes.readUInt16LE(at + 34)) frames++;
  return frames;
}

// Per channel of a log, read from its bytes: the frames, and the time of
// the first and last frame in ms since the log's first frame.
function channel_facts(log) {
  const bytes = fs.readFileSync(path.join(logs, log));
  const facts = {};
  let start = null;
  for (let at = 8; at + 144 <= bytes.length; at += 144 + bytes.readUInt16LE(at + 34)) {
    const time = bytes.readUInt32LE(at + 140);
    if (start === null) start = time;
    const since = (time - start) >>> 0;
    const channel = bytes.readUInt16LE(at + 32);
    const f = facts[channel] || (facts[channel] = { frames: 0, first_ms: since });
    f.frames++;
    f.last_ms = since;
  }
  return facts;
}

// The time of each frame of a channel, by its frame index, in ms since
// the log's first frame.
function frame_times(log, channel) {
  const bytes = fs.readFileSync(path.join(logs, log));
  const times = new Map();
  const start = bytes.readUInt32LE(8 + 140);
  for (let at = 8; at + 144 <= bytes.length; at += 144 + bytes.readUInt16LE(at + 34)) {
    if (bytes.readUInt16LE(at + 32) === channel) {
      times.set(bytes.readUInt32LE(at + 36), (bytes.readUInt32LE(at + 140) - start) >>> 0);
    }
  }
  return times;
}

// h:mm:ss of whole seconds, as a person reads the table.
function clock(ms) {
  const s = Math.floor(ms / 1000);
  return Math.floor(s / 3600) + ":" + String(Math.floor(s / 60) % 60).padStart(2, "0") + ":" +
      String(s % 60).padStart(2, "0");
}

// The names the tool gives channels 0 to 5, in order.
function channel_names() {
  return native(["all_channels.sl2"]).stdout.split("\n")
      .filter((line) => line.startsWith("=== ")).map((line) => line.slice(4).split(":")[0]);
}

// What a copy run printed after its summary: the summary is the one the
// page shows, with the marks of the dropped channels.
function copy_lines(log, stdout) {
  const summary = native([log]).stdout;
  const unmarked = stdout.replace(/ - be deleted\n/g, "\n");
  assert.ok(unmarked.startsWith(summary), "the copy run's summary: " + stdout);
  return unmarked.slice(summary.length);
}

// What the page warns of for the tool's copy: 1 no frame, 2 every frame.
function expected_warning(log, copy) {
  if (count_frames(copy) === 0) return 1;
  return copy.length === fs.statSync(path.join(logs, log)).size ? 2 : 0;
}

// A small picture, as a photo opened by mistake would be.
function make_png() {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32 ? zlib.crc32(Buffer.concat([Buffer.from(type), data])) : 0);
    return Buffer.concat([length, Buffer.from(type), data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(32, 0);
  header.writeUInt32BE(32, 4);
  header[8] = 8;
  header[9] = 2;
  // Noise, which does not compress: the picture is some KiB, as photos are.
  const rows = Buffer.alloc(32 * (1 + 32 * 3));
  for (let i = 0, x = 7; i < rows.length; i++) rows[i] = (x = (x * 1103515245 + 12345) >>> 0) >>> 24;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                        chunk("IHDR", header), chunk("IDAT", zlib.deflateSync(rows)),
                        chunk("IEND", Buffer.alloc(0))]);
}

function make_logs() {
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(logs, { recursive: true });
  const generate = (name, size, extra) => {
    const result = child_process.spawnSync(path.join(options.native, "make_test_log"),
        [...extra, path.join(logs, name), size], { encoding: "utf8" });
    assert.strictEqual(result.status, 0, "make_test_log " + name + ": " + result.stdout);
  };
  // A trip with stops: the chart shades where the boat stood still.
  generate("trip.sl2", "3M", ["-s", "6"]);
  // Every named channel, and one above them that no letter drops.
  generate("all_channels.sl2", "600K", ["-s", "7", "-c", "0,1,2,3,4,5,7"]);
  // A name without the .sl2 extension: the copy's name loses 4 bytes anyway.
  generate("survey.bin", "300K", ["-s", "3", "-c", "1,2"]);
  // A fresh recording: every channel counts from 0.
  generate("fresh.sl2", "200K", ["-s", "4", "-z"]);
  // The same survey without positions: x and y are 0 in every frame.
  const unplaced = Buffer.from(fs.readFileSync(path.join(logs, "survey.bin")));
  for (let at = 8; at + 144 <= unplaced.length; at += 144 + unplaced.readUInt16LE(at + 34)) {
    unplaced.fill(0, at + 108, at + 116);
  }
  fs.writeFileSync(path.join(logs, "no_positions.sl2"), unplaced);
  // The survey again, its channel 1 with range limits that are no numbers:
  // it has no picture.
  const no_echo = Buffer.from(fs.readFileSync(path.join(logs, "survey.bin")));
  for (let at = 8; at + 144 <= no_echo.length; at += 144 + no_echo.readUInt16LE(at + 34)) {
    if (no_echo.readUInt16LE(at + 32) === 1) no_echo.writeFloatLE(NaN, at + 40);
  }
  fs.writeFileSync(path.join(logs, "no_echo.sl2"), no_echo);
  // Its first frame's block size other than 144 bytes more than its data.
  const odd_block = Buffer.from(fs.readFileSync(path.join(logs, "survey.bin")));
  odd_block.writeUInt16LE(1, 8 + 28);
  fs.writeFileSync(path.join(logs, "odd_block.sl2"), odd_block);
  // A log that ends inside a frame's data.
  fs.writeFileSync(path.join(logs, "cut_short.sl2"),
                   fs.readFileSync(path.join(logs, "trip.sl2")).subarray(0, 50000));
  // Damaged copies of the trip: 600 zero bytes in its middle, and its
  // start zeroed over the file header and the first frame's header.
  const trip = fs.readFileSync(path.join(logs, "trip.sl2"));
  const damaged = Buffer.from(trip);
  let header = 8;
  while (header < 1500000) header += 144 + trip.readUInt16LE(header + 34);
  damaged.fill(0, header - 300, header + 300);
  fs.writeFileSync(path.join(logs, "damaged.sl2"), damaged);
  const damaged_start = Buffer.from(trip);
  damaged_start.fill(0, 0, 100);
  fs.writeFileSync(path.join(logs, "damaged_start.sl2"), damaged_start);
  // Long enough to read that a Cancel is seen to stop it, and longer than
  // the buffers of a copy that streams to a file.
  generate("long.sl2", "40M", []);
  // Files that are no logs, and a log of the oldest format.
  fs.writeFileSync(path.join(logs, "five.sl2"), Buffer.from([1, 2, 3, 4, 5]));
  fs.writeFileSync(path.join(logs, "empty.sl2"), Buffer.alloc(0));
  fs.writeFileSync(path.join(logs, "notes.txt"),
                   "Not a sonar log at all, only a few lines of text.\n".repeat(40));
  fs.writeFileSync(path.join(logs, "photo.png"), make_png());
  const oldest = Buffer.from(fs.readFileSync(path.join(logs, "survey.bin")));
  oldest.writeUInt16LE(1, 0);
  fs.writeFileSync(path.join(logs, "oldest.sl2"), oldest);
  // A log of the newer format, whose first times lie below 0.
  generate("newer.sl3", "600K", ["-f", "3", "-s", "8", "-t", "-454"]);
}

// --- The page side -------------------------------------------------------------

async function wait_idle(page) {
  await page.waitForFunction(() => document.body.dataset.jobs === "0", { timeout: 120000 });
}

async function open_in_page(page, name, url = page_url) {
  await page.goto(url);
  const input = await page.$("#file-input");
  await input.uploadFile(path.join(logs, name));
  await page.waitForFunction(() => document.body.dataset.opened === "yes" ||
                                   document.body.dataset.opened === "error",
                             { timeout: 120000 });
  return page.$eval("#summary-text", (e) => e.textContent);
}

async function type_into(page, selector, text) {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press("Backspace");
  await page.keyboard.type(text);
}

// A drag across the first chart from one share of its width to another.
async function drag_on_chart(page, from, to) {
  const canvas = await page.$("#charts canvas");
  await canvas.scrollIntoView();
  const box = await canvas.boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width * from, y);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * (from + to) / 2, y, { steps: 4 });
  await page.mouse.move(box.x + box.width * to, y, { steps: 4 });
  await page.mouse.up();
}

// The switch between a span of time (-t) and a range of frame indices (-c).
async function set_mode(page, by_index) {
  if (await page.$eval("#by-index", (e) => e.checked) !== by_index) await page.click("#by-index");
}

// Types the copy's range: ["-t", FROM, TO] or ["-c", START, END].
async function type_range(page, option, from, to) {
  await set_mode(page, option === "-c");
  const [first, second] = option === "-c" ? ["#cut-start", "#cut-end"] : ["#time-from", "#time-to"];
  await type_into(page, first, from);
  await type_into(page, second, to);
}

// The value of the range in the fields of the mode on: FROM-TO or START:END.
async function range_in_fields(page) {
  return page.evaluate(() => {
    const value = (id) => document.getElementById(id).value;
    return document.getElementById("by-index").checked ? value("cut-start") + ":" + value("cut-end")
                                                       : value("time-from") + "-" + value("time-to");
  });
}

async function set_letters(page, letters) {
  for (const letter of "PDS") {
    const box = "#drop-" + letter.toLowerCase();
    const want = letters.toUpperCase().includes(letter);
    if (await page.$eval(box, (e) => e.checked) !== want) await page.click(box);
  }
}

// The plan once it is final: the exact figure, or the refusal.
async function read_plan(page) {
  await page.waitForFunction(() => {
    const state = document.getElementById("plan").dataset.state;
    return (state === "ready" || state === "refused") && document.body.dataset.jobs === "0";
  }, { timeout: 120000 });
  return page.evaluate(() => {
    const plan = document.getElementById("plan");
    const warning = document.getElementById("warning");
    return { state: plan.dataset.state, text: plan.textContent, frames: plan.dataset.frames,
             bytes: plan.dataset.bytes, warning: warning.hidden ? "" : warning.textContent,
             save_enabled: !document.getElementById("save-button").disabled };
  });
}

// Clicks the element once it is in view: on a loaded machine a click may
// otherwise come before the layout has placed it.
async function click_visible(page, selector, options) {
  const element = await page.waitForSelector(selector, { visible: true, timeout: 60000 });
  await element.click(options);
}

// Presses Save, answers the page's question when it asks one, and returns
// what was asked, what the copy run printed after the summary and the copy
// downloaded (none when `folder` is null: the copy streams to a file).
async function save_in_page(browser, page, folder) {
  if (folder) fs.mkdirSync(folder, { recursive: true });
  const download = folder ? expect_download(browser, folder) : null;
  await page.evaluate(() => { document.body.dataset.saved = ""; });
  await click_visible(page, "#save-button");
  const asked = await page.evaluate(() => {
    const confirm = document.getElementById("confirm");
    return confirm.hidden ? "" : document.getElementById("confirm-text").textContent;
  });
  if (asked) await click_visible(page, "#confirm-save");
  await page.waitForFunction(() => document.body.dataset.saved !== "", { timeout: 300000 });
  const saved = await page.evaluate(() => document.body.dataset.saved);
  const text = await page.$eval("#run-text", (e) => e.textContent);
  if (saved === "refused" || saved === "failed" || !folder) return { saved, asked, text, name: null };
  const name = await download;
  return { saved, asked, text, name, bytes: fs.readFileSync(path.join(folder, name)) };
}

// --- The table -------------------------------------------------------------------
// range: [START, END] typed as frame indices (-c), or "drag" (picked on the
// chart by frame index; the native run gets the values the drag put into
// the fields). time: [FROM, TO] typed as a span of time (-t), or "drag".
// reason: the plain words beside the tool's refusal. verdict: what the page
// says of a file that does not look like a sonar log. no_copy: the library
// trusts no frame of the file, and the page offers nothing to save.

const NOT_A_LOG = "This file does not look like a sonar log: ";
const NO_COPY = "Nothing is offered to save: logtrim finds no whole frame in this file of a format " +
    "it reads (2 or 3), and no chain of frames, so a copy would hold only what it made of other " +
    "bytes.";
const CASES = [
  // A span of time, dragged or typed in each of the tool's forms.
  { log: "trip.sl2", time: "drag", letters: "" },
  { log: "trip.sl2", time: "drag", letters: "S" },
  { log: "trip.sl2", time: ["0:00:05", "0:00:20"], letters: "" },
  { log: "trip.sl2", time: ["0:00:05", "0:00:20"], letters: "d" },
  { log: "trip.sl2", time: ["12", "25.5"], letters: "" },
  { log: "trip.sl2", time: ["12", "25.5"], letters: "ps" },
  { log: "trip.sl2", time: ["0:20", ""], letters: "" },
  { log: "trip.sl2", time: ["0:20", ""], letters: "p" },
  { log: "fresh.sl2", time: ["1.25", "2"], letters: "p" },
  { log: "fresh.sl2", time: ["1:00.25", ""], letters: "" },
  { log: "all_channels.sl2", time: ["3", "4.125"], letters: "ds" },
  { log: "long.sl2", time: ["2:00.5", ""], letters: "s" },
  { log: "trip.sl2", time: ["20", "10"], letters: "", reason: "TO must be after FROM" },
  { log: "trip.sl2", time: ["0:75", ""], letters: "d", reason: "minutes and seconds after a colon are two digits, 00 to 59" },
  { log: "trip.sl2", time: ["", "10"], letters: "", reason: "FROM empty: type 0 to start at the log's start" },
  { log: "trip.sl2", time: ["1:05:00", "1h"], letters: "", reason: "times in digits, as 90, 1:30 or 1:05:00, without blanks or other signs" },
  // A range of frame indices, each channel's own.
  { log: "trip.sl2", range: ["1400", "1700"], letters: "" },
  { log: "trip.sl2", range: ["2000", "2999"], letters: "" },
  { log: "trip.sl2", range: ["0", "-1"], letters: "s" },
  { log: "trip.sl2", range: ["0", "-1"], letters: "" },
  { log: "trip.sl2", range: "drag", letters: "D" },
  { log: "trip.sl2", range: ["5", "-1"], letters: "ps" },
  { log: "trip.sl2", range: ["100", "200"], letters: "" },
  { log: "all_channels.sl2", range: ["2000", "5000"], letters: "ds" },
  // Channel 7 is all that every letter leaves.
  { log: "all_channels.sl2", range: ["0", "-1"], letters: "pds" },
  { log: "all_channels.sl2", range: ["0", "0"], letters: "pds", reason: "END must be above START" },
  { log: "survey.bin", range: ["1", "2"], letters: "" },
  { log: "fresh.sl2", range: ["100", "300"], letters: "p" },
  { log: "trip.sl2", range: ["500", "100"], letters: "", reason: "END must be above START" },
  { log: "trip.sl2", range: ["100", "100"], letters: "", reason: "END must be above START" },
  { log: "trip.sl2", range: ["1,000", "2000"], letters: "", reason: "numbers without separators" },
  { log: "trip.sl2", range: ["1e3", "2000"], letters: "", reason: "whole numbers in digits alone, as 1000" },
  { log: "trip.sl2", range: ["100", ""], letters: "",
    reason: "END empty: type -1 to keep everything from START on" },
  { log: "trip.sl2", range: ["-5", "10"], letters: "s", reason: "START must be 0 or above" },
  { log: "five.sl2", range: ["0", "-1"], letters: "",
    verdict: NOT_A_LOG + "it is 5 bytes long, too short to hold a single frame (a log holds at least 152).", no_copy: true },
  { log: "empty.sl2", range: ["0", "-1"], letters: "", verdict: NOT_A_LOG + "it is empty.", no_copy: true },
  { log: "notes.txt", range: ["0", "-1"], letters: "p",
    verdict: NOT_A_LOG + "its format number is 28494, where a sonar log has 1, 2 or 3.", no_copy: true },
  { log: "photo.png", range: ["0", "-1"], letters: "",
    verdict: NOT_A_LOG + "its format number is 20617, where a sonar log has 1, 2 or 3.", no_copy: true },
  // A first frame whose block size is odd: it looks odd, but its frames
  // are whole and of a format the tool reads, so Save asks first. (One
  // that does not give its own position is damage, below.)
  { log: "odd_block.sl2", range: ["0", "-1"], letters: "s",
    verdict: NOT_A_LOG + "its first frame's block size is not 144 bytes more than its data, as a " +
             "recorder writes it." },
  { log: "cut_short.sl2", range: ["0", "-1"], letters: "" },
  // The newer format: copies in its own layout, named .sl3.
  { log: "newer.sl3", time: ["5", "20"], letters: "" },
  { log: "newer.sl3", time: "drag", letters: "p" },
  { log: "newer.sl3", range: ["10", "-1"], letters: "s" },
  // Damaged logs: the copy is the tool's repaired log.
  { log: "damaged.sl2", time: ["0", ""], letters: "" },
  { log: "damaged_start.sl2", time: ["0:10", ""], letters: "s" },
  // Longer than one slice of the page's reads: the walks go on across
  // slices.
  { log: "long.sl2", range: ["1000", "-1"], letters: "" },
];

async function run_case(browser, page, c, number) {
  const shown = await open_in_page(page, c.log);
  const summary = native([c.log]);
  assert.strictEqual(shown, summary.stdout, c.log + ": summary differs from the tool's");
  const verdict = await page.$eval("#verdict", (e) => e.hidden ? "" : e.textContent);
  assert.strictEqual(verdict, c.verdict || "", "what the page says of the file");
  const offered = await page.evaluate(() => ({
    cut: !document.getElementById("cut-section").hidden,
    no_copy: document.getElementById("no-copy").hidden ? "" : document.getElementById("no-copy").textContent }));
  if (c.no_copy) {
    assert.deepStrictEqual(offered, { cut: false, no_copy: NO_COPY }, "no save offered, and why");
    return "no frame trusted: nothing to save, the page says why";
  }
  assert.deepStrictEqual(offered, { cut: true, no_copy: "" }, "a copy offered");

  const option = c.time ? "-t" : "-c";
  const range = c.time || c.range;
  if (range === "drag") {
    await set_mode(page, option === "-c");
    await drag_on_chart(page, 0.2, 0.45);
  } else {
    await type_range(page, option, range[0], range[1]);
  }
  await set_letters(page, c.letters);
  const value = await range_in_fields(page);
  if (range === "drag" && option === "-c") {
    const [start, end] = value.split(":").map(Number);
    assert.ok(end > start && start > 0, "the drag picked no range: " + value);
  }
  if (range === "drag" && option === "-t") {
    // Whole seconds, written as h:mm:ss.
    const m = /^(\d+):(\d\d):(\d\d)-(\d+):(\d\d):(\d\d)$/.exec(value);
    assert.ok(m, "the drag's span of time: " + value);
    const from = Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]);
    const to = Number(m[4]) * 3600 + Number(m[5]) * 60 + Number(m[6]);
    assert.ok(to > from && from > 0, "the drag picked no span: " + value);
  }
  const args = [option, value, ...(c.letters ? ["-d", c.letters.toUpperCase()] : []), c.log];
  const expected = native_copy(args);
  const plan = await read_plan(page);
  if (c.reason) {
    assert.strictEqual(expected.status, 1);
    assert.strictEqual(plan.state, "refused");
    assert.strictEqual(plan.text, expected.stdout.trim() + ": " + c.reason + ".");
    assert.ok(!plan.save_enabled, "Save is offered for a refused range");
    return "tool " + args.join(" ") + " -> " + expected.stdout.trim() + ", status 1";
  }
  assert.strictEqual(expected.status, 0);
  assert.strictEqual(plan.state, "ready", "plan: " + plan.text);
  assert.strictEqual(Number(plan.bytes), expected.copy.length, "planned bytes");
  assert.strictEqual(Number(plan.frames), count_frames(expected.copy), "planned frames");
  const warning = expected_warning(c.log, expected.copy);
  const warnings = { 0: "",
                     1: "No frame lies in this range: the copy would hold the file header alone.",
                     2: "This copy would keep the whole log, every frame of it: it would be as large as the log." };
  assert.strictEqual(plan.warning, warnings[warning], "the warning before saving");

  const saved = await save_in_page(browser, page, path.join(out, "downloads", String(number)));
  const doubts = [c.verdict, warnings[warning]].filter(Boolean);
  assert.strictEqual(saved.asked, doubts.length ? doubts.join(" ") + " Save it anyway?" : "",
                     "what Save asked first");
  assert.strictEqual(saved.text, copy_lines(c.log, expected.stdout), "the copy run's output differs");
  assert.strictEqual(saved.name, expected.copy_name, "the copy's name");
  assert.ok(saved.bytes.equals(expected.copy), "the saved copy's bytes differ from the tool's");
  return "tool " + args.join(" ") + " -> " + expected.copy_name + " " + expected.copy.length +
      " bytes" + (warning ? ", warned " + ["", "empty", "whole"][warning] : "") +
      (doubts.length ? ", asked" : "");
}

// --- The copy that streams to a file --------------------------------------------
// Served from loopback, the page has an origin and so a private file
// system; the test hands the page a file of it in place of the picker's.

const STREAMED = [
  { log: "long.sl2", args: ["-c", "0:-1"] },
  { log: "long.sl2", args: ["-t", "1:00-", "-d", "S"] },
  { log: "long.sl2", args: ["-c", "3000:-1", "-d", "S"] },
  { log: "trip.sl2", args: ["-c", "2000:4000", "-d", "D"] },
];

function serve_page() {
  const html = fs.readFileSync(options.page);
  const server = http.createServer((request, response) => {
    response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    response.end(html);
  });
  // The browser may drop a connection it no longer wants at any time.
  server.on("connection", (socket) => socket.on("error", () => {}));
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// In place of the save picker: on a page from loopback a file of the
// origin's private file system under the name suggested; from file:// no
// picker, so that the page downloads its copies.
function replace_save_picker() {
  if (location.protocol !== "http:") {
    window.showSaveFilePicker = undefined;
    return;
  }
  window.showSaveFilePicker = async (options) => {
    window.picker_calls = (window.picker_calls || 0) + 1;
    const root = await navigator.storage.getDirectory();
    return root.getFileHandle(options.suggestedName, { create: true });
  };
}

async function read_private_file(page, name) {
  const base64 = await page.evaluate(async (name) => {
    const root = await navigator.storage.getDirectory();
    const file = await (await root.getFileHandle(name)).getFile();
    const bytes = new Uint8Array(await file.arrayBuffer());
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }, name);
  return Buffer.from(base64, "base64");
}

async function clear_private_files(page) {
  await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    for await (const name of root.keys()) await root.removeEntry(name);
  });
}

async function streamed_save(browser, page, url, c) {
  await open_in_page(page, c.log, url);
  const range = c.args[0] === "-c" ? c.args[1].split(":") : c.args[1].split("-");
  await type_range(page, c.args[0], range[0], range[1]);
  await set_letters(page, c.args.includes("-d") ? c.args[c.args.indexOf("-d") + 1] : "");
  await read_plan(page);
  const expected = native_copy([...c.args, c.log]);
  const saved = await save_in_page(browser, page, null);
  assert.strictEqual(saved.saved, expected.copy_name, "saved: " + saved.saved);
  assert.strictEqual(saved.text, copy_lines(c.log, expected.stdout), "the copy run's output differs");
  assert.strictEqual(await page.evaluate(() => window.picker_calls), 1, "the picker was asked once");
  const bytes = await read_private_file(page, expected.copy_name);
  await clear_private_files(page);
  assert.ok(bytes.equals(expected.copy), "the streamed copy's bytes differ from the tool's");
  return "tool " + [...c.args, c.log].join(" ") + " -> " + expected.copy_name + " " +
      expected.copy.length + " bytes, written as it was made";
}

// A file that takes no more than 1 MiB fails the copy as a full disk does:
// with the tool's "Write error!", and the page tells what the file holds.
async function failed_write(browser, page, url) {
  await page.goto(url);
  await clear_private_files(page);
  const session = await page.target().createCDPSession();
  await session.send("Storage.overrideQuotaForOrigin",
                     { origin: new URL(url).origin, quotaSize: 1 << 20 });
  await open_in_page(page, "long.sl2", url);
  await read_plan(page);
  const expected = native_copy(["-c", "0:-1", "long.sl2"]);
  const saved = await save_in_page(browser, page, null);
  await session.send("Storage.overrideQuotaForOrigin", { origin: new URL(url).origin });
  assert.strictEqual(saved.saved, "refused");
  assert.strictEqual(saved.text, "Write error!\n", "the tool's message");
  const status = await page.$eval("#status", (e) => e.textContent);
  assert.match(status, /^Write error! The copy was not saved whole: the file chosen holds \d[\d,]* bytes\. The browser said: ./);
  return "long.sl2 -c 0:-1 into a file of at most 1 MiB -> Write error!, the file reported (" +
      expected.copy.length + " bytes wanted)";
}


// --- The sonar pictures ----------------------------------------------------------

// The mean luminance of the pixels of a picture at page x `x` (CSS pixels
// from the canvas's left) from metres `from` to `to` on its rows' axis,
// read from the canvas; evaluated in the page.
function picture_luminance() {
  window.picture_luminance = (chart, x, from, to) => {
    const d = chart.drawn;
    const ratio = chart.canvas.width / chart.canvas.clientWidth;
    const y_of = (m) => d.area.y + (m - d.upper_m) / (d.lower_m - d.upper_m) * d.area.h;
    const y0 = Math.round(Math.min(y_of(from), y_of(to)) * ratio);
    const y1 = Math.round(Math.max(y_of(from), y_of(to)) * ratio);
    const data = chart.canvas.getContext("2d").getImageData(Math.round(x * ratio), y0, 1, Math.max(1, y1 - y0)).data;
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum += 0.2126 * data[i] + 0.7152 * data[i + 1] + 0.0722 * data[i + 2];
    return sum / (data.length / 4);
  };
}

// On a generated log each down-looking picture is brighter just below the
// recorded depth than in the water above it, and the side-scan picture is
// dark in its middle band, the water under the boat, and bright beyond.
async function check_pictures(page) {
  await open_in_page(page, "trip.sl2");
  await page.evaluate(picture_luminance);
  const seen = await page.evaluate(() => chart_state.charts.map((chart) => {
    const b = chart.buckets;
    const area = chart.drawn.area;
    const px = 4 * (chart.drawn.lower_m - chart.drawn.upper_m) / area.h;  // 4 pixels, in metres
    const sums = { bottom: 0, water: 0, middle: 0, beyond: 0, columns: 0 };
    for (let k = 1; k < 10; k++) {
      const i = Math.floor(k / 10 * b.count.length);
      if (Number.isNaN(b.max_depth[i])) continue;
      const x = axis_to_x(area, (b.first_time[i] + b.end_time[i]) / 2);
      const depth = b.max_depth[i];
      const shallow = b.min_depth[i];
      if (chart.picture.side_scan) {
        // Port and starboard alike: near the boat (the ring aside) and past
        // the depth.
        for (const side of [-1, 1]) {
          sums.middle += picture_luminance(chart, x, side * px, side * shallow * 0.8);
          sums.beyond += picture_luminance(chart, x, side * (depth + px), side * (depth * 1.3 + px));
        }
      } else {
        sums.bottom += picture_luminance(chart, x, depth + px, depth + 3 * px);
        sums.water += picture_luminance(chart, x, shallow * 0.3, shallow * 0.8);
      }
      sums.columns++;
    }
    return { channel: chart.channel, side_scan: chart.picture.side_scan, ...sums };
  }));
  assert.deepStrictEqual(seen.map((c) => [c.channel, c.side_scan]), [[0, false], [1, false], [2, false], [5, true]],
                         "a picture for each channel");
  const report = [];
  for (const c of seen) {
    assert.ok(c.columns >= 8, "channel " + c.channel + ": columns with a depth " + c.columns);
    if (c.side_scan) {
      const middle = c.middle / (2 * c.columns);
      const beyond = c.beyond / (2 * c.columns);
      assert.ok(middle < 40 && beyond > middle + 60, "side-scan channel " + c.channel + ": middle " +
                middle.toFixed(0) + ", beyond the depth " + beyond.toFixed(0));
      report.push("ch " + c.channel + " middle " + middle.toFixed(0) + " < beyond " + beyond.toFixed(0));
    } else {
      const bottom = c.bottom / c.columns;
      const water = c.water / c.columns;
      assert.ok(bottom > water + 60, "channel " + c.channel + ": bottom " + bottom.toFixed(0) +
                ", water " + water.toFixed(0));
      report.push("ch " + c.channel + " bottom " + bottom.toFixed(0) + " > water " + water.toFixed(0));
    }
  }
  return report.join("; ");
}

// The colour scale: a switch redraws every picture in it, and the scale
// stays chosen for the session, a new page and a new log included.
async function check_colour_scale(page) {
  await open_in_page(page, "trip.sl2");
  const pixels = () => page.evaluate(() => chart_state.charts.map((chart) => {
    const d = chart.drawn;
    const ratio = chart.canvas.width / chart.canvas.clientWidth;
    const x = Math.round((d.area.x + d.area.w / 2) * ratio);
    const y = Math.round((d.area.y + d.area.h * 0.9) * ratio);
    return [...chart.canvas.getContext("2d").getImageData(x, y, 1, 1).data];
  }));
  assert.strictEqual(await page.$eval("#colour-scale", (e) => e.value), "warm", "the default scale");
  const warm = await pixels();
  assert.ok(warm.every(([r, g, b]) => r > b), "warm pixels: " + JSON.stringify(warm));
  await page.select("#colour-scale", "grey");
  const grey = await pixels();
  assert.ok(grey.every(([r, g, b], i) => r === g && g === b && String(grey[i]) !== String(warm[i])),
            "grey pixels: " + JSON.stringify(grey));
  await open_in_page(page, "survey.bin");
  assert.strictEqual(await page.$eval("#colour-scale", (e) => e.value), "grey", "the scale after a reload");
  assert.ok((await pixels()).every(([r, g, b]) => r === g && g === b), "a new log in the scale kept");
  await page.select("#colour-scale", "ocean");
  assert.ok((await pixels()).every(([r, g, b]) => b > r), "ocean pixels");
  await page.select("#colour-scale", "warm");
  return "warm " + JSON.stringify(warm[0]) + ", grey " + JSON.stringify(grey[0]);
}

// A drag across a picture picks the span on every picture and the strip;
// a zoom to it draws each picture of the span alone, a frame a bucket,
// still with its bottom below the water.
async function check_pick_on_picture(page) {
  await open_in_page(page, "trip.sl2");
  const canvases = await page.$$("#charts .chart:not(.strip) canvas");
  const canvas = canvases[2];
  await canvas.scrollIntoView();
  const box = await canvas.boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width * 0.35, y);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.45, y, { steps: 4 });
  await page.mouse.up();
  await read_plan(page);
  const span = await range_in_fields(page);
  const picks = await page.evaluate(() => [...chart_state.charts.map((chart) => chart.drawn.pick)]);
  assert.ok(picks.every((p) => p && Math.abs(p[0] - picks[0][0]) <= 1 && Math.abs(p[1] - picks[0][1]) <= 1),
            "the pick on every picture: " + JSON.stringify(picks));
  await page.click("#zoom-in");
  await page.waitForFunction(() => document.getElementById("view-note").textContent !== "", { timeout: 60000 });
  await page.evaluate(picture_luminance);
  const zoomed = await page.evaluate(() => chart_state.charts.map((chart) => {
    const b = chart.buckets;
    const i = b.count.length >> 1;
    const x = axis_to_x(chart.drawn.area, (b.first_time[i] + b.end_time[i]) / 2);
    const px = 4 * (chart.drawn.lower_m - chart.drawn.upper_m) / chart.drawn.area.h;
    return { channel: chart.channel, counts: [...new Set(b.count)], cells: chart.cells.length,
             buckets: b.count.length, rows: chart.picture.rows, side_scan: chart.picture.side_scan,
             bottom: picture_luminance(chart, x, b.max_depth[i] + px, b.max_depth[i] + 3 * px),
             water: picture_luminance(chart, x, b.min_depth[i] * 0.3, b.min_depth[i] * 0.8) };
  }));
  for (const c of zoomed) {
    assert.deepStrictEqual(c.counts, [1], "channel " + c.channel + ": a frame a bucket");
    assert.strictEqual(c.cells, c.buckets * c.rows, "channel " + c.channel + ": a column a bucket");
    if (!c.side_scan) assert.ok(c.bottom > c.water + 60, "zoomed channel " + c.channel + ": " + JSON.stringify(c));
  }
  await page.click("#zoom-out");
  return span + ", " + zoomed.map((c) => "ch " + c.channel + " " + c.buckets + " frames").join(", ");
}

// A channel whose frames' limits are no numbers has no picture: it says so
// in one line, and its depth shows in the strip.
async function check_no_picture(page) {
  await open_in_page(page, "no_echo.sl2");
  const seen = await page.evaluate(() => ({
    pictures: chart_state.charts.map((chart) => chart.channel),
    lines: [...document.querySelectorAll("#charts .no-picture")].map((f) => f.textContent),
    strip_depth: chart_state.strip.depth_max > 0 }));
  const names = channel_names();
  assert.deepStrictEqual(seen, {
    pictures: [2],
    lines: [names[1] + " dropped from the copy" +
            "No picture: its frames' range limits are not numbers, so their echo has no place."],
    strip_depth: true });
}

// A log opened after another starts with all of it picked.
async function check_new_log_picks_all(page) {
  await open_in_page(page, "trip.sl2");
  await type_range(page, "-t", "10", "20");
  await read_plan(page);
  const input = await page.$("#file-input");
  await page.evaluate(() => { document.body.dataset.opened = ""; });
  await input.uploadFile(path.join(logs, "fresh.sl2"));
  await page.waitForFunction(() => document.body.dataset.opened === "yes", { timeout: 120000 });
  const plan = await read_plan(page);
  assert.strictEqual(await range_in_fields(page), "0:00:00-", "the range of the new log");
  const expected = native_copy(["-t", "0:00:00-", "fresh.sl2"]);
  assert.strictEqual(Number(plan.frames), count_frames(expected.copy), "the whole log's frames");
  await set_mode(page, true);
  assert.strictEqual(await range_in_fields(page), "0:-1", "by frame index");
  await set_mode(page, false);
  return plan.text;
}

// --- Findings of a first-time user, each in a row ---------------------------------

// One press of Save, however quick the second, makes one copy; the
// button is off while it is made.
async function check_double_click(browser, page) {
  await open_in_page(page, "trip.sl2");
  await type_range(page, "-c", "1400", "1500");
  await read_plan(page);
  const folder = path.join(out, "downloads", "double");
  fs.mkdirSync(folder, { recursive: true });
  const download = expect_download(browser, folder);
  const before = await page.evaluate(() => Number(document.body.dataset.saves || 0));
  await click_visible(page, "#save-button", { clickCount: 2 });
  const off = await page.$eval("#save-button", (e) => e.disabled);
  await page.waitForFunction(() => document.body.dataset.saved.endsWith(".sl2"), { timeout: 60000 });
  await download;
  await new Promise((resolve) => setTimeout(resolve, 500));
  const after = await page.evaluate(() => Number(document.body.dataset.saves || 0));
  assert.strictEqual(after - before, 1, "copies made by a double click");
  assert.ok(off, "Save stays on while the copy is made");
  assert.deepStrictEqual(fs.readdirSync(folder), ["trip_1400-1500.sl2"]);
}

// Enter in a field works the plan out and never saves.
async function check_enter(page) {
  await open_in_page(page, "trip.sl2");
  await read_plan(page);
  for (const field of ["#time-from", "#time-to"]) {
    await type_range(page, "-t", "0:00:10", "0:00:15");
    await page.focus(field);
    await page.keyboard.press("Enter");
    const plan = await read_plan(page);
    assert.strictEqual(plan.state, "ready");
  }
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.strictEqual(await page.evaluate(() => document.body.dataset.saves), undefined, "Enter saved");
}

// A change marks the plan pending at once: no old figure stays on screen.
async function check_pending(page) {
  await open_in_page(page, "trip.sl2");
  const before = await read_plan(page);
  const after = await page.evaluate(() => {
    const start = document.getElementById("time-from");
    start.value = "12.5";
    start.dispatchEvent(new Event("input", { bubbles: true }));
    const plan = document.getElementById("plan");
    return { state: plan.dataset.state, text: plan.textContent,
             save_enabled: !document.getElementById("save-button").disabled };
  });
  assert.strictEqual(after.state, "pending");
  assert.notStrictEqual(after.text, before.text);
  assert.ok(!after.save_enabled, "Save offered before the change was answered");
  await read_plan(page);
}

// Cancel while the first plan reads the log stops it for good; the
// estimate stays.
async function check_cancel_plan(page) {
  await page.goto(page_url);
  const stopped = page.evaluate(() => new Promise((resolve) => {
    const watch = new MutationObserver(() => {
      if (document.getElementById("progress-label").textContent !== "Working out the copy's exact size") return;
      watch.disconnect();
      document.getElementById("cancel-button").click();
      resolve();
    });
    watch.observe(document.getElementById("busy"),
                  { subtree: true, childList: true, characterData: true, attributes: true });
  }));
  await (await page.$("#file-input")).uploadFile(path.join(logs, "long.sl2"));
  await stopped;
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const after = await page.evaluate(() => ({ jobs: document.body.dataset.jobs,
      state: document.getElementById("plan").dataset.state,
      text: document.getElementById("plan").textContent }));
  assert.strictEqual(after.jobs, "0", "a job runs after Cancel");
  assert.strictEqual(after.state, "cancelled");
  assert.match(after.text, /^About .* frames, .*, estimated from the charts\. The exact figure was not worked out: Cancel stopped it\.$/);
}

// While a log is read the progress bar counts its bytes, once; Cancel
// stops the worker at once, and the same log opens again after it. The
// page itself presses Cancel on the open's first count of bytes, so that a
// loaded machine cannot let the open end first.
async function check_cancel_open(page) {
  await page.goto(page_url);
  const seen = page.evaluate(() => new Promise((resolve) => {
    const progress = document.getElementById("progress");
    const watch = new MutationObserver(() => {
      if (document.getElementById("progress-label").textContent !== "Reading the log" ||
          !(progress.max > 1)) return;
      watch.disconnect();
      const counted = { max: progress.max, done: progress.value };
      document.getElementById("cancel-button").click();
      resolve(counted);
    });
    watch.observe(document.getElementById("busy"),
                  { subtree: true, childList: true, characterData: true, attributes: true });
  }));
  const input = await page.$("#file-input");
  await input.uploadFile(path.join(logs, "long.sl2"));
  const progress = await seen;
  assert.ok(progress.done < progress.max, "the open was over before Cancel");
  assert.strictEqual(progress.max, fs.statSync(path.join(logs, "long.sl2")).size,
                     "progress of the open: one read of the log");
  await wait_idle(page);
  const after = await page.evaluate(() => ({
    status: document.getElementById("status").textContent,
    busy: document.getElementById("busy").hidden,
    summary: document.getElementById("summary-section").hidden }));
  assert.deepStrictEqual(after, { status: "Cancelled: no log is open.", busy: true, summary: true });
  await input.uploadFile(path.join(logs, "long.sl2"));
  await page.waitForFunction(() => document.body.dataset.opened === "yes", { timeout: 120000 });
  assert.strictEqual(await page.$eval("#summary-text", (e) => e.textContent),
                     native(["long.sl2"]).stdout, "the summary of the same log after a Cancel");
}

// With Save in view at 1280x720, the progress of the copy, its Cancel and
// then its result are in view too.
async function check_status_in_view(browser, page) {
  await open_in_page(page, "long.sl2");
  await read_plan(page);
  await (await page.$("#save-button")).scrollIntoView();
  const folder = path.join(out, "downloads", "in_view");
  fs.mkdirSync(folder, { recursive: true });
  const download = expect_download(browser, folder);
  const seen = page.evaluate(() => new Promise((resolve) => {
    const in_view = (e) => {
      const r = e.getBoundingClientRect();
      return !e.hidden && r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight;
    };
    const watch = new MutationObserver(() => {
      if (document.getElementById("progress-label").textContent !== "Writing the copy") return;
      watch.disconnect();
      resolve({ progress: in_view(document.getElementById("progress")),
                cancel: in_view(document.getElementById("cancel-button")) });
    });
    watch.observe(document.getElementById("busy"),
                  { subtree: true, childList: true, characterData: true, attributes: true });
  }));
  await click_visible(page, "#save-button");
  await click_visible(page, "#confirm-save");
  assert.deepStrictEqual(await seen, { progress: true, cancel: true }, "progress and Cancel in view");
  await page.waitForFunction(() => document.body.dataset.saved === "long_0m00s-end.sl2", { timeout: 120000 });
  await download;
  const status = await page.evaluate(() => {
    const e = document.getElementById("status");
    const r = e.getBoundingClientRect();
    return { text: e.textContent, in_view: r.top >= 0 && r.bottom <= window.innerHeight };
  });
  assert.deepStrictEqual(status, { text: "Saved long_0m00s-end.sl2 (40.0 MiB).", in_view: true });
}

// Zooming to the pick draws that stretch alone, from a profile of it.
async function check_zoom(page) {
  await open_in_page(page, "trip.sl2");
  await type_range(page, "-c", "4600", "5900");
  await read_plan(page);
  await page.click("#zoom-in");
  await page.waitForFunction(() => document.getElementById("view-note").textContent !== "",
                             { timeout: 60000 });
  const view = await page.evaluate(() => chart_state.charts.map((chart) => ({
    channel: chart.channel, first: [...chart.buckets.first], last: [...chart.buckets.last],
    count: [...chart.buckets.count] })));
  assert.deepStrictEqual(view.map((chart) => chart.channel), [1, 5], "the channels of the stretch");
  for (const chart of view) {
    for (let i = 0; i < chart.first.length; i++) {
      assert.ok(chart.first[i] >= 4600 && chart.last[i] <= 5900,
                "channel " + chart.channel + " bucket " + i + ": " + chart.first[i] + "-" + chart.last[i]);
      assert.strictEqual(chart.count[i], 1, "a bucket per frame");
    }
  }
  assert.strictEqual(await page.$eval("#zoom-out", (e) => e.disabled), false);
  await page.click("#zoom-out");
  assert.strictEqual(await page.$eval("#view-note", (e) => e.textContent), "");

  // A span of time: the axis is that span, and every bucket lies in it.
  await type_range(page, "-t", "0:00:10", "0:00:12");
  await read_plan(page);
  await page.click("#zoom-in");
  await page.waitForFunction(() => document.getElementById("view-note").textContent !== "",
                             { timeout: 60000 });
  const span = await page.evaluate(() => ({
    note: document.getElementById("view-note").textContent,
    axis: [chart_state.axis.min, chart_state.axis.max],
    times: chart_state.charts.map((chart) => [chart.buckets.first_time[0],
                                              chart.buckets.last_time[chart.buckets.count.length - 1]]) }));
  assert.strictEqual(span.note, "Showing 0:00:10 to 0:00:12 alone.");
  assert.deepStrictEqual(span.axis, [10000, 12000]);
  assert.strictEqual(span.times.length, 4, "every channel in the span");
  for (const [first, last] of span.times) assert.ok(first >= 10000 && last <= 12000, "buckets in the span: " + span.times);
  await page.click("#zoom-out");
}

// The table shows the numbers of the library's summary, one row per
// channel it reports, and beside them the channel's frames as counted in
// the log and the time of its first and last frame.
async function check_table(page, log) {
  const rows = await page.$$eval("#summary-table tbody tr",
      (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
  const summary = await page.evaluate(() => page.log.summary);
  const text = await page.$eval("#summary-text", (e) => e.textContent);
  assert.strictEqual(rows.length, text.split("\n").filter((line) => line.startsWith("=== ")).length,
                     "a row for each channel the tool reports");
  assert.strictEqual(rows.length, summary.length, "table rows");
  const names = channel_names();
  const facts = channel_facts(log);
  rows.forEach((row, i) => {
    const f = facts[names.indexOf(row[0])];
    const expected = f ? [f.frames.toLocaleString("en-US"), clock(f.first_ms), clock(f.last_ms)]
                       : ["—", "—", "—"];
    assert.deepStrictEqual(row.slice(1, 4), expected, row[0] + ": frames and time");
    assert.strictEqual(row[0], summary[i].name, "row " + i + " name");
    assert.deepStrictEqual(row.slice(4), printed_figures(text, row[0]), "row " + i + " figures");
  });
}

// A channel's sounds, depths, zero count and speeds as the tool printed
// them in its report.
function printed_figures(text, name) {
  const lines = text.split("\n");
  const at = lines.indexOf(lines.find((line) => line.startsWith("=== " + name + ": ")));
  assert.ok(at >= 0, name + " in the report");
  const sounds = /: (\d+) sounds/.exec(lines[at])[1];
  const depth = /^Depth: from +(\S+) m to +(\S+) m; 0 depth count = (\d+)$/.exec(lines[at + 1]);
  const speed = /^Speed: from +(\S+) to +(\S+)$/.exec(lines[at + 2]);
  return [sounds, depth[1], depth[2], depth[3], speed[1], speed[2]];
}

// Every channel is drawn against the time since the log's start: in a log
// whose channels start at different frame indices and ping at different
// rates, each chart's first and last bucket lie where that moment lies on
// every other chart, within a pixel.
async function check_time_axis(page) {
  await open_in_page(page, "trip.sl2");
  const charts = await page.evaluate(() => chart_state.charts.map((chart) => {
    const b = chart.buckets;
    const n = b.first.length;
    return { channel: chart.channel, left: chart.canvas.getBoundingClientRect().left,
             first_index: b.first[0], frames: [...b.count].reduce((s, c) => s + c, 0),
             first_ms: b.first_time[0], last_ms: b.last_time[n - 1],
             first_x: chart.drawn.first[0], last_x: chart.drawn.last[1] };
  }));
  const facts = channel_facts("trip.sl2");
  assert.deepStrictEqual(charts.map((c) => [c.channel, c.first_ms, c.last_ms, c.frames]),
                         Object.entries(facts).map(([channel, f]) => [Number(channel), f.first_ms, f.last_ms, f.frames]),
                         "each channel's time and frames");
  // The log is one where frame indices and time disagree.
  assert.strictEqual(new Set(charts.map((c) => c.first_index)).size, charts.length, "distinct first indices");
  assert.ok(Math.max(...charts.map((c) => c.frames)) >= 1.8 * Math.min(...charts.map((c) => c.frames)),
            "channels at different rates");
  // Page x of a moment, from the first chart's two ends.
  const [a] = charts;
  const x_of = (ms) => a.left + a.first_x + (ms - a.first_ms) / (a.last_ms - a.first_ms) * (a.last_x - a.first_x);
  for (const c of charts) {
    for (const [ms, x] of [[c.first_ms, c.first_x], [c.last_ms, c.last_x]]) {
      assert.ok(Math.abs(c.left + x - x_of(ms)) <= 1,
                "channel " + c.channel + " at " + ms + " ms: x " + (c.left + x) + ", not " + x_of(ms));
    }
  }
  const axis = await page.evaluate(() => ({ title: chart_state.axis.title, min: chart_state.axis.min,
                                            label: chart_state.axis.tick_label(3723000) }));
  assert.deepStrictEqual(axis, { title: "Time since the log's start", min: 0, label: "1:02:03" });

  // By frame index, each chart marks where its own channel's frames of the
  // range lie: here channel 1 alone has frames 4600 to 4700, between the
  // times of those two frames (the last up to the next frame's).
  await type_range(page, "-c", "4600", "4700");
  await read_plan(page);
  const picks = await page.evaluate(() => chart_state.charts.map((chart) => chart.drawn.pick));
  const times = frame_times("trip.sl2", 1);
  const pick = picks[charts.findIndex((c) => c.channel === 1)];
  assert.deepStrictEqual(picks.map((p) => p !== null), charts.map((c) => c.channel === 1), "charts with a pick");
  const left = charts[1].left;
  assert.ok(Math.abs(left + pick[0] - x_of(times.get(4600))) <= 1 &&
            left + pick[1] >= x_of(times.get(4700)) - 1 && left + pick[1] <= x_of(times.get(4701)) + 1,
            "frames 4600 to 4700 of channel 1 drawn at " + pick);
  await set_mode(page, false);
  return charts.map((c) => "ch " + c.channel + ": index " + c.first_index + ", " + c.frames + " frames, " +
                     c.first_ms + "-" + c.last_ms + " ms").join("; ");
}

// The track: to scale, its corners in degrees of the recorded positions,
// the pick drawn over it and following a new pick, the moment under the
// pointer on a chart marked on it.
async function check_track(page) {
  await open_in_page(page, "trip.sl2");
  const read = () => page.evaluate(() => {
    const canvas = track_state.canvas;
    const ratio = canvas.width / canvas.clientWidth;
    const pixel = (p) => [...canvas.getContext("2d").getImageData(Math.round(p.x * ratio),
                                                                    Math.round(p.y * ratio), 1, 1).data];
    const d = track_state.drawn;
    const mid = d.picked[d.picked.length >> 1];
    return { path: track_state.path.map((p) => [p.x, p.y]), drawn: d,
             colours: { start: pixel(d.start), end: pixel(d.end), picked: mid ? pixel(mid) : null } };
  });
  const picked_span = async (from, to) => {
    await type_range(page, "-t", from, to);
    await read_plan(page);
    const seen = await read();
    const times = seen.drawn.picked.map((p) => p.t);
    assert.ok(times.length > 2, "the pick is drawn on the track");
    return [Math.min(...times), Math.max(...times), seen];
  };
  let [from, to, seen] = await picked_span("0:00:05", "0:00:12");
  // Each point stands for a bucket from its first frame: the first may start before 5 s.
  assert.ok(from >= 4500 && from <= 5500 && to >= 11500 && to <= 12000, "picked on the track: " + from + "-" + to);
  assert.deepStrictEqual(seen.colours, { start: [30, 140, 60, 255], end: [179, 38, 30, 255], picked: [230, 160, 0, 255] });
  // To scale: the same pixels per metre east as north.
  const p0 = seen.path[0];
  const p1 = seen.path[seen.path.length - 1];
  const d = seen.drawn;
  assert.ok(Math.abs((d.end.x - d.start.x) / (p1[0] - p0[0]) - d.scale) < 1e-6 &&
            Math.abs((d.start.y - d.end.y) / (p1[1] - p0[1]) - d.scale) < 1e-6, "drawn to scale");
  // Degrees at the corners, as the recorders' radius gives them.
  const R = 6356752.3142;
  const lon = (x) => x / R * 180 / Math.PI;
  const lat = (y) => (2 * Math.atan(Math.exp(y / R)) - Math.PI / 2) * 180 / Math.PI;
  const xs = seen.path.map((p) => p[0]);
  const ys = seen.path.map((p) => p[1]);
  const deg = (v, pos, neg) => Math.abs(v).toFixed(5) + "° " + (v < 0 ? neg : pos);
  const north = deg(lat(Math.max(...ys)), "N", "S");
  const south = deg(lat(Math.min(...ys)), "N", "S");
  const west = deg(lon(Math.min(...xs)), "E", "W");
  const east = deg(lon(Math.max(...xs)), "E", "W");
  assert.deepStrictEqual(d.corners, { north_west: north + " " + west, north_east: north + " " + east,
                                      south_west: south + " " + west, south_east: south + " " + east });
  [from, to] = await picked_span("25", "");
  assert.ok(from >= 24500 && from <= 25500 && to >= 34500, "a new pick, to the end: " + from + "-" + to);
  // The pointer at the middle of a chart marks the middle of the log's time.
  const canvas = await page.$("#charts canvas");
  await canvas.scrollIntoView();
  const box = await canvas.boundingBox();
  const axis = await page.evaluate(() => chart_state.axis);
  const plot = await page.evaluate(() => {
    const c = chart_state.charts[0];
    return { x: plot_area(c).x, w: plot_area(c).w };
  });
  await page.mouse.move(box.x + plot.x + plot.w / 2, box.y + box.height / 2);
  const moment = await page.evaluate(() => track_state.drawn.moment);
  assert.ok(moment && Math.abs(moment.t - (axis.min + axis.max) / 2) <= (axis.max - axis.min) / plot.w,
            "the moment on the track: " + JSON.stringify(moment));
  await page.mouse.move(box.x - 20, box.y - 20);
  assert.strictEqual(await page.evaluate(() => track_state.drawn.moment), null, "the mark stays");
  return "corners " + d.corners.south_west + " to " + d.corners.north_east + ", scale bar " + d.scale_bar.label;
}

// A log without positions says so in place of the track, and still has
// its charts.
async function check_no_positions(page) {
  await open_in_page(page, "no_positions.sl2");
  const seen = await page.evaluate(() => ({
    track: document.getElementById("track-panel").textContent,
    canvas: document.querySelector("#track-panel canvas") !== null,
    charts: chart_state.charts.length }));
  assert.deepStrictEqual(seen, { track: "TrackNo positions in this log", canvas: false, charts: 2 });
}

// Each group's tick names the channels the letter drops, as the tool
// names them in a summary of every channel; a dropped group's chart says
// so.
async function check_group_names(page) {
  const names = channel_names();
  assert.strictEqual(names.length, 6);
  const labels = await page.$$eval("#groups label", (ls) => ls.map((l) => l.textContent.replace(/\s+/g, " ").trim()));
  assert.deepStrictEqual(labels, ["P " + names[0] + ", " + names[1], "D " + names[2],
                                  "S " + names.slice(3).join(", ")]);
  const dropped = await page.$$eval(".chart.dropped h3", (hs) => hs.map((h) => h.textContent));
  assert.deepStrictEqual(dropped, [names[5] + " dropped from the copy"]);
}

// Every control is reached with the Tab key alone, in either mode.
async function check_keyboard(page) {
  for (const [by_index, fields] of [[false, ["time-from", "time-to"]], [true, ["cut-start", "cut-end"]]]) {
    await set_mode(page, by_index);
    const reached = new Set();
    await page.focus("body");
    for (let i = 0; i < 40; i++) {
      await page.keyboard.press("Tab");
      reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
    }
    for (const id of ["file-input", "zoom-in", ...fields, "by-index", "drop-p", "drop-d", "drop-s",
                      "save-button"]) {
      assert.ok(reached.has(id), id + " is not reached by Tab: " + [...reached]);
    }
  }
  await set_mode(page, false);
}

// At 1280x720 and in a phone's width the page needs no sideways scrolling.
async function check_widths(page) {
  for (const width of [1280, 390]) {
    await page.setViewport({ width, height: width === 1280 ? 720 : 800 });
    await new Promise((resolve) => setTimeout(resolve, 200));
    const widths = await page.evaluate(() => ({ page: document.documentElement.scrollWidth,
                                                 window: window.innerWidth }));
    assert.ok(widths.page <= widths.window, "the page is wider than the window: " +
              JSON.stringify(widths));
  }
  await full_page_screenshot(page, path.join(out, "narrow.png"));
  await page.setViewport({ width: 1280, height: 720 });
}

// The whole page in one picture, the status bar at its foot: the window
// is made as tall as the page first.
async function full_page_screenshot(page, file) {
  const viewport = page.viewport();
  const height = await page.evaluate(() => document.documentElement.scrollHeight);
  await page.setViewport({ ...viewport, height });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: file });
  await page.setViewport(viewport);
}

// A log dropped on the page opens as one chosen with the file chooser.
async function check_drop(page) {
  await page.goto(page_url);
  const bytes = fs.readFileSync(path.join(logs, "survey.bin")).toString("base64");
  await page.evaluate((base64, name) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], name));
    const target = document.getElementById("summary-section");
    target.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: transfer }));
    target.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transfer }));
  }, bytes, "survey.bin");
  await page.waitForFunction(() => document.body.dataset.opened === "yes", { timeout: 120000 });
  assert.strictEqual(await page.$eval("#summary-text", (e) => e.textContent),
                     native(["survey.bin"]).stdout, "the summary of a dropped log");
}

// A damaged log says so at the top, in the numbers of the tool's lines,
// and each chart marks where the damage lies; a log damaged at its start
// is no "not a sonar log".
async function check_damaged(page) {
  const seen = [];
  for (const [log, at_start] of [["damaged.sl2", false], ["damaged_start.sl2", true]]) {
    const shown = await open_in_page(page, log);
    const summary = native([log]).stdout;
    assert.strictEqual(shown, summary);
    const skips = [...summary.matchAll(/^Skipped (\d+) damaged bytes at offset (\d+)$/gm)];
    assert.strictEqual(skips.length, 1, log + ": the tool's lines " + summary);
    const bytes = Number(skips[0][1]);
    const state = await page.evaluate(() => ({
      notice: document.getElementById("damage").hidden ? "" : document.getElementById("damage").textContent,
      verdict: document.getElementById("verdict").hidden,
      marks: chart_state.charts.map((chart) => chart.drawn.damage.length) }));
    const where = at_start ? "the first is at the very start of the log"
                           : "the first lies at 0:00:";
    assert.ok(state.notice.startsWith("This log is damaged: " + bytes.toLocaleString("en-US") +
                                      " bytes that hold no frame were skipped, in 1 place; " + where),
              log + ": " + state.notice);
    assert.strictEqual(state.verdict, true, log + ": a verdict is shown");
    if (!at_start) assert.ok(state.marks.every((n) => n === 1), log + ": marks " + state.marks);
    seen.push(log + " skipped " + bytes + " bytes at " + skips[0][2]);
  }
  return seen.join("; ");
}

// A log of the oldest format: its summary shows, with what the page says
// of it, and no copy is offered.
async function check_oldest_format(page) {
  const shown = await open_in_page(page, "oldest.sl2");
  assert.strictEqual(shown, native(["oldest.sl2"]).stdout);
  const seen = await page.evaluate(() => ({
    verdict: document.getElementById("verdict").textContent,
    cut: document.getElementById("cut-section").hidden,
    no_copy: document.getElementById("no-copy").textContent }));
  assert.deepStrictEqual(seen, {
    verdict: "This is a log of the oldest format (format number 1), whose frames logtrim does not " +
             "read: its summary below means nothing, and no copy of it is offered.",
    cut: true, no_copy: NO_COPY });
}

async function main() {
  make_logs();
  const server = await serve_page();
  const served = "127.0.0.1:" + server.address().port;
  const served_url = "http://" + served + "/logtrim.html";
  const session = await launch_browser(puppeteer, { viewport: { width: 1280, height: 720 },
      page_urls: [page_url, served_url], served_from: served });
  const { browser, page, requests, background } = session;
  await page.evaluateOnNewDocument(replace_save_picker);
  const page_errors = [];
  page.on("pageerror", (error) => page_errors.push(String(error)));
  let failed = 0;
  const row = async (label, check) => {
    if (options.only && !new RegExp(options.only).test(label)) return;
    try {
      const done = await check();
      console.log("ok   " + label.padEnd(40) + (done || ""));
    } catch (error) {
      failed++;
      console.log("FAIL " + label + "\n     " + String(process.env.LOGTRIM_TEST_STACK ? error.stack : error.message).replace(/\n/g, "\n     "));
    }
  };
  try {
    for (let i = 0; i < CASES.length; i++) {
      const c = CASES[i];
      const label = c.log + (c.time ? " -t " + (c.time === "drag" ? "drag" : c.time.join("-"))
                                    : " -c " + (c.range === "drag" ? "drag" : c.range.join(":"))) +
          (c.letters ? " -d " + c.letters : "");
      await row(label, () => run_case(browser, page, c, i));
    }
    for (const c of STREAMED) {
      await row("streamed: " + c.log + " " + c.args.join(" "),
                () => streamed_save(browser, page, served_url, c));
    }
    await row("streamed: a write that fails", () => failed_write(browser, page, served_url));
    await row("oldest format: no copy offered", () => check_oldest_format(page));
    await row("a damaged log: the notice and the marks", () => check_damaged(page));
    await row("double click saves once", () => check_double_click(browser, page));
    await row("Enter plans and never saves", () => check_enter(page));
    await row("a change marks the plan pending", () => check_pending(page));
    await row("Cancel during the first plan", () => check_cancel_plan(page));
    await row("Cancel during the open, reopen", () => check_cancel_open(page));
    await row("status bar in view at Save", () => check_status_in_view(browser, page));
    await row("zoom to the pick", () => check_zoom(page));
    await row("pictures: bottom and side-scan water", () => check_pictures(page));
    await row("colour scale switch, kept", () => check_colour_scale(page));
    await row("pick and zoom on a picture", () => check_pick_on_picture(page));
    await row("a channel without a picture", () => check_no_picture(page));
    await row("a new log starts with all picked", () => check_new_log_picks_all(page));
    await row("one time axis for all channels", () => check_time_axis(page));
    await row("track, its pick and the moment", () => check_track(page));
    await row("track of a log without positions", () => check_no_positions(page));
    await row("drop a log on the page", () => check_drop(page));
    await row("table, groups, screenshot, Tab, widths", async () => {
      // The screenshot of the README: a log open, a part picked on the chart.
      await open_in_page(page, "trip.sl2");
      await check_table(page, "trip.sl2");
      await open_in_page(page, "all_channels.sl2");
      await check_table(page, "all_channels.sl2");
      await open_in_page(page, "trip.sl2");
      await drag_on_chart(page, 0.3, 0.6);
      await read_plan(page);
      await full_page_screenshot(page, path.join(out, "page.png"));
      await set_letters(page, "s");
      await read_plan(page);
      await check_group_names(page);
      await check_keyboard(page);
      await check_widths(page);
    });
  } finally {
    await session.close();
    server.close();
  }
  if (page_errors.length) {
    failed++;
    console.log("FAIL errors in the page:\n  " + page_errors.join("\n  "));
  }
  if (requests.length) {
    failed++;
    console.log("FAIL network requests:\n  " + requests.join("\n  "));
  } else {
    console.log("ok   no network request from the page or its workers");
  }
  const hosts = [...new Set(background.map((line) => line.split(" ")[2].replace(/^https?:\/\//, "").split(/[/:]/)[0]))];
  console.log("     the browser's own calls, seen by the proxy: " + (hosts.join(", ") || "none"));
  console.log(failed ? failed + " failed" : "all passed");
  process.exit(failed ? 1 : 0);
}

main();
