// The page's worker, its first part: the module's files. The log is read in
// slices straight from the chosen File, the copy goes to a device whose
// writes collect it (in a Blob, or streamed to a file the user chose), and
// the module's library is loaded with its calls made from the exports that
// page_api.h lists (PAGE_EXPORTS, placed before this file). worker.js, which
// follows, answers the page's requests.
"use strict";

const LOG_FOLDER = "/log";
const COPY_DEVICE = "/dev/logtrim-copy";
const PROGRESS_INTERVAL_MS = 100;
// The error number of a failed read or write, as the library's C library
// knows it.
const EIO = 29;

let module_ready = null;
let library = null;  // the module, once made
let printed = [];
const progress = { id: 0, done: 0, total: 0, last_post: 0 };

function printed_text() {
  return printed.length ? printed.join("\n") + "\n" : "";
}

function post_progress(force) {
  const now = performance.now();
  if (!force && now - progress.last_post < PROGRESS_INTERVAL_MS) return;
  progress.last_post = now;
  postMessage({ id: progress.id, type: "progress", done: progress.done, total: progress.total });
}

// --- The copy ------------------------------------------------------------------
// The copy collects in a buffer of COPY_BUFFER_BYTES, reused. Saved to a
// file the user chose, a full buffer is written to it while the library
// fills the other one, so that nothing of the copy gathers in memory and
// the disk works while the log is read. Saved as a download, a full buffer
// goes into the copy's Blob, which the browser may keep out of this
// worker's memory; a Blob of many writes at once costs less than one for
// each write.
const COPY_BUFFER_BYTES = 16 << 20;
const copy = {
  buffers: [],     // one for a Blob, two for a file
  current: 0,      // the buffer being filled
  used: 0,
  bytes: 0,        // bytes of the copy so far: the device's end
  blob: new Blob([]),
  file: null,      // the FileSystemWritableFileStream of the chosen file
  pending: null,   // the write of the other buffer to it, not yet done
  written: 0,      // bytes the file has taken
  failed: null,    // the error of a write to the file
  closed: false,   // the file holds the whole copy
};

function reset_copy(file) {
  copy.buffers.length = file ? 2 : Math.min(copy.buffers.length, 1);
  copy.current = 0;
  copy.used = 0;
  copy.bytes = 0;
  copy.blob = new Blob([]);
  copy.file = file;
  copy.pending = null;
  copy.written = 0;
  copy.failed = null;
  copy.closed = false;
}

function copy_buffer(n) {
  if (!copy.buffers[n]) copy.buffers[n] = new Uint8Array(COPY_BUFFER_BYTES);
  return copy.buffers[n];
}

// Empties the buffer being filled into the Blob.
function flush_to_blob() {
  if (copy.used === 0) return;
  copy.blob = new Blob([copy.blob, copy_buffer(0).subarray(0, copy.used)]);
  copy.used = 0;
}

function add_copy_bytes(bytes) {
  copy.bytes += bytes.length;
  let from = 0;
  while (from < bytes.length) {
    const buffer = copy_buffer(copy.current);
    const n = Math.min(bytes.length - from, buffer.length - copy.used);
    buffer.set(bytes.subarray(from, from + n), copy.used);
    copy.used += n;
    from += n;
    // A file's full buffer waits for the next write or the close.
    if (copy.used === buffer.length && !copy.file) flush_to_blob();
  }
}

function finished_blob() {
  flush_to_blob();
  return new Blob([copy.blob], { type: "application/octet-stream" });
}

// Writes `bytes` to the chosen file; a failure is kept, never thrown, so
// that the write may go on unwatched while the other buffer fills.
function write_to_file(bytes) {
  return copy.file.write(bytes).then(
      () => { copy.written += bytes.length; },
      (error) => { copy.failed = copy.failed || error; });
}

// Starts writing the full buffer and turns to the other one, once the
// write that last left it is done.
async function rotate_copy_buffer() {
  if (copy.pending) await copy.pending;
  if (copy.failed) throw copy.failed;
  copy.pending = write_to_file(copy_buffer(copy.current).subarray(0, copy.used));
  copy.current ^= 1;
  copy.used = 0;
}

async function finish_copy_file() {
  if (copy.pending) await copy.pending;
  if (!copy.failed && copy.used > 0) {
    await write_to_file(copy_buffer(copy.current).subarray(0, copy.used));
  }
  copy.used = 0;
  if (copy.failed) throw copy.failed;
  try {
    await copy.file.close();
  } catch (error) {
    copy.failed = error;
    throw error;
  }
  copy.closed = true;
}

function is_copy_stream(fd) {
  const stream = library.FS.getStream(fd);
  return Boolean(stream && stream.path === COPY_DEVICE);
}

