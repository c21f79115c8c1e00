#include "ops/cutter.h"

#include <sys/types.h>

#include <bitset>
#include <cstdint>
#include <cstring>

#include "ops/selection.h"
#include "sonarlog/byte_order.h"
#include "sonarlog/channels.h"
#include "sonarlog/frame_header.h"
#include "sonarlog/frame_walk.h"
#include "sonarlog/run_outcome.h"

namespace logtrim {

namespace {

// Where the copy stands: the output position of the next frame and, per
// channel, of the latest kept frame, as the bytes every kept header
// carries, plus the size of the latest kept frame (in the older format its
// recorded block size), which becomes the next one's previous size.
struct copy_state {
  std::uint64_t position = 0;
  unsigned char offset_table[4 * CHANNEL_COUNT] = {};
  /// The newer format's slot of the 3D side-scan channel.
  std::uint32_t latest_3d = 0;
  std::uint16_t remembered_size = 0;
};

// Kept frames gathered back to back in the walk's buffer, to go out with
// one write.
struct frame_run {
  unsigned char* start = nullptr;
  std::size_t size = 0;
};

bool write_all(std::FILE* out, const void* bytes, std::size_t size) {
  return std::fwrite(bytes, 1, size, out) == size;
}

// The cut's selection and what it knows of the log: its layout and where
// its time counts from. A time cut makes each channel of the copy count its
// frames from 0: channels count their own frames at their own rates, so no
// one index suits them all.
struct cut_walk {
  selection kept = run_selection();
  log_facts facts;
};

// Per channel number, for every number a header can carry: the frame index
// of its first kept frame in a time cut, and whether a frame of it was
// kept. Static, like the walk's buffer: one cut at a time, and no
// allocation.
constexpr std::size_t CHANNEL_NUMBERS = 1 << 16;
std::uint32_t first_kept_index[CHANNEL_NUMBERS];
std::bitset<CHANNEL_NUMBERS> channel_kept;

bool is_kept(cut_walk& c, const frame_walk& w) {
  // The older format's time origin is the first frame's, as the walk finds
  // it; the newer format's is known before the walk.
  if (!c.facts.origin_known) learn_frame(c.facts, w);
  const frame_fields& h = w.header;
  return keeps_frame(c.kept, h.channel, h.frame_index, time_since_start(c.facts, h.time_ms));
}

// The index a kept frame gets in the copy: from the start of the range, or
// for a time cut from its channel's first kept frame. Notes the channel's
// first kept frame; returns whether this is it.
std::uint32_t copied_index(const selection& s, const frame_fields& h, bool& first_of_channel) {
  first_of_channel = !channel_kept[h.channel];
  if (first_of_channel) {
    channel_kept[h.channel] = true;
    first_kept_index[h.channel] = h.frame_index;
  }
  if (!s.by_time) return h.frame_index - s.from;
  return h.frame_index - first_kept_index[h.channel];
}

// The kept frame's position in the copy, as its low 32 bits, noted as the
// latest of its channel. Channels above 5 have no slot but the newer
// format's 3D side-scan; they keep the table as it stands.
std::uint32_t note_kept_position(copy_state& state, std::uint16_t channel) {
  std::uint32_t position = static_cast<std::uint32_t>(state.position);
  if (channel < CHANNEL_COUNT) store_u32le(state.offset_table + 4 * channel, position);
  if (channel == SIDESCAN_3D_CHANNEL) state.latest_3d = position;
  return position;
}

// Rewrites the position and order fields of a kept frame of the older
// format where it lies in the buffer, field by field; every other byte
// stays as it was read.
void rewrite_older_header(const cut_walk& c, const frame_walk& w, unsigned char* bytes,
                          copy_state& state) {
  namespace f = frame_field;
  const frame_fields& h = w.header;
  std::uint32_t position = note_kept_position(state, h.channel);
  bool first_of_channel = false;
  store_u32le(bytes + f::FRAME_OFFSET, position);
  std::memcpy(bytes + f::LAST_FRAME_OFFSET, state.offset_table, sizeof state.offset_table);
  store_u16le(bytes + f::PREVIOUS_BLOCK_SIZE, state.remembered_size);
  store_u32le(bytes + f::FRAME_INDEX, copied_index(c.kept, h, first_of_channel));
  state.remembered_size = h.block_size;
}

// The same in the newer format: the position, the previous kept frame's
// size and the index; the latest-frame slots in the headers that have them
// (168-byte headers of channels 0 to 5 and of the 3D side-scan: a 128-byte
// header's bytes there are sonar data); and each channel's first kept frame
// dated by the log's clock, from which readers date every frame by its time.
void rewrite_newer_header(const cut_walk& c, const frame_walk& w, unsigned char* bytes,
                          copy_state& state) {
  namespace n = newer_field;
  const frame_fields& h = w.header;
  std::uint32_t position = note_kept_position(state, h.channel);
  bool first_of_channel = false;
  store_u32le(bytes + n::FRAME_OFFSET, position);
  store_u16le(bytes + n::PREVIOUS_FRAME_SIZE, state.remembered_size);
  store_u32le(bytes + n::FRAME_INDEX, copied_index(c.kept, h, first_of_channel));
  if (newer_header_has_slots(w.header_size, h.channel)) {
    std::memcpy(bytes + n::LAST_FRAME_OFFSET, state.offset_table, sizeof state.offset_table);
    store_u32le(bytes + n::LAST_3D_FRAME_OFFSET, state.latest_3d);
  }
  if (first_of_channel && c.facts.clock_known) store_u32le(bytes + n::UNIT_CLOCK, c.facts.clock);
  state.remembered_size = static_cast<std::uint16_t>(w.size);
}

void rewrite_kept_header(const cut_walk& c, const frame_walk& w, unsigned char* bytes,
                         copy_state& state) {
  if (c.facts.format.newer)
    rewrite_newer_header(c, w, bytes, state);
  else
    rewrite_older_header(c, w, bytes, state);
  state.position += w.size;
}

// Moves a kept frame down to the end of the run, over the frames dropped
// since, which the walk has passed and needs no more.
unsigned char* append_to_run(frame_run& run, unsigned char* bytes, std::size_t size) {
  if (run.size == 0) run.start = bytes;
  unsigned char* at = run.start + run.size;
  if (at != bytes) std::memmove(at, bytes, size);
  run.size += size;
  return at;
}

bool write_run(std::FILE* out, frame_run& run) {
  bool written = run.size == 0 || write_all(out, run.start, run.size);
  run = {};
  return written;
}

// Starts a cut of the log `in`, standing just after its file header: the
// facts are those given, or in the newer format learned from a walk of its
// own, after which `in` stands after the file header again. False on a
// read error.
bool start_cut(std::FILE* in, const file_header& fh, const log_facts* known, cut_walk& cut) {
  if (!facts_for_walk(in, fh, known, true, cut.facts)) return false;
  cut.kept.format = cut.facts.format;
  channel_kept.reset();
  return true;
}

// The kept frames of what the walk holds go out with one write before it
// reads the log again, which reuses the buffer: one write per block of the
// log, however many frames are dropped between them. A frame whose data the
// end of the file cuts off is left out, so that the copy stays a consistent
// log.
run_outcome copy_frames(std::FILE* in, std::FILE* out, cut_walk& cut, copy_state& state) {
  frame_walk w;
  start_walk(w, in, FILE_HEADER_SIZE, cut.facts.format);
  frame_run run;
  walk_step step;
  for (;;) {
    if (walk_reads_next(w) && !write_run(out, run)) return run_outcome::write_error;
    step = next_frame(w);
    if (step == walk_step::damage) continue;
    if (step != walk_step::frame) break;
    if (!is_kept(cut, w)) continue;
    rewrite_kept_header(cut, w, append_to_run(run, w.bytes, w.size), state);
  }
  if (!write_run(out, run)) return run_outcome::write_error;
  return step == walk_step::read_error ? run_outcome::read_error : run_outcome::done;
}

run_outcome copy_file_and_frames(std::FILE* in, std::FILE* out, const log_facts* known) {
  file_header fh;
  if (!read_file_header(in, fh)) return run_outcome::read_error;
  cut_walk cut;
  if (!start_cut(in, fh, known, cut)) return run_outcome::read_error;
  if (!write_all(out, fh.bytes, sizeof fh.bytes)) return run_outcome::write_error;

  // The position is asked of the stream once; after that every byte that
  // goes out is counted, which saves a system call per frame.
  copy_state state;
  off_t start = ftello(out);
  state.position = start >= 0 ? static_cast<std::uint64_t>(start) : FILE_HEADER_SIZE;
  return copy_frames(in, out, cut, state);
}

}  // namespace

run_outcome copy_log(std::FILE* in, std::FILE* out, const log_facts* known) {
  run_outcome outcome = copy_file_and_frames(in, out, known);
  // Buffered bytes reach the file only here, so the close is a write too.
  if (std::fclose(out) != 0 && outcome == run_outcome::done) outcome = run_outcome::write_error;
  return outcome;
}

int cut_log(std::FILE* in, std::FILE* out) {
  run_outcome outcome = copy_log(in, out);
  print_outcome(outcome);
  return outcome == run_outcome::done ? 1 : 0;
}

int measure_cut(std::FILE* in, cut_size& size, const log_facts* known) {
  size = {};
  file_header fh;
  cut_walk cut;
  if (!read_file_header(in, fh) || !start_cut(in, fh, known, cut)) {
    print_outcome(run_outcome::read_error);
    return 0;
  }
  size.bytes = FILE_HEADER_SIZE;
  frame_walk w;
  start_walk(w, in, FILE_HEADER_SIZE, cut.facts.format);
  walk_step step;
  while ((step = next_frame(w)) == walk_step::frame || step == walk_step::damage) {
    if (step == walk_step::damage || !is_kept(cut, w)) continue;
    ++size.frames;
    size.bytes += w.size;
  }
  if (step == walk_step::read_error) {
    print_outcome(run_outcome::read_error);
    return 0;
  }
  size.log_bytes = walked_bytes(w);
  return 1;
}

}  // namespace logtrim
