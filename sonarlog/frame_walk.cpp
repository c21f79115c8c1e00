#include "sonarlog/frame_walk.h"

#include <cstring>

#include "sonarlog/byte_order.h"

namespace logtrim {

// The blocks are read into the end of the buffer. Before each read, the
// bytes not yet handed out (the start of a frame that the previous block
// cut off, or a place where a chain may start) are moved to just before the
// block, so that every frame lies whole and in one piece in the buffer once
// its last byte is read.
//
// At the start of a log whose first header does not give its own position,
// the first MiB and a chain after it are read at once behind the block, so
// that the walk can start over at the first header when no chain starts
// there.
static constexpr std::size_t START_WINDOW =
    START_SEARCH_BYTES + MAX_CHAIN_SIZE + 2 * WALK_BLOCK_SIZE;
static unsigned char walk_buffer[MAX_CHAIN_SIZE + START_WINDOW];
static unsigned char* const block = walk_buffer + MAX_CHAIN_SIZE;

bool read_file_header(std::FILE* in, file_header& header) {
  header = {};
  std::size_t got = std::fread(header.bytes, 1, sizeof header.bytes, in);
  return got == sizeof header.bytes || !std::ferror(in);
}

void start_walk(frame_walk& w, std::FILE* in, std::uint64_t position) {
  w = frame_walk{};
  w.in = in;
  w.next = block;
  w.limit = block;
  w.next_position = position;
}

static std::size_t bytes_left(const frame_walk& w) {
  return static_cast<std::size_t>(w.limit - w.next);
}

// The size of the frame whose header is at `at`.
static std::size_t frame_size_at(const unsigned char* at) {
  return FRAME_HEADER_SIZE + load_u16le(at + frame_field::PACKET_SIZE);
}

// Bytes of the next frame when its header is at hand, else 0.
static std::size_t size_of_next(const frame_walk& w) {
  if (bytes_left(w) < FRAME_HEADER_SIZE) return 0;
  return frame_size_at(w.next);
}

static bool next_is_whole(const frame_walk& w) {
  std::size_t size = size_of_next(w);
  return size != 0 && bytes_left(w) >= size;
}

// Whether the header at hand is damage: in a log that gives its frames'
// positions, one that does not follow the frame before it.
static bool next_breaks_chain(const frame_walk& w) {
  return w.locates && w.has_previous &&
         load_u32le(w.next + frame_field::FRAME_OFFSET) != w.follower_offset;
}

bool walk_reads_next(const frame_walk& w) {
  if (w.at_end) return false;
  return !w.started || !next_is_whole(w) || next_breaks_chain(w);
}

// Keeps the bytes from `next` on before the block and reads the next block
// behind them. A read ends at the next multiple of WALK_BLOCK_SIZE in the
// file. A read error is kept for later: the frames that the bytes read
// before it hold whole are still handed out first.
static void read_block(frame_walk& w) {
  std::size_t kept = bytes_left(w);
  std::memmove(block - kept, w.next, kept);
  std::uint64_t read_position = w.next_position + kept;
  std::size_t wanted = WALK_BLOCK_SIZE - static_cast<std::size_t>(read_position % WALK_BLOCK_SIZE);
  std::size_t got = std::fread(block, 1, wanted, w.in);
  if (got < wanted) {
    w.at_end = true;
    w.failed = std::ferror(w.in) != 0;
  }
  w.next = block - kept;
  w.limit = block + got;
}

// Reads until `wanted` bytes (at most MAX_CHAIN_SIZE) from `next` on are at
// hand, or the file ends.
static void read_ahead(frame_walk& w, std::size_t wanted) {
  while (!w.at_end && bytes_left(w) < wanted) read_block(w);
}

// Reads on behind the bytes at hand, moving none of them, until `wanted`
// bytes from `next` on are at hand, or the file ends. Only at the start,
// where `next` stands at the block.
static void read_window(frame_walk& w, std::size_t wanted) {
  while (!w.at_end && bytes_left(w) < wanted) {
    std::uint64_t read_position = w.next_position + bytes_left(w);
    std::size_t size = WALK_BLOCK_SIZE - static_cast<std::size_t>(read_position % WALK_BLOCK_SIZE);
    std::size_t got = std::fread(w.limit, 1, size, w.in);
    if (got < size) {
      w.at_end = true;
      w.failed = std::ferror(w.in) != 0;
    }
    w.limit += got;
  }
}

// Whether the header at `at` (with `left` bytes from it on) follows the one
// `size` bytes before it, whose frame_offset is `offset`: a whole header
// whose frame_offset is that one's + its frame's size.
static bool follows(const unsigned char* at, std::size_t left, std::uint32_t offset,
                    std::size_t size) {
  return left >= FRAME_HEADER_SIZE &&
         load_u32le(at + frame_field::FRAME_OFFSET) == static_cast<std::uint32_t>(offset + size);
}

// Whether a chain starts at `next`: a whole header there, and right after
// its frame a whole header that follows it. With `confirmed`, a third
// header must follow the second, or the second frame end with the file.
static bool chain_starts_at_next(const frame_walk& w, bool confirmed) {
  std::size_t left = bytes_left(w);
  if (left < FRAME_HEADER_SIZE) return false;
  std::size_t size = frame_size_at(w.next);
  if (left < size || !follows(w.next + size, left - size, load_u32le(w.next), size)) return false;
  if (!confirmed) return true;
  const unsigned char* second = w.next + size;
  std::size_t second_size = frame_size_at(second);
  left -= size;
  if (w.at_end && left == second_size) return true;
  return left >= second_size &&
         follows(second + second_size, left - second_size, load_u32le(second), second_size);
}

// Whether the last frame of the file is at `next`: a header that gives its
// own position, whose frame ends where the file ends.
static bool last_frame_at_next(const frame_walk& w) {
  return w.at_end && bytes_left(w) >= FRAME_HEADER_SIZE && frame_size_at(w.next) == bytes_left(w) &&
         load_u32le(w.next + frame_field::FRAME_OFFSET) ==
             static_cast<std::uint32_t>(w.next_position);
}

// Moves `next` on, byte by byte from the one after it, to the first place
// where a chain starts (a confirmed one at the start of the log, where it
// decides whether the log gives its frames' positions at all; or, within
// the log, the last frame of the file), but not past `last_position`.
// Returns whether it found one; if not, `next` stands at the end of the
// bytes searched.
static bool skip_to_chain(frame_walk& w, bool at_start, std::uint64_t last_position) {
  for (;;) {
    ++w.next;
    ++w.next_position;
    if (w.next_position > last_position) return false;
    read_ahead(w, MAX_CHAIN_SIZE);
    if (bytes_left(w) < FRAME_HEADER_SIZE) {
      w.next_position += bytes_left(w);
      w.next = w.limit;
      return false;
    }
    if (chain_starts_at_next(w, at_start) || (!at_start && last_frame_at_next(w))) return true;
  }
}

// Hands out the skipped bytes from `from` to where the walk now stands.
static walk_step damage_from(frame_walk& w, std::uint64_t from) {
  w.damage_position = from;
  w.damage_bytes = w.next_position - from;
  w.has_previous = false;
  return walk_step::damage;
}

// Judges the start of the log: it gives its frames' positions when its
// first header gives its own, or when a chain starts in the first MiB after
// it; the bytes before such a chain are damage. Otherwise the log is walked
// by packet_size alone. Here a chain of two headers is not enough: bytes
// that hold no frames (a hand-built log, any other file) hold such a pair
// by chance now and then, and would be taken for frames; a third header
// that follows them (or the file's end after them) makes it a log's.
static bool start_is_damaged(frame_walk& w) {
  w.started = true;
  read_ahead(w, MAX_CHAIN_SIZE);
  if (bytes_left(w) < FRAME_HEADER_SIZE) return false;
  if (load_u32le(w.next + frame_field::FRAME_OFFSET) == static_cast<std::uint32_t>(w.next_position)) {
    w.locates = true;
    return false;
  }
  read_window(w, START_SEARCH_BYTES + MAX_CHAIN_SIZE);
  unsigned char* start = w.next;
  std::uint64_t start_position = w.next_position;
  if (skip_to_chain(w, true, start_position + START_SEARCH_BYTES)) {
    w.locates = true;
    return true;
  }
  w.next = start;
  w.next_position = start_position;
  return false;
}

walk_step next_frame(frame_walk& w) {
  if (!w.started) {
    std::uint64_t start = w.next_position;
    if (start_is_damaged(w)) return damage_from(w, start);
  }
  while (!next_is_whole(w)) {
    if (!w.at_end) {
      read_block(w);
      continue;
    }
    if (w.failed) return walk_step::read_error;
    std::size_t left = bytes_left(w);
    if (left == 0) return walk_step::end;
    if (left < FRAME_HEADER_SIZE) return walk_step::short_tail;
    if (next_breaks_chain(w)) break;
    w.header = decode_frame_fields(w.next);
    w.bytes = nullptr;
    w.size = FRAME_HEADER_SIZE + w.header.packet_size;
    w.position = w.next_position;
    return walk_step::cut_off;
  }
  if (next_breaks_chain(w)) {
    std::uint64_t from = w.next_position;
    skip_to_chain(w, false, UINT64_MAX);
    return damage_from(w, from);
  }
  w.header = decode_frame_fields(w.next);
  w.bytes = w.next;
  w.size = FRAME_HEADER_SIZE + w.header.packet_size;
  w.position = w.next_position;
  w.has_previous = true;
  w.follower_offset = static_cast<std::uint32_t>(
      load_u32le(w.next + frame_field::FRAME_OFFSET) + w.size);
  w.next += w.size;
  w.next_position += w.size;
  return walk_step::frame;
}

std::uint64_t walked_bytes(const frame_walk& w) {
  return w.next_position + static_cast<std::uint64_t>(w.limit - w.next);
}

}  // namespace logtrim
