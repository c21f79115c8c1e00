// The page's worker, its first part: the module's files. The log is read in
// slices straight from the chosen File, the copy goes to a device whose
// writes collect it (in a Blob, or streamed to a file the user chose), and
// the module's library is loaded with its calls made from its exports.
// worker.js, which follows, answers the page's requests.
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
// serves the library's reads from the last one. It also tells how far the
// library has read, for the progress bar.
const READ_AHEAD_BYTES = 16 << 20;
const read_ahead = { file: null, start: 0, bytes: new Uint8Array(0) };
const file_reader = new FileReaderSync();

// True when the slice held has the bytes of `file` from `position` to `end`.
function slice_holds(file, position, end) {
  return read_ahead.file === file && position >= read_ahead.start &&
         end <= read_ahead.start + read_ahead.bytes.length;
}

function read_log(stream, buffer, offset, length, position) {
  const file = stream.node.contents;
  if (position >= file.size) return 0;
  const end = Math.min(position + length, file.size);
  if (!slice_holds(file, position, end)) {
    const slice_end = Math.min(file.size, position + Math.max(READ_AHEAD_BYTES, length));
    read_ahead.bytes = new Uint8Array(
        file_reader.readAsArrayBuffer(file.slice(position, slice_end)));
    read_ahead.file = file;
    read_ahead.start = position;
  }
  const from = position - read_ahead.start;
  new Uint8Array(buffer.buffer, buffer.byteOffset + offset, end - position)
      .set(read_ahead.bytes.subarray(from, from + end - position));
  progress.done = Math.max(progress.done, end);
  post_progress(false);
  return end - position;
}

// Where the browser can suspend WebAssembly, the slices come from a byte
// stream of the file instead, read into one buffer that is reused: each
// slice that FileReaderSync reads is a new buffer, which the browser frees
// only at its next collection, and a run that reads fast holds hundreds of
// MiB of spent slices by then. The library's read of a descriptor returns,
// when the slice held does not cover it, a promise that settles once the
// stream has filled the buffer; the run is suspended meanwhile, and resumes
// with the read served from the buffer. The stream goes on from where the
// last slice ended, and starts anew at a seek.
const stream_read = { armed: false, file: null, reader: null, next: 0, buffer: null };

function close_stream() {
  if (stream_read.reader) stream_read.reader.cancel().catch(() => {});
  stream_read.reader = null;
  stream_read.file = null;
}

async function fill_read_ahead(file, position, length) {
  const want = Math.min(file.size, position + Math.max(READ_AHEAD_BYTES, length)) - position;
  if (stream_read.file !== file || stream_read.next !== position) {
    close_stream();
    stream_read.reader = file.slice(position).stream().getReader({ mode: "byob" });
    stream_read.file = file;
    stream_read.next = position;
  }
  // The slice held is overwritten: it is not the one asked for.
  read_ahead.file = null;
  let buffer = stream_read.buffer;
  if (!buffer || buffer.byteLength < want) buffer = new ArrayBuffer(Math.max(READ_AHEAD_BYTES, want));
  stream_read.buffer = null;
  let filled = 0;
  try {
    while (filled < want) {
      const { value, done } = await stream_read.reader.read(
          new Uint8Array(buffer, filled, want - filled));
      // The buffer handed to the stream comes back in `value`, even at the end.
      if (value) buffer = value.buffer;
      if (done) break;
      filled += value.byteLength;
    }
  } catch (error) {
    close_stream();
    throw error;
  }
  stream_read.buffer = buffer;
  stream_read.next = position + filled;
  read_ahead.file = file;
  read_ahead.start = position;
  read_ahead.bytes = new Uint8Array(buffer, 0, filled);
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
    const missing = stream_read.armed && missing_slice(fd, iov, iovcnt);
    if (!missing) return fd_read(fd, iov, iovcnt, pnum);
    // Should the stream fail, the read is tried again as it would be
    // without it, and fails or succeeds as that does.
    const read = () => fd_read(fd, iov, iovcnt, pnum);
    return fill_read_ahead(...missing).then(read, read);
  };
}

// --- The library ---------------------------------------------------------------------

// The library's entry points, by the names page_api.h gives them: the
// module's exports of those names, which the build takes from page_api.h.
const page_calls = {};

function make_page_calls(M) {
  for (const key of Object.keys(M)) {
    if (key.startsWith("_page_")) page_calls[key.slice(1)] = M[key];
  }
}

// Calls the library's `name` with numeric arguments; a promise of its
// result where the run can pause, its result at once otherwise.
function call_library(M, name, args) {
  const call = page_calls[name];
  if (!call) throw new Error("The library has no call " + name + ".");
  if (!M.suspendable) return call(...args);
  const run = M.promising[name] || (M.promising[name] = WebAssembly.promising(call));
  stream_read.armed = true;
  return run(...args).finally(() => { stream_read.armed = false; });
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
  read_ahead.file = null;
  read_ahead.bytes = new Uint8Array(0);
  close_stream();
  FS.mount(M.WORKERFS, { files: [file] }, LOG_FOLDER);
  FS.chdir(LOG_FOLDER);
}

// A copy of `text` in the module's memory, NUL-ended, for the caller to
// free.
function heap_string(M, text) {
  const size = M.lengthBytesUTF8(text) + 1;
  const p = M._malloc(size);
  M.stringToUTF8(text, p, size);
  return p;
}

function with_string(M, text, use) {
  const p = heap_string(M, text);
  return Promise.resolve(use(p)).finally(() => M._free(p));
}

// Calls `name(argc, argv, ...more)` with the tool's arguments, argv[0]
// included.
async function call_with_args(M, name, args, ...more) {
  const pointers = args.map((arg) => heap_string(M, arg));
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

