#!/usr/bin/env node
// Times the page against the browser's own floors and the native tool on
// generated logs, in one run and one browser:
//
//   bench/web_bench.cjs [--rounds N] [--page HTML] [--before HTML] [--native BUILD]
//                       [--modules DIR] [SIZE ...]
//
// SIZE is what make_test_log takes (default 256M and 1G); HTML the built
// page (build/web/logtrim.html); --before an earlier build of the page,
// timed in the same rounds; BUILD a native release build (build/release);
// DIR where web/test/install_node_modules.sh put puppeteer-core
// (build/npm/node_modules).
//
// The pages and the floors are served from a loopback address, so that
// they have an origin and with it a private file system: the page saves
// its copy into a file of it, handed over in place of the save picker's,
// as it would into a file the user picked. A page without that path
// downloads its copy as a Blob.
//
// What is timed, each round, with the log in a fresh folder on tmpfs
// (/dev/shm) and its page cache warm:
// - open: from handing the file to the page's chooser to the charts shown;
// - plan: from ticking P to the exact figure of the copy shown;
// - copy: from pressing the button that starts the whole copy (by time,
//   -t 0:00:00-, the page's own way; -c 0:-1 on a page without it) to
//   the file complete (closed, or its download complete);
// - the read floor: a worker reads the File once through its stream into
//   one reused buffer and does nothing else;
// - the copy floors: the same read, every byte written once to a file of
//   the private file system, or once into a Blob that is then downloaded;
// - the native tool: `logtrim LOG`, `logtrim -t 0- LOG` and `logtrim -c 0:-1
//   LOG`, whole runs; each page's copy is set against the tool's run of the
//   same kind.
// Medians of the rounds are printed, each against its floor and the tool.
// One more open and copy of each page, untimed, sample the resident memory
// of all the browser's processes together, every 50 ms, against its level
// just before each starts.
"use strict";

const child_process = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");

const REPO = path.dirname(__dirname);
const { launch_browser, expect_download } = require(path.join(REPO, "web/test/browser.cjs"));

function parse_options(argv) {
  const options = {
    rounds: 3,
    page: path.join(REPO, "build/web/logtrim.html"),
    before: null,
    native: path.join(REPO, "build/release"),
    modules: path.join(REPO, "build/npm/node_modules"),
    sizes: [],
  };
  for (let i = 0; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, "");
    if (key in options && key !== "sizes") options[key] = argv[++i];
    else options.sizes.push(argv[i]);
  }
  options.rounds = Number(options.rounds);
  if (options.sizes.length === 0) options.sizes = ["256M", "1G"];
  return options;
}

const options = parse_options(process.argv.slice(2));
// The tool runs in the log's folder: its build is named by a path of its own.
options.native = path.resolve(options.native);
const puppeteer = require(path.join(path.resolve(options.modules), "puppeteer-core"));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const seconds = () => Number(process.hrtime.bigint()) / 1e9;
const mib = (bytes) => (bytes / 1048576).toFixed(0) + " MiB";

function timed_native(args, cwd) {
  const start = seconds();
  const result = child_process.spawnSync(path.join(options.native, "logtrim"), args,
                                         { cwd, stdio: ["ignore", "ignore", "inherit"] });
  const elapsed = seconds() - start;
  if (result.status !== 0) throw new Error("logtrim " + args.join(" ") + " failed");
  return elapsed;
}

function warm(file) {
  child_process.spawnSync("cat", [file], { stdio: ["ignore", "ignore", "inherit"] });
}