// The library's writes of the copy, where it can be suspended: when the
// write would overflow the buffer, the full buffer goes to the file first.
// A failed write of the file fails the library's write, which the tool
// reports as its "Write error!".
function suspending_write(fd_write) {
  return (fd, iov, iovcnt, pnum) => {
    if (!copy.file || !is_copy_stream(fd)) return fd_write(fd, iov, iovcnt, pnum);
    if (copy.used + iov_length(iov, iovcnt) <= COPY_BUFFER_BYTES) return fd_write(fd, iov, iovcnt, pnum);
    return rotate_copy_buffer().then(() => fd_write(fd, iov, iovcnt, pnum), () => EIO);
  };
}

// The library's close of the copy, where it can be suspended: the rest of
// the copy goes to the file, which is then closed; a failure fails the
// close, which the tool reports as its "Write error!".
function suspending_close(fd_close) {
  return (fd) => {
    if (!copy.file || !is_copy_stream(fd)) return fd_close(fd);
    return finish_copy_file().then(() => fd_close(fd), () => {
      fd_close(fd);
      return EIO;
    });
  };
}

function iov_length(iov, iovcnt) {
  let length = 0;
  for (let i = 0; i < iovcnt; i++) length += library.HEAPU32[(iov >> 2) + 2 * i + 1];
  return length;
}

// The copy's sink: a character device whose writes append to the copy.
// It can be asked its position (the end of what was written), never moved.
function make_copy_device(M) {
  const FS = M.FS;
  const device = FS.makedev(64, 0);
  FS.registerDevice(device, {
    open() {},
    close() {},
    read() { return 0; },
    write(stream, buffer, offset, length) {
      // Writing to a file, the buffer always has room: the write was held
      // back until it had (suspending_write).
      if (copy.failed || (copy.file && copy.used + length > COPY_BUFFER_BYTES)) {
        throw new FS.ErrnoError(EIO);
      }
      add_copy_bytes(buffer.subarray(offset, offset + length));
      return length;
    },
    llseek(stream, offset, whence) {
      const base = whence === 1 ? stream.position : whence === 2 ? copy.bytes : 0;
      return base + offset;
    },
  });
  FS.mkdev(COPY_DEVICE, device);
}

// --- Reading the log ---------------------------------------------------------------
// The library asks for 256 KiB at a time, and each read of a File costs far
// more than its bytes, so the worker reads ahead in large slices and
// serves the library's reads from the slices it holds: the last one, and
// the one before when the two meet, so that a read across their border is
// served too. It also tells how far the library has read, for the
// progress bar.
const READ_AHEAD_BYTES = 16 << 20;
const read_ahead = { file: null, slices: [] };  // [{start, bytes, owned}], one after the other
const file_reader = new FileReaderSync();

function held_end() {
  const slices = read_ahead.slices;
  const last = slices[slices.length - 1];
  return last ? last.start + last.bytes.length : 0;
}

// True when the slices held have the bytes of `file` from `position` to `end`.
function slice_holds(file, position, end) {
  return read_ahead.file === file && read_ahead.slices.length > 0 &&
         position >= read_ahead.slices[0].start && end <= held_end();
}

// Holds a slice of `file` from `start`: after the one before when it
// follows it, else alone. `owned`: its buffer is the slice reader's, and
// goes back to it once let go.
function hold_slice(file, start, bytes, owned) {
  if (read_ahead.file !== file || held_end() !== start) let_go(0);
  read_ahead.file = file;
  read_ahead.slices.push({ start, bytes, owned });
  while (read_ahead.slices.length > 2) let_go(1);
}

// Lets go of the slices held, but the last `kept`.
function let_go(kept) {
  while (read_ahead.slices.length > kept) {
    const slice = read_ahead.slices.shift();
    if (slice.owned) give_back(slice.bytes.buffer);
  }
}

function read_log(stream, buffer, offset, length, position) {
  const file = stream.node.contents;
  if (position >= file.size) return 0;
  const end = Math.min(position + length, file.size);
  if (!slice_holds(file, position, end)) {
    const slice_end = Math.min(file.size, position + Math.max(READ_AHEAD_BYTES, length));
    hold_slice(file, position, new Uint8Array(file_reader.readAsArrayBuffer(file.slice(position, slice_end))),
               false);
  }
  const target = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, end - position);
  for (const slice of read_ahead.slices) {
    const from = Math.max(position, slice.start);
    const to = Math.min(end, slice.start + slice.bytes.length);
    if (to > from) target.set(slice.bytes.subarray(from - slice.start, to - slice.start), from - position);
  }
  progress.done = Math.max(progress.done, end);
  post_progress(false);
  return end - position;
}

