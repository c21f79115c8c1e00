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

void start_walk(frame_walk& w, std::FILE* in, std::uint64_t position, const log_format& format) {
  w = frame_walk{};
  w.in = in;
  w.format = format;
  w.next = block;
  w.limit = block;
  w.next_position = position;
}

static std::size_t bytes_left(const frame_walk& w) {
  return static_cast<std::size_t>(w.limit - w.next);
}

// The size of the header at the first of `left` bytes; 0 when they are too
// few to hold a whole one.
static std::size_t whole_header_at(const log_format& f, const unsigned char* at, std::size_t left) {
  if (left < header_minimum(f)) return 0;
  std::size_t size = header_size_at(f, at);
  return left >= size ? size : 0;
}

// The size of the frame whose whole header of `header_size` bytes is at
// `at`, when it is at least its header; 0 when the header gives less, which
// cannot be stepped over.
static std::size_t sound_frame_size(const log_format& f, const unsigned char* at,
                                    std::size_t header_size) {
  std::size_t size = frame_size_at(f, at);
  return size >= header_size ? size : 0;
}

// The next frame's whole header and the frame's size, when they are at hand.
struct next_header {
  std::size_t header_size = 0;  ///< 0: no whole header at hand
  std::size_t size = 0;         ///< 0: a size below the header's
};

static next_header header_of_next(const frame_walk& w) {
  next_header h;
  h.header_size = whole_header_at(w.format, w.next, bytes_left(w));
  if (h.header_size) h.size = sound_frame_size(w.format, w.next, h.header_size);
  return h;
}

static bool next_is_whole(const frame_walk& w) {
  next_header h = header_of_next(w);
  return h.size != 0 && bytes_left(w) >= h.size;
}

// Whether the header at hand is damage: in a log that gives its frames'
// positions, one that does not follow the frame before it.
static bool next_breaks_chain(const frame_walk& w) {
  return w.locates && w.has_previous && position_field(w.next) != w.follower_offset;
}

bool walk_reads_next(const frame_walk& w) {
  if (w.at_end) return false;
  return !w.started || !next_is_whole(w) || next_breaks_chain(w);
}

// Reads the log behind the bytes at hand, at `limit`, up to the next
// multiple of WALK_BLOCK_SIZE in the file. A read error is kept for later:
// the frames that the bytes read before it hold whole are still handed out
// first.
static void read_behind(frame_walk& w) {
  std::uint64_t read_position = w.next_position + bytes_left(w);
  std::size_t wanted = WALK_BLOCK_SIZE - static_cast<std::size_t>(read_position % WALK_BLOCK_SIZE);
  std::size_t got = std::fread(w.limit, 1, wanted, w.in);
  if (got < wanted) {
    w.at_end = true;
    w.failed = std::ferror(w.in) != 0;
  }
  w.limit += got;
}

// Keeps the bytes from `next` on before the block and reads the next block
// behind them.
static void read_block(frame_walk& w) {
  std::size_t kept = bytes_left(w);
  std::memmove(block - kept, w.next, kept);
  w.next = block - kept;
  w.limit = block;
  read_behind(w);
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
  while (!w.at_end && bytes_left(w) < wanted) read_behind(w);
}

// Whether a whole header stands at `at` (with `left` bytes from it on) and
// follows the frame of `size` bytes before it, whose header gave `offset`.
static bool follows(const log_format& f, const unsigned char* at, std::size_t left,
                    std::uint32_t offset, std::size_t size) {
  return whole_header_at(f, at, left) != 0 &&
         position_field(at) == static_cast<std::uint32_t>(offset + size);
}

// The size of the frame at `at` when it is whole and its header gives at
// least its own size, else 0.
static std::size_t whole_frame_at(const log_format& f, const unsigned char* at, std::size_t left) {
  std::size_t header_size = whole_header_at(f, at, left);
  if (!header_size) return 0;
  std::size_t size = sound_frame_size(f, at, header_size);
  return left >= size ? size : 0;
}