// --- The floors -----------------------------------------------------------------
// One page whose worker reads the chosen File through its stream into one
// reused buffer of the page's slice size, and with `mode` "file" writes each
// slice to a file of the private file system, with "blob" adds it to a Blob
// that the page then downloads.
const FLOOR_PAGE = `<!DOCTYPE html><link rel="icon" href="data:,"><input type="file" id="f"><script>
const worker = new Worker(URL.createObjectURL(new Blob([\`onmessage = async (event) => {
  const { file, mode } = event.data;
  let buffer = new ArrayBuffer(16 << 20);
  const reader = file.stream().getReader({ mode: "byob" });
  let writable = null;
  let blob = new Blob([]);
  if (mode === "file") {
    const root = await navigator.storage.getDirectory();
    writable = await (await root.getFileHandle("floor.sl2", { create: true })).createWritable();
  }
  for (let done = false; !done;) {
    let filled = 0;
    while (filled < buffer.byteLength) {
      const step = await reader.read(new Uint8Array(buffer, filled));
      if (step.value) buffer = step.value.buffer;
      if (step.done) { done = true; break; }
      filled += step.value.byteLength;
    }
    const slice = new Uint8Array(buffer, 0, filled);
    if (writable) await writable.write(slice);
    else if (mode === "blob") blob = new Blob([blob, slice]);
  }
  if (writable) await writable.close();
  postMessage(mode === "blob" ? blob : null);
};\`])));
worker.onmessage = (event) => {
  if (event.data) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(event.data);
    link.download = "floor.sl2";
    link.click();
  }
  document.body.dataset.done = "yes";
};
document.getElementById("f").onchange = (event) =>
    worker.postMessage({ file: event.target.files[0], mode: location.hash.slice(1) });
</script>`;

async function floor(page, url, log, mode, browser, downloads) {
  // A change of the fragment alone would not load the page again.
  await page.goto("about:blank");
  await page.goto(url + "#" + mode);
  await clear_private_files(page);
  const download = mode === "blob" ? expect_download(browser, downloads) : null;
  const start = seconds();
  await (await page.$("#f")).uploadFile(log);
  await page.waitForFunction(() => document.body.dataset.done === "yes", { timeout: 600000, polling: 10 });
  if (download) fs.rmSync(path.join(downloads, await download));
  return seconds() - start;
}

// --- The pages ------------------------------------------------------------------------

// In place of the save picker: a file of the origin's private file system.
function replace_save_picker() {
  window.showSaveFilePicker = async (options) => {
    const root = await navigator.storage.getDirectory();
    return root.getFileHandle(options.suggestedName, { create: true });
  };
}

async function clear_private_files(page) {
  await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    for await (const name of root.keys()) await root.removeEntry(name);
  });
}

// The open, timed; with `watch`, the memory of the browser's processes
// sampled through it, as `peak`.
async function page_open(page, url, log, watch) {
  await page.goto(url);
  await clear_private_files(page);
  const input = await page.$("#file-input");
  const stop = watch ? watch() : null;
  const start = seconds();
  await input.uploadFile(log);
  await page.waitForFunction(() => document.body.dataset.opened === "yes",
                             { timeout: 600000, polling: 10 });
  const elapsed = seconds() - start;
  const peak = stop ? await stop() : null;
  await wait_plan(page);
  return watch ? { elapsed, peak } : elapsed;
}

async function wait_plan(page) {
  await page.waitForFunction(() => document.getElementById("plan").dataset.state === "ready" &&
                                   document.body.dataset.jobs === "0", { timeout: 600000, polling: 10 });
}

// Ticks P (or takes the tick off): the copy changes, and its exact figure
// has to be worked out from the log again.
async function page_plan(page) {
  const before = await page.$eval("#plan", (e) => e.dataset.frames);
  const start = seconds();
  await page.click("#drop-p");
  await page.waitForFunction((before) => {
    const plan = document.getElementById("plan");
    return plan.dataset.state === "ready" && plan.dataset.frames !== before;
  }, { timeout: 600000, polling: 10 }, before);
  return seconds() - start;
}

// The whole copy without letters, by the page's default pick (the whole log
// by time, or by frame index on an earlier page), saved as the page saves.
async function page_copy(page, browser, downloads, watch) {
  if (await page.$eval("#drop-p", (e) => e.checked)) await page.click("#drop-p");
  await wait_plan(page);
  await page.evaluate(() => { document.body.dataset.saved = ""; });
  const download = expect_download(browser, downloads);
  await page.click("#save-button");
  // A page that asks before a copy of the whole log starts it at "Save anyway".
  const confirm = await page.$("#confirm:not([hidden]) #confirm-save");
  const stop = watch ? watch() : null;
  const start = seconds();
  if (confirm) await confirm.click();
  await page.waitForFunction(() => document.body.dataset.saved !== "", { timeout: 600000, polling: 10 });
  let elapsed = seconds() - start;
  const saved = await page.evaluate(() => document.body.dataset.saved);
  if (!saved.endsWith(".sl2")) throw new Error("the page did not save: " + saved);
  // Streamed, the file is complete when the page says it saved it;
  // downloaded, when the download is.
  const streamed = await page.evaluate(() => document.body.dataset.saved_to === "file");
  if (!streamed) {
    fs.rmSync(path.join(downloads, await download));
    elapsed = seconds() - start;
  }
  const peak = stop ? await stop() : null;
  await clear_private_files(page);
  return { elapsed, peak, streamed };
}