// Where the browser can suspend WebAssembly, the slices come from a byte
// stream of the file instead, read by a worker of its own, the slice
// reader: it reads the next slice while the library walks this one, so
// that reading and walking share the machine's cores. Its buffers go back
// and forth between the two workers, handed over whole rather than copied,
// and are reused: a slice that FileReaderSync reads is a new buffer, which
// the browser frees only at its next collection, and a run that reads fast
// holds hundreds of MiB of spent slices by then. Three buffers: the slice
// held, the one being read and the one read ahead; a slice is let go as
// soon as the library reads past it.
//
// The library's read of a descriptor returns, when the slices held do not
// cover it, a promise that settles once the reader hands over the slice it
// needs; the run is suspended meanwhile, and resumes with the read served
// from it. The reader goes on from where the last slice ended, and starts
// anew at a seek; each start is a run of its own, and slices of an earlier
// run go back unread.
const SLICE_READER_SOURCE = `"use strict";
let current = null;   // {run, reader, next, ended}
const empty = [];     // buffers to fill
let filling = false;

async function fill() {
  if (filling) return;
  filling = true;
  while (empty.length > 0 && current && !current.ended) {
    const job = current;
    let buffer = empty.shift();
    if (buffer.byteLength === 0) buffer = new ArrayBuffer(${READ_AHEAD_BYTES});
    let filled = 0;
    let error = null;
    try {
      while (filled < buffer.byteLength) {
        const step = await job.reader.read(new Uint8Array(buffer, filled));
        // The buffer handed to the stream comes back in the step, even at the end.
        if (step.value) buffer = step.value.buffer;
        if (step.done) {
          job.ended = true;
          break;
        }
        filled += step.value.byteLength;
      }
    } catch (e) {
      error = String((e && e.message) || e);
      job.ended = true;
    }
    if (job !== current) {
      empty.push(buffer);
      continue;
    }
    postMessage({ run: job.run, position: job.next, buffer, filled, ended: job.ended, error }, [buffer]);
    job.next += filled;
  }
  filling = false;
}

onmessage = (event) => {
  const m = event.data;
  if (m.file) {
    if (current) current.reader.cancel().catch(() => {});
    current = { run: m.run, reader: m.file.slice(m.position).stream().getReader({ mode: "byob" }),
                next: m.position, ended: false };
  }
  if (m.buffer) empty.push(m.buffer);
  if (m.stop && current) {
    current.reader.cancel().catch(() => {});
    current = null;
  }
  fill();
};`;

const slice_reader = { armed: false, worker: null, run: 0, file: null, next: 0, ready: [], waiting: null };

function give_back(buffer) {
  slice_reader.worker.postMessage({ buffer }, [buffer]);
}

// Starts the slice reader's worker, where the library can be suspended, so
// that the first open does not wait for it to start.
function start_slice_reader() {
  if (slice_reader.worker || !library || !library.suspendable) return;
  const url = URL.createObjectURL(new Blob([SLICE_READER_SOURCE], { type: "text/javascript" }));
  slice_reader.worker = new Worker(url);
  URL.revokeObjectURL(url);
  slice_reader.worker.onmessage = (event) => {
    const slice = event.data;
    if (slice.run !== slice_reader.run) return give_back(slice.buffer);
    slice_reader.ready.push(slice);
    if (slice_reader.waiting) slice_reader.waiting();
  };
  for (let k = 0; k < 3; k++) give_back(new ArrayBuffer(READ_AHEAD_BYTES));
}

function start_reading(file, position) {
  start_slice_reader();
  stop_reading();
  slice_reader.file = file;
  slice_reader.next = position;
  slice_reader.worker.postMessage({ run: slice_reader.run, file, position });
}

// Ends the run: the slices read ahead go back unread.
function stop_reading() {
  slice_reader.run++;
  slice_reader.file = null;
  for (const slice of slice_reader.ready) give_back(slice.buffer);
  slice_reader.ready = [];
  if (slice_reader.worker) slice_reader.worker.postMessage({ stop: true });
}

function next_slice() {
  if (slice_reader.ready.length > 0) return Promise.resolve(slice_reader.ready.shift());
  return new Promise((resolve) => {
    slice_reader.waiting = () => {
      slice_reader.waiting = null;
      resolve(slice_reader.ready.shift());
    };
  });
}