// Whether a chain starts at `next`: a whole frame there, and right after it
// a whole header that follows it. With `confirmed`, a third header must
// follow the second, or the second frame end with the file.
static bool chain_starts_at_next(const frame_walk& w, bool confirmed) {
  const log_format& f = w.format;
  std::size_t left = bytes_left(w);
  std::size_t size = whole_frame_at(f, w.next, left);
  if (!size || !follows(f, w.next + size, left - size, position_field(w.next), size)) return false;
  if (!confirmed) return true;
  const unsigned char* second = w.next + size;
  left -= size;
  std::size_t second_size = whole_frame_at(f, second, left);
  if (!second_size) return false;
  if (w.at_end && left == second_size) return true;
  return follows(f, second + second_size, left - second_size, position_field(second), second_size);
}

// Whether the last frame of the file is at `next`: a header that gives its
// own position, whose frame ends where the file ends.
static bool last_frame_at_next(const frame_walk& w) {
  return w.at_end && whole_frame_at(w.format, w.next, bytes_left(w)) == bytes_left(w) &&
         bytes_left(w) != 0 && position_field(w.next) == static_cast<std::uint32_t>(w.next_position);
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
    if (bytes_left(w) < header_minimum(w.format)) {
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

// Judges the start of the log: it gives its frames' positions when its first
// header gives its own, or when a chain starts at it or in the first MiB
// after it; the bytes before such a chain are damage. Otherwise the log is
// walked by packet_size alone. Here a chain of two headers is not enough:
// bytes that hold no frames (a hand-built log, any other file) hold such a
// pair by chance now and then, and would be taken for frames; a third header
// that follows them (or the file's end after them) makes it a log's.
static bool start_is_damaged(frame_walk& w) {
  w.started = true;
  read_ahead(w, MAX_CHAIN_SIZE);
  if (!whole_header_at(w.format, w.next, bytes_left(w))) return false;
  if (position_field(w.next) == static_cast<std::uint32_t>(w.next_position)) {
    w.locates = true;
    return false;
  }
  read_window(w, START_SEARCH_BYTES + MAX_CHAIN_SIZE);
  // Frames cut out of a longer log give their places in it: they chain
  // from the first header on, and none of them is damage.
  if (chain_starts_at_next(w, true)) {
    w.locates = true;
    return false;
  }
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

// Skips the bytes from the header at hand to where the walk goes on: the
// next chain in a log that gives its frames' positions, else the end of
// the file.
static walk_step skip_damage(frame_walk& w) {
  std::uint64_t from = w.next_position;
  if (w.locates && skip_to_chain(w, false, UINT64_MAX)) return damage_from(w, from);
  for (;;) {
    w.next_position += bytes_left(w);
    w.next = w.limit;
    if (w.at_end) return damage_from(w, from);
    read_block(w);
  }
}

walk_step next_frame(frame_walk& w) {
  if (!w.started) {
    std::uint64_t start = w.next_position;
    if (start_is_damaged(w)) return damage_from(w, start);
  }
  next_header h;
  for (;;) {
    h = header_of_next(w);
    // A header that gives a frame smaller than itself cannot be stepped
    // over; one that does not follow the frame before it is damage.
    if (h.header_size && (h.size == 0 || next_breaks_chain(w))) return skip_damage(w);
    if (h.size && bytes_left(w) >= h.size) break;
    if (!w.at_end) {
      read_block(w);
      continue;
    }
    if (w.failed) return walk_step::read_error;
    if (bytes_left(w) == 0) return walk_step::end;
    if (!h.header_size) return walk_step::short_tail;
    w.header = decode_fields(w.format, w.next, h.header_size, h.size);
    w.bytes = nullptr;
    w.size = h.size;
    w.header_size = h.header_size;
    w.position = w.next_position;
    return walk_step::cut_off;
  }
  w.header = decode_fields(w.format, w.next, h.header_size, h.size);
  w.bytes = w.next;
  w.size = h.size;
  w.header_size = h.header_size;
  w.position = w.next_position;
  w.has_previous = true;
  w.follower_offset = static_cast<std::uint32_t>(position_field(w.next) + w.size);
  w.next += w.size;
  w.next_position += w.size;
  return walk_step::frame;
}

std::uint64_t walked_bytes(const frame_walk& w) {
  return w.next_position + static_cast<std::uint64_t>(w.limit - w.next);
}

}  // namespace logtrim
