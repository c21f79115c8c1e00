// The page's worker, its second part: the page's requests. It runs the
// tool's library on the chosen log and hands the page what the library
// printed and answered: the summary's numbers, the profile, the plan of a
// copy and the copy itself. One request at a time, in order. The page runs
// several of these workers side by side: one keeps the open log's profile
// and answers at once, the others run the long jobs (the exact plan, a
// zoom, a save), each of which the page may stop by ending its worker.
"use strict";

// The profile that the library holds, as the layout of its answer gives
// it: for each channel that has frames, one array per field of its
// buckets, and the cells of its picture, bucket after bucket, when it has
// one.
function read_profile(M, layout) {
  const channels = layout.channels.map((c) => {
    const buckets = {};
    layout.fields.forEach((field, f) => {
      const at = page_calls.page_profile_column(c.channel, f);
      buckets[field] = new Float64Array(M.HEAPF64.buffer, at, c.buckets).slice();
    });
    let cells = null;
    if (c.picture) {
      const at = page_calls.page_picture(c.channel);
      cells = new Uint8Array(M.HEAPU8.buffer, at, c.buckets * c.picture.rows).slice();
    }
    return Object.assign({}, c, { buckets, cells });
  });
  return { channels, extent: layout.extent, end_ms: layout.end_ms };
}

function start_request(message) {
  printed = [];
  progress.id = message.id;
  progress.done = 0;
  progress.total = message.file ? message.file.size : 0;
  progress.last_post = 0;
  post_progress(true);
}

// What a request hands back: the status, what the library printed and its
// answer, with the profile the answer lays out read into arrays.
function reply(M, status) {
  const answer = library_answer(M);
  const profile = answer.profile && answer.outcome === "done" ? read_profile(M, answer.profile) : null;
  return { status, text: printed_text(), answer, profile };
}

// Hands the library what the open's walk learned of the log, before a job
// on it in this worker: a cut of a newer-format log needs it first.
function hand_facts(M, facts) {
  const f = facts || {};
  page_calls.page_know(f.origin_known ? 1 : 0, f.origin || 0, f.clock_known ? 1 : 0, f.clock || 0);
}

// How many buckets a picture draws: about a column per pixel of a picture
// in a wide window (one 1280 pixels wide gives it 670, one 1920 wide
// 1,300). The picture's echo is most of what the open costs, and it grows
// with the buckets.
const CHART_BUCKETS = 1000;

const handlers = {
  // The summary, as `logtrim LOG` prints it and as numbers, the profile for
  // the charts and the verdict on the file, from one walk of the log.
  async open(M, message) {
    start_request(message);
    const status = await with_string(M, message.file.name,
                                     (name) => call_library(M, "page_open", [name, CHART_BUCKETS]));
    return reply(M, status);
  },

  // The copy these arguments ask for, without reading the log: its name,
  // its bounds, the estimate from the profile that `open` kept, where it
  // lies on each chart, or why the tool refuses the arguments.
  async selection(M, message) {
    start_request(message);
    return reply(M, await call_with_args(M, "page_selection", message.args));
  },

  // The frame indices of a channel that a drag between two moments picks.
  async frames_at(M, message) {
    const status = await call_library(M, "page_frames_at", [message.channel, message.from, message.to]);
    return { status, answer: library_answer(M) };
  },

  // What the copy with these arguments will hold, from a walk of the log
  // as the copy makes it, writing nothing.
  async plan(M, message) {
    start_request(message);
    hand_facts(M, message.facts);
    return reply(M, await call_with_args(M, "page_plan", message.args));
  },

  // The profile of the range or span of these arguments alone.
  async zoom(M, message) {
    start_request(message);
    hand_facts(M, message.facts);
    return reply(M, await call_with_args(M, "page_zoom", message.args, CHART_BUCKETS));
  },

  // The tool's copy run, without the summary that is on the page already.
  // The copy goes to the file the user chose (`handle`) as it is made, or
  // else into a Blob for a download.
  async save(M, message) {
    start_request(message);
    const streaming = Boolean(message.handle && M.suspendable);
    let file = null;
    if (streaming) {
      try {
        file = await message.handle.createWritable();
      } catch (error) {
        return { status: 1, text: "", not_writable: String(error.message || error) };
      }
    }
    reset_copy(file);
    hand_facts(M, message.facts);
    try {
      const status = await call_with_args(M, "page_save", message.args);
      const answer = { status, text: printed_text(), answer: library_answer(M),
                       size: copy.bytes, streamed: streaming };
      if (streaming) {
        // A run that made no copy, or failed making it, leaves the file as
        // it was.
        if (!copy.closed) await copy.file.abort().catch(() => {});
        if (copy.failed) {
          answer.write_error = String(copy.failed.message || copy.failed);
          // What the chosen file holds now, for the user to know.
          const left = await message.handle.getFile().catch(() => null);
          answer.file_size = left ? left.size : null;
        }
      } else if (status === 0) {
        answer.blob = finished_blob();
      }
      return answer;
    } finally {
      reset_copy(null);
    }
  },

  // A walk of a log made in memory, so that the browser has the walk's
  // code at full speed before the first log is opened.
  async warm_up(M) {
    const status = await call_library(M, "page_warm_up", []);
    printed = [];
    return { status };
  },

  // Each channel group's letter with the names of its channels, and
  // whether this browser can suspend the library (to save as it copies).
  async groups(M) {
    await call_library(M, "page_groups", []);
    return { groups: library_answer(M).groups, suspendable: Boolean(M.suspendable) };
  },
};

let queue = Promise.resolve();

onmessage = (event) => {
  const message = event.data;
  queue = queue.then(async () => {
    try {
      const M = await load_module();
      if (message.file) mount_log(M, message.file);
      const start = performance.now();
      const result = await handlers[message.type](M, message);
      post_progress(true);
      // The profile's arrays are handed over whole, not copied.
      const arrays = [];
      for (const c of result.profile ? result.profile.channels : []) {
        for (const column of Object.values(c.buckets)) arrays.push(column.buffer);
        if (c.cells) arrays.push(c.cells.buffer);
      }
      postMessage({ id: message.id, type: "done", run_ms: performance.now() - start, ...result }, arrays);
    } catch (error) {
      postMessage({ id: message.id, type: "failed", error: String(error && error.stack || error) });
    }
  });
};
