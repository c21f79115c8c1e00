#include "tools/copy_check.h"

#include <sys/types.h>

#include <cstring>
#include <optional>
#include <vector>

#include "sonarlog/byte_order.h"
#include "sonarlog/frame_header.h"
#include "sonarlog/frame_walk.h"

namespace logtrim {

namespace {

namespace f = frame_field;
namespace n = newer_field;

constexpr std::uint64_t FOUR_GIB = std::uint64_t{1} << 32;
// Frame data is compared in pieces of this size.
constexpr std::size_t PIECE_SIZE = 16384;

struct walk {
  const copy_selection& selection;
  copy_report& report;
  log_format format;
  std::uint64_t position = FILE_HEADER_SIZE;  // of the next frame in the copy
  std::uint32_t latest[NEWER_SLOT_COUNT] = {};
  std::uint16_t previous_size = 0;
  bool origin_known = false;
  std::uint32_t time_origin = 0;
  bool clock_known = false;
  std::uint32_t clock = 0;
  // Per channel number, the index of its first kept frame.
  std::vector<std::optional<std::uint32_t>> first_index =
      std::vector<std::optional<std::uint32_t>>(1 << 16);
};

bool read_exactly(std::FILE* in, unsigned char* bytes, std::size_t size) {
  return std::fread(bytes, 1, size, in) == size;
}

std::string fault(const walk& w, const std::string& what) {
  return "frame " + std::to_string(w.report.copied_frames) + " at " +
         std::to_string(w.position) + " of the copy: " + what;
}

bool is_selected(walk& w, const frame_fields& h) {
  // The older format counts from the first frame, the newer from its
  // smallest time, known before the walk.
  if (!w.origin_known) {
    w.time_origin = h.time_ms;
    w.origin_known = true;
  }
  if (!w.selection.by_time) return true;
  std::uint32_t time = h.time_ms - w.time_origin;
  return time >= w.selection.from_ms && time <= w.selection.to_ms;
}

// Notes the kept frame's index as its channel's first when it is; returns
// whether it is.
bool note_first_of_channel(walk& w, std::uint16_t channel, std::uint32_t index) {
  std::optional<std::uint32_t>& first = w.first_index[channel];
  if (first) return false;
  first = index;
  return true;
}

bool in_field(std::size_t i, std::size_t offset, std::size_t size) {
  return i >= offset && i < offset + size;
}

bool is_rewritten_older_byte(const walk& w, std::size_t i) {
  return i < f::BLOCK_SIZE || in_field(i, f::PREVIOUS_BLOCK_SIZE, 2) ||
         (w.selection.by_time && in_field(i, f::FRAME_INDEX, 4));
}

// Compares one older-format frame header of the log with its copy and
// checks the copy's rewritten fields against the copy's own 64-bit walk.
std::string check_older_header(walk& w, const unsigned char* log, const unsigned char* copy) {
  for (std::size_t i = 0; i < FRAME_HEADER_SIZE; ++i)
    if (!is_rewritten_older_byte(w, i) && log[i] != copy[i])
      return fault(w, "a header byte that is copied as it is differs");
  std::uint32_t low_bits = static_cast<std::uint32_t>(w.position);
  std::uint16_t channel = load_u16le(copy + f::CHANNEL);
  std::uint32_t index = load_u32le(log + f::FRAME_INDEX);
  note_first_of_channel(w, channel, index);
  if (channel < CHANNEL_COUNT) w.latest[channel] = low_bits;
  if (load_u32le(copy + f::FRAME_OFFSET) != low_bits)
    return fault(w, "frame_offset is not the low 32 bits of the position");
  for (std::size_t c = 0; c < CHANNEL_COUNT; ++c)
    if (load_u32le(copy + f::LAST_FRAME_OFFSET + 4 * c) != w.latest[c])
      return fault(w, "a last_frame_offset is not the latest frame of its channel");
  if (load_u16le(copy + f::PREVIOUS_BLOCK_SIZE) != w.previous_size)
    return fault(w, "previous_block_size is not the block size of the frame before");
  w.previous_size = load_u16le(copy + f::BLOCK_SIZE);
  if (w.selection.by_time && load_u32le(copy + f::FRAME_INDEX) != index - *w.first_index[channel])
    return fault(w, "frame_index does not count from the channel's first kept frame");
  return "";
}

// What a copy rewrites in a newer-format header: the position, the
// previous size, in a time cut the index, the slots where the header has
// them and the clock in a channel's first kept frame of a log that has one.
struct newer_rewrites {
  bool index = false;
  bool slots = false;
  bool clock = false;
};

bool is_rewritten_newer_byte(const newer_rewrites& r, std::size_t i) {
  return in_field(i, n::FRAME_OFFSET, 4) || in_field(i, n::PREVIOUS_FRAME_SIZE, 2) ||
         (r.index && in_field(i, n::FRAME_INDEX, 4)) ||
         (r.slots && in_field(i, n::LAST_FRAME_OFFSET, 4 * CHANNEL_COUNT)) ||
         (r.slots && in_field(i, n::LAST_3D_FRAME_OFFSET, 4)) ||
         (r.clock && in_field(i, n::UNIT_CLOCK, 4));
}

// The same for a newer-format header of `header_size` bytes and a frame of
// `size`. Slots belong in the 168-byte headers of channels 0 to 5 and 9;
// in a 128-byte header bytes 128 on are data, compared as such.
std::string check_newer_header(walk& w, const unsigned char* log, const unsigned char* copy,
                               std::size_t header_size, std::size_t size) {
  std::uint16_t channel = load_u16le(log + n::CHANNEL);
  std::uint32_t index = load_u32le(log + n::FRAME_INDEX);
  bool first = note_first_of_channel(w, channel, index);
  newer_rewrites r{.index = w.selection.by_time,
                   .slots = newer_header_has_slots(header_size, channel),
                   .clock = first && w.clock_known};
  for (std::size_t i = 0; i < header_size; ++i)
    if (!is_rewritten_newer_byte(r, i) && log[i] != copy[i])
      return fault(w, "header byte " + std::to_string(i) + ", copied as it is, differs");
  std::uint32_t low_bits = static_cast<std::uint32_t>(w.position);
  if (channel < CHANNEL_COUNT) w.latest[channel] = low_bits;
  if (channel == SIDESCAN_3D_CHANNEL) w.latest[CHANNEL_COUNT] = low_bits;
  if (load_u32le(copy + n::FRAME_OFFSET) != low_bits)
    return fault(w, "offset 0 is not the low 32 bits of the position");
  if (load_u16le(copy + n::PREVIOUS_FRAME_SIZE) != w.previous_size)
    return fault(w, "offset 10 is not the size of the kept frame before");
  w.previous_size = static_cast<std::uint16_t>(size);
  if (r.index && load_u32le(copy + n::FRAME_INDEX) != index - *w.first_index[channel])
    return fault(w, "the index does not count from the channel's first kept frame");
  for (std::size_t k = 0; r.slots && k < NEWER_SLOT_COUNT; ++k)
    if (load_u32le(copy + newer_slot_offset(k)) != w.latest[k])
      return fault(w, "the slot at " + std::to_string(newer_slot_offset(k)) +
                          " is not the latest kept frame of its channel");
  if (r.clock && load_u32le(copy + n::UNIT_CLOCK) != w.clock)
    return fault(w, "offset 40 of the channel's first kept frame is not the log's clock");
  return "";
}

// Compares the copy's next `size` bytes with the frame's data in the log.
std::string check_data(walk& w, std::FILE* copy, const unsigned char* data, std::size_t size) {
  unsigned char copy_bytes[PIECE_SIZE];
  while (size > 0) {
    std::size_t piece = size < PIECE_SIZE ? size : PIECE_SIZE;
    if (!read_exactly(copy, copy_bytes, piece)) return fault(w, "the data ends early");
    if (std::memcmp(data, copy_bytes, piece) != 0) return fault(w, "the data differs");
    data += piece;
    size -= piece;
  }
  return "";
}

// Folds a frame's time into the outline: signed in the newer format, where
// the smallest is where a cut counts from; in the older the first frame's.
void outline_time(log_outline& o, std::uint32_t time) {
  std::int64_t t = o.format.newer ? std::int64_t{static_cast<std::int32_t>(time)} : time;
  if (!o.has_times) {
    o.has_times = true;
    o.min_ms = o.max_ms = t;
    o.time_origin = time;
    return;
  }
  if (t < o.min_ms) {
    o.min_ms = t;
    if (o.format.newer) o.time_origin = time;
  }
  if (t > o.max_ms) o.max_ms = t;
}

// Walks the frames after the file header, of the outline's format.
std::string outline_frames(std::FILE* log, log_outline& o) {
  frame_walk w;
  start_walk(w, log, FILE_HEADER_SIZE, o.format);
  std::uint64_t end = FILE_HEADER_SIZE;  // of the last frame or damage
  walk_step step;
  while ((step = next_frame(w)) == walk_step::frame || step == walk_step::damage ||
         step == walk_step::cut_off) {
    if (step == walk_step::damage) {
      ++o.damages;
      o.damaged_bytes += w.damage_bytes;
      end = w.damage_position + w.damage_bytes;
      continue;
    }
    const frame_fields& h = w.header;
    outline_time(o, h.time_ms);
    if (step == walk_step::cut_off) {
      o.cut_off = true;
      o.cut_off_channel = h.channel;
      o.cut_off_index = h.frame_index;
      o.cut_off_position = w.position;
      o.cut_off_data_bytes = walked_bytes(w) - w.position - w.header_size;
      o.cut_off_packet = w.size - w.header_size;
      break;
    }
    ++o.frames;
    auto [at, added] = o.channels.try_emplace(h.channel);
    channel_outline& c = at->second;
    if (added) c.first_index = h.frame_index;
    c.last_index = h.frame_index;
    ++c.frames;
    if (o.format.newer && !o.clock_known &&
        load_u32le(w.bytes + n::UNIT_CLOCK) != load_u32le(w.bytes + n::SOUNDING_TIME)) {
      o.clock_known = true;
      o.clock = load_u32le(w.bytes + n::UNIT_CLOCK);
    }
    end = w.position + w.size;
  }
  if (step == walk_step::read_error) return "read error";
  o.bytes = walked_bytes(w);
  if (step == walk_step::short_tail) o.tail_bytes = o.bytes - end;
  return "";
}

}  // namespace

std::string check_copy(std::FILE* log, std::FILE* copy, const copy_selection& selection,
                       copy_report& report) {
  report = {};
  walk w{.selection = selection, .report = report, .format = {}};
  unsigned char log_header[NEWER_HEADER_SIZE];
  unsigned char copy_header[NEWER_HEADER_SIZE];
  if (!read_exactly(log, log_header, FILE_HEADER_SIZE) ||
      !read_exactly(copy, copy_header, FILE_HEADER_SIZE) ||
      std::memcmp(log_header, copy_header, FILE_HEADER_SIZE) != 0)
    return fault(w, "the file headers differ");
  file_header fh;
  std::memcpy(fh.bytes, log_header, FILE_HEADER_SIZE);
  w.format = format_of(fh);

  // A newer-format log's start in time and its clock are known once all
  // of it is walked.
  if (w.format.newer) {
    log_outline o;
    o.format = w.format;
    if (std::string f = outline_frames(log, o); !f.empty()) return fault(w, f);
    if (fseeko(log, FILE_HEADER_SIZE, SEEK_SET) != 0)
      return fault(w, "the log cannot be read a second time");
    std::clearerr(log);
    w.origin_known = true;
    w.time_origin = o.time_origin;
    w.clock_known = o.clock_known;
    w.clock = o.clock;
  }

  // The log's frames are those the tool's walk finds: a damaged log's copy
  // holds the whole frames after each damage too.
  frame_walk frames;
  start_walk(frames, log, FILE_HEADER_SIZE, w.format);
  walk_step step;
  while ((step = next_frame(frames)) == walk_step::frame || step == walk_step::damage) {
    if (step == walk_step::damage) continue;
    const unsigned char* in = frames.bytes;
    bool kept = is_selected(w, frames.header);
    ++report.log_frames;
    if (!kept) continue;
    if (!read_exactly(copy, copy_header, frames.header_size))
      return fault(w, "the copy ends before this frame");
    std::string f = w.format.newer ? check_newer_header(w, in, copy_header, frames.header_size,
                                                        frames.size)
                                   : check_older_header(w, in, copy_header);
    if (!f.empty()) return f;
    f = check_data(w, copy, in + frames.header_size, frames.size - frames.header_size);
    if (!f.empty()) return f;
    if (w.position >= FOUR_GIB) ++report.frames_past_4_gib;
    w.position += frames.size;
    ++report.copied_frames;
  }
  if (step == walk_step::read_error || std::ferror(copy)) return fault(w, "read error");
  if (step == walk_step::cut_off) ++report.log_frames;
  if (std::fgetc(copy) != EOF) return fault(w, "the copy goes on after the last frame");
  report.copy_bytes = w.position;
  return "";
}

std::string outline_log(std::FILE* log, log_outline& outline) {
  outline = {};
  if (!read_exactly(log, outline.file_header, FILE_HEADER_SIZE))
    return "shorter than a file header";
  file_header fh;
  std::memcpy(fh.bytes, outline.file_header, FILE_HEADER_SIZE);
  outline.format = format_of(fh);
  return outline_frames(log, outline);
}

std::string outline_text(const log_outline& o) {
  auto u16 = [&o](std::size_t at) { return std::to_string(load_u16le(o.file_header + at)); };
  std::string text = "file header " + u16(0) + ", " + u16(2) + ", " + u16(4) + ", " + u16(6) +
                     ": " + std::to_string(o.frames) + " frames, " + std::to_string(o.bytes) +
                     " bytes\n";
  for (const auto& [channel, c] : o.channels)
    text += "channel " + std::to_string(channel) + ": " + std::to_string(c.frames) +
            " frames, indices " + std::to_string(c.first_index) + "-" +
            std::to_string(c.last_index) + "\n";
  if (o.has_times) {
    text += "times " + std::to_string(o.min_ms) + " to " + std::to_string(o.max_ms) + " ms";
    if (o.format.newer) text += o.clock_known ? ", clock " + std::to_string(o.clock) : ", no clock";
    text += "\n";
  }
  if (o.damages)
    text += "damage: " + std::to_string(o.damages) + (o.damages == 1 ? " place, " : " places, ") +
            std::to_string(o.damaged_bytes) + " bytes\n";
  if (o.cut_off)
    text += "cut off: channel " + std::to_string(o.cut_off_channel) + ", index " +
            std::to_string(o.cut_off_index) + ", at " + std::to_string(o.cut_off_position) +
            ", " + std::to_string(o.cut_off_data_bytes) + " of " +
            std::to_string(o.cut_off_packet) + " data bytes\n";
  if (o.tail_bytes)
    text += "then " + std::to_string(o.tail_bytes) + " bytes too few for a header\n";
  return text;
}

}  // namespace logtrim
