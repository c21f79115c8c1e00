// The one walk over the frames of a log that every pass uses.
//
// The log is read in large blocks into one fixed buffer that holds the
// largest possible frame whole, and handed to the pass one frame at a time:
// its decoded header, its bytes as they lie in the buffer and its position
// in the file. The frame sequence ends where the file ends; how it ended is
// told apart, so that each pass decides what each ending means.
//
// Recorders write each frame's own position into its header (frame_offset),
// so each header tells where the next one stands: its frame_offset + 144 +
// its packet_size. In a log that keeps to that (one whose header at the
// walk's start gives that position, or from whose first header or in whose
// first MiB a chain of such headers starts), a header that does not follow
// the frame before it is damage: the walk skips to the next place where a
// chain starts (or to a last frame that gives its own position and ends with
// the file) and tells the pass what it skipped. Every whole frame after the
// damage is found, byte for byte. A log whose offsets mean nothing is walked
// by packet_size alone, as it always was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "sonarlog/frame_header.h"
#include "sonarlog/log_format.h"

namespace logtrim {

/// The walk reads the log in blocks of this size, ending at multiples of it
/// in the file, so that every read but the first goes straight past the
/// stream's own buffer. A block this size stays in the processor's cache
/// between the read that fills it and the pass that walks it (and the write
/// that copies it), which blocks of 1 MiB do not: the summary then runs
/// about 5% faster, the copy no slower for its four times as many writes.
inline constexpr std::size_t WALK_BLOCK_SIZE = 256 << 10;

/// The largest frame a log can hold: a header and 65535 data bytes.
inline constexpr std::size_t MAX_FRAME_SIZE = FRAME_HEADER_SIZE + 0xFFFF;

/// The most bytes that tell whether a chain starts at a place: a frame and
/// the header after it, in either format.
inline constexpr std::size_t MAX_CHAIN_SIZE = MAX_FRAME_SIZE + NEWER_HEADER_SIZE;

/// How far from the walk's start a chain is looked for when the first
/// header does not give its own position: the first MiB after it.
inline constexpr std::uint64_t START_SEARCH_BYTES = 1 << 20;

/// What `next_frame` found.
enum class walk_step {
  frame,       ///< a whole frame is at hand
  end,         ///< the file ended right after the last whole frame
  short_tail,  ///< bytes too few for a whole header follow the last whole
               ///< frame: ignored
  cut_off,     ///< a whole header whose data the end of the file cut off;
               ///< `header` and `position` describe it, `bytes` is null
  read_error,  ///< the stream reported a read error
  damage,      ///< bytes that hold no frame were skipped: `damage_position`
               ///< and `damage_bytes` tell where and how many; the walk
               ///< goes on after them
};

/// State of one walk. The buffer is the walk's own, fixed and reused: a
/// frame's bytes stay where they are until the walk next reads the log.
/// The walk never looks back at the frames it has handed out, so a pass
/// may rewrite them, or move them down over earlier ones, until then.
struct frame_walk {
  std::FILE* in = nullptr;
  log_format format;
  /// The frame at hand (valid after walk_step::frame, header and position
  /// also after walk_step::cut_off). The rest of its header is in `bytes`.
  frame_fields header;
  unsigned char* bytes = nullptr;  ///< its header and data
  std::size_t size = 0;            ///< of its header and data
  std::size_t header_size = 0;     ///< of its header
  std::uint64_t position = 0;      ///< of its first byte in the file

  // Where the walk stands in the buffer.
  unsigned char* next = nullptr;   ///< first byte not yet handed out
  unsigned char* limit = nullptr;  ///< end of the bytes read
  std::uint64_t next_position = 0; ///< position in the file of `next`
  bool at_end = false;             ///< the file has no more bytes
  bool failed = false;             ///< the last read reported an error

  // The damage rule.
  bool started = false;            ///< the start of the log has been judged
  bool locates = false;            ///< the log gives its frames' positions
  bool has_previous = false;       ///< a frame came before, with no damage since
  std::uint32_t follower_offset = 0;  ///< the frame_offset of the header that follows it
  std::uint64_t damage_position = 0;  ///< after walk_step::damage
  std::uint64_t damage_bytes = 0;
};

/// Reads the 8-byte file header that stands before the frames; a log
/// shorter than it gets the bytes there are, then zeros. False on a read
/// error.
[[nodiscard]] bool read_file_header(std::FILE* in, file_header& header);

/// Starts a walk of the frames of `in` from its current position, which is
/// `position` bytes into the file (8, after the file header), where the
/// first frame of a log that gives its frames' positions stands. The walk's
/// buffer is shared by all walks: one walk at a time.
void start_walk(frame_walk& walk, std::FILE* in, std::uint64_t position,
                const log_format& format = {});

/// Hands out the next frame, reading the log as far as it needs.
[[nodiscard]] walk_step next_frame(frame_walk& walk);

/// True when the next call of next_frame may read the log, after which the
/// bytes of the frames handed out so far are gone. A pass that holds on to
/// them (the copy, writing runs of frames) writes them out first.
[[nodiscard]] bool walk_reads_next(const frame_walk& walk);

/// Once the walk has ended (at the end, a short tail or a cut-off frame):
/// the bytes of the log from its start to its end.
[[nodiscard]] std::uint64_t walked_bytes(const frame_walk& walk);

}  // namespace logtrim