// --- Memory of all the browser's processes -------------------------------------------

function process_tree(root) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync("/proc/" + entry + "/stat", "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch (error) {
      // Gone already.
    }
  }
  const all = [];
  const visit = (pid) => {
    all.push(pid);
    for (const child of children.get(pid) || []) visit(child);
  };
  visit(root);
  return all;
}

function resident_kib(pid) {
  try {
    const status = fs.readFileSync("/proc/" + pid + "/status", "utf8");
    return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
  } catch (error) {
    return 0;
  }
}

function total_resident_kib(root) {
  return process_tree(root).reduce((sum, pid) => sum + resident_kib(pid), 0);
}

// Starts sampling; the function returned stops it and gives the level at
// the start and the peak.
function memory_watch(root) {
  return () => {
    const level = { before: total_resident_kib(root), peak: 0 };
    let stopped = false;
    const sampling = (async () => {
      while (!stopped) {
        level.peak = Math.max(level.peak, total_resident_kib(root));
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    })();
    return async () => {
      stopped = true;
      await sampling;
      return level;
    };
  };
}

// --- A size ----------------------------------------------------------------------------

async function bench_size(size, session, folder, urls) {
  const { browser, page } = session;
  const downloads = path.join(folder, "downloads");
  fs.mkdirSync(downloads);
  const log = path.join(folder, "bench.sl2");
  const made = child_process.spawnSync(path.join(options.native, "make_test_log"), [log, size]);
  if (made.status !== 0) throw new Error("make_test_log failed");
  const pages = { after: urls.page, ...(urls.before ? { before: urls.before } : {}) };
  const runs = { native_scan: [], native_copy: [], native_time_copy: [], read_floor: [],
                 file_floor: [], blob_floor: [] };
  for (const name of Object.keys(pages)) {
    for (const what of ["open", "plan", "copy"]) runs[name + "_" + what] = [];
  }
  for (let round = 0; round < options.rounds; round++) {
    warm(log);
    runs.native_scan.push(timed_native(["bench.sl2"], folder));
    runs.native_copy.push(timed_native(["-c", "0:-1", "bench.sl2"], folder));
    fs.rmSync(path.join(folder, "bench_0--1.sl2"));
    runs.native_time_copy.push(timed_native(["-t", "0-", "bench.sl2"], folder));
    fs.rmSync(path.join(folder, "bench_0m00s-end.sl2"));
    for (const [name, url] of Object.entries(pages)) {
      warm(log);
      runs[name + "_open"].push(await page_open(page, url, log));
      runs[name + "_plan"].push(await page_plan(page));
      warm(log);
      runs[name + "_copy"].push((await page_copy(page, browser, downloads, null)).elapsed);
    }
    warm(log);
    runs.read_floor.push(await floor(page, urls.floor, log, "read", browser, downloads));
    warm(log);
    runs.file_floor.push(await floor(page, urls.floor, log, "file", browser, downloads));
    warm(log);
    runs.blob_floor.push(await floor(page, urls.floor, log, "blob", browser, downloads));
  }
  // Memory in opens and copies of their own, each page freshly loaded.
  const memory = {};
  for (const [name, url] of Object.entries(pages)) {
    const opened = await page_open(page, url, log, memory_watch(browser.process().pid));
    const copy = await page_copy(page, browser, downloads, memory_watch(browser.process().pid));
    memory[name] = { open: opened.peak, copy: copy.peak, streamed: copy.streamed };
  }
  return { size, bytes: fs.statSync(log).size, runs, memory };
}

function report(result) {
  const m = Object.fromEntries(Object.entries(result.runs).map(([k, v]) => [k, median(v)]));
  const size = mib(result.bytes);
  const row = (what, time, floor_name, floor, tool) => console.log(
      "| " + size + " | " + what + " | " + time.toFixed(3) + " | " +
      (floor ? floor_name + " " + floor.toFixed(3) + " | " + (time / floor).toFixed(2) : " | ") + " | " +
      (tool ? (time / tool).toFixed(2) : "") + " | " + (result.bytes / 1048576 / time).toFixed(0) + " |");
  for (const name of ["after", "before"]) {
    if (!m[name + "_open"]) continue;
    const label = name === "after" ? "page" : "before";
    // The page picks by time; an earlier page by frame index.
    const tool_copy = name === "after" ? m.native_time_copy : m.native_copy;
    row(label + ": open (file chosen to pictures shown)", m[name + "_open"], "read floor", m.read_floor, m.native_scan);
    row(label + ": plan's exact figure", m[name + "_plan"], "read floor", m.read_floor, null);
    const streamed = result.memory[name] && result.memory[name].streamed;
    row(label + ": whole copy (" + (name === "after" ? "-t 0:00:00-" : "-c 0:-1") + ", " +
        (streamed ? "to a file" : "download") + ")", m[name + "_copy"],
        streamed ? "file floor" : "Blob floor", streamed ? m.file_floor : m.blob_floor, tool_copy);
  }
  row("read floor: the File read once", m.read_floor, "", 0, null);
  row("copy floor: read once, written to a file", m.file_floor, "", 0, null);
  row("copy floor: read once, into a Blob, downloaded", m.blob_floor, "", 0, null);
  row("logtrim LOG", m.native_scan, "", 0, null);
  row("logtrim -c 0:-1 LOG", m.native_copy, "", 0, null);
  row("logtrim -t 0- LOG", m.native_time_copy, "", 0, null);
  for (const [name, levels] of Object.entries(result.memory)) {
    for (const what of ["open", "copy"]) {
      const level = levels[what];
      console.log("memory of the browser's processes during the " + (name === "after" ? "page's" : "earlier page's") +
                  " " + what + " of " + size + ": " + mib(level.before * 1024) + " before, peak " +
                  mib(level.peak * 1024) + ", + " + mib((level.peak - level.before) * 1024));
    }
  }
  console.log("rounds: " + JSON.stringify(Object.fromEntries(Object.entries(result.runs).map(
      ([k, v]) => [k, v.map((x) => Number(x.toFixed(3)))]))));
}

function serve(files) {
  const server = http.createServer((request, response) => {
    const body = files[request.url.split("#")[0]];
    response.writeHead(body ? 200 : 404, { "content-type": "text/html; charset=utf-8" });
    response.end(body || "");
  });
  // The browser may drop a connection it no longer wants at any time.
  server.on("connection", (socket) => socket.on("error", () => {}));
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function main() {
  const server = await serve({
    "/logtrim.html": fs.readFileSync(options.page),
    ...(options.before ? { "/before.html": fs.readFileSync(options.before) } : {}),
    "/floor.html": FLOOR_PAGE,
  });
  const host = "127.0.0.1:" + server.address().port;
  const urls = { page: "http://" + host + "/logtrim.html", floor: "http://" + host + "/floor.html",
                 before: options.before ? "http://" + host + "/before.html" : null };
  console.log("| log | pass | s | against its floor | x floor | x logtrim | MiB/s |");
  console.log("|---|---|---:|---|---:|---:|---:|");
  try {
    for (const size of options.sizes) {
      // A fresh browser for each size, its profile (which holds the
      // private file system and the Blobs it keeps on disk) on tmpfs too.
      const folder = fs.mkdtempSync(path.join(fs.existsSync("/dev/shm") ? "/dev/shm" : os.tmpdir(),
                                              "logtrim-web-bench-"));
      const session = await launch_browser(puppeteer, { viewport: { width: 1280, height: 720 },
          profile_parent: folder, served_from: host,
          extra_args: (process.env.LOGTRIM_CHROMIUM_FLAGS || "").split(" ").filter(Boolean),
          page_urls: Object.values(urls).filter(Boolean).flatMap((u) => [u, u + "#read", u + "#file", u + "#blob"]) });
      await session.page.evaluateOnNewDocument(replace_save_picker);
      try {
        report(await bench_size(size, session, folder, urls));
        if (session.requests.length) console.log("network requests: " + session.requests.join(", "));
      } finally {
        await session.close();
        fs.rmSync(folder, { recursive: true, force: true });
      }
    }
  } finally {
    server.close();
  }
}

main().catch((error) => {
  console.log(error.stack);
  process.exit(1);
});