async function fill_read_ahead(file, position, length) {
  // The slices that end before the read are done with.
  while (read_ahead.file === file && read_ahead.slices.length > 0 &&
         read_ahead.slices[0].start + read_ahead.slices[0].bytes.length <= position) {
    const slice = read_ahead.slices.shift();
    if (slice.owned) give_back(slice.bytes.buffer);
  }
  if (slice_reader.file !== file || slice_reader.next !== position) start_reading(file, position);
  for (;;) {
    const slice = await next_slice();
    if (slice.error) {
      stop_reading();
      throw new Error(slice.error);
    }
    slice_reader.next = slice.position + slice.filled;
    hold_slice(file, slice.position, new Uint8Array(slice.buffer, 0, slice.filled), true);
    if (slice.ended || slice_holds(file, position, Math.min(file.size, position + length))) return;
  }
}

// What a read of descriptor `fd` into the `iovcnt` buffers at `iov` needs
// from the log that the slice held lacks: [file, position, length], or null.
function missing_slice(fd, iov, iovcnt) {
  const stream = library.FS.getStream(fd);
  if (!stream || stream.stream_ops.read !== read_log) return null;
  const file = stream.node.contents;
  const position = stream.position;
  const end = Math.min(position + iov_length(iov, iovcnt), file.size);
  if (position >= end || slice_holds(file, position, end)) return null;
  return [file, position, end - position];
}

function suspending_read(fd_read) {
  return (fd, iov, iovcnt, pnum) => {
    const missing = slice_reader.armed && missing_slice(fd, iov, iovcnt);
    if (!missing) return fd_read(fd, iov, iovcnt, pnum);
    // Should the stream fail, the read is tried again as it would be
    // without it, and fails or succeeds as that does.
    const read = () => fd_read(fd, iov, iovcnt, pnum);
    return fill_read_ahead(...missing).then(read, read);
  };
}

// --- The library ---------------------------------------------------------------------

// The library's entry points, by the names page_api.h gives them: made
// from that one list when the module is ready.
const page_calls = {};

function make_page_calls(M) {
  for (const name of PAGE_EXPORTS) page_calls[name] = M["_" + name];
}

// Calls the library's `name` with numeric arguments; a promise of its
// result where the run can pause, its result at once otherwise.
function call_library(M, name, args) {
  const call = page_calls[name];
  if (!call) throw new Error("The library has no call " + name + ".");
  if (!M.suspendable) return call(...args);
  const run = M.promising[name] || (M.promising[name] = WebAssembly.promising(call));
  slice_reader.armed = true;
  return run(...args).finally(() => { slice_reader.armed = false; });
}

// The library's answer to its last call, as data.
function library_answer(M) {
  return JSON.parse(M.UTF8ToString(page_calls.page_answer()));
}

function load_module() {
  if (!module_ready) {
    const made = createLogtrimModule({
      print: (line) => printed.push(line),
      printErr: (line) => printed.push(line),
      suspendingCalls: { read: suspending_read, write: suspending_write, close: suspending_close },
    });
    // The factory hands back a promise of the module; a module built
    // without the build's wrapper hands back itself, with that promise in
    // `ready`.
    module_ready = Promise.resolve(made.ready || made).then((M) => {
      M.promising = {};
      library = M;
      make_page_calls(M);
      M.WORKERFS.stream_ops.read = read_log;
      make_copy_device(M);
      M.FS.mkdir(LOG_FOLDER);
      return M;
    });
  }
  return module_ready;
}

function mount_log(M, file) {
  const FS = M.FS;
  FS.chdir("/");
  try {
    FS.unmount(LOG_FOLDER);
  } catch (e) {
    // Nothing was mounted yet.
  }
  // The slices held go back to the reader, for the next log.
  let_go(0);
  read_ahead.file = null;
  stop_reading();
  FS.mount(M.WORKERFS, { files: [file] }, LOG_FOLDER);
  FS.chdir(LOG_FOLDER);
}

function with_string(M, text, use) {
  const size = M.lengthBytesUTF8(text) + 1;
  const p = M._malloc(size);
  M.stringToUTF8(text, p, size);
  return Promise.resolve(use(p)).finally(() => M._free(p));
}

// Calls `name(argc, argv, ...more)` with the tool's arguments, argv[0]
// included.
async function call_with_args(M, name, args, ...more) {
  const pointers = args.map((arg) => {
    const size = M.lengthBytesUTF8(arg) + 1;
    const p = M._malloc(size);
    M.stringToUTF8(arg, p, size);
    return p;
  });
  const argv = M._malloc(4 * (pointers.length + 1));
  pointers.forEach((p, i) => { M.HEAP32[(argv >> 2) + i] = p; });
  M.HEAP32[(argv >> 2) + pointers.length] = 0;
  try {
    return await call_library(M, name, [args.length, argv, ...more]);
  } finally {
    pointers.forEach((p) => M._free(p));
    M._free(argv);
  }
}

