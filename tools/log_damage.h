// Damages a clean sonar log on purpose, for testing how a walk recovers
// from damaged logs, and tells which frames a recovering reader finds in
// the damaged copy.
//
// The clean log may be of either format. Its frames follow from walking
// it: in the older format a frame is its 144-byte header and packet_size
// (u16 at 34) data bytes; in the newer format its size is the u16 at 8 and
// its header 168 bytes, or 128 for channels above 5 in a log of file
// version 2. Clean means that every frame is whole, that every frame's
// position field (offset 0) holds its position, and that the last frame
// ends where the file ends.
//
// Damages are placed by their positions in the clean log, 64-bit, so that
// logs over 4 GiB can be damaged anywhere; frame_position turns a frame
// number and an offset within the frame into such a position.
//
// The frames found. A recovering reader takes a header as a frame's when
// its position field equals its position, or, after bytes were inserted or
// removed before it, when its position field plus its frame size equals
// the position field of the header that follows it (a test that survives
// the shift). found_frames lists every frame of the clean log whose header
// no damage touched, in order, as (position in the damaged log, size).
// Its size is the size its header records, even where bytes were inserted
// into or removed from its data: the reader knows no other.
//
// This list is what such a reader finds when the damages lie at least two
// frames apart. Two cases are special, and a caller that places damages
// there must allow for them:
// - the last frame, once an insertion or removal has shifted it: no header
//   follows to confirm it, so a reader that checks each header's position
//   field + size against the next header's position field does not find
//   it (found_frames still lists it; its position differs from its
//   clean_position);
// - a frame that lies alone between two damages: shifted, it has no
//   untouched neighbour to confirm it either.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sonarlog/frame_header.h"

namespace logtrim {

/// Where a frame of a clean log lies.
struct frame_extent {
  std::uint64_t position = 0;
  std::uint32_t size = 0;         ///< header and data
  std::uint32_t header_size = 0;  ///< 144 in the older format; 168 or 128 in the newer
};

/// A clean log's file header, its size and where its frames lie.
struct clean_log {
  file_header header = {};
  std::uint64_t size = 0;
  std::vector<frame_extent> frames;
};

/// Walks the log `in`, standing at its start, to its end. Returns "" when
/// it is a clean log of format 2 or 3, else why it is not.
[[nodiscard]] std::string read_clean_log(std::FILE* in, clean_log& log);

enum class damage_kind {
  zero,    ///< `length` zero bytes over the log's bytes from `at`
  insert,  ///< `length` random bytes put in before the byte at `at`
  remove,  ///< the `length` bytes from `at` taken out
  random,  ///< `length` random bytes over the log's bytes from `at`
  start,   ///< the first `length` bytes zeroed: the file header and the
           ///< start of the first frame; `at` is 0
  tail,    ///< `length` random bytes appended after the last frame; `at`
           ///< is the log's size
};

/// One damage. The random bytes are drawn from `seed`, the same on every
/// host.
struct damage {
  damage_kind kind = damage_kind::zero;
  std::uint64_t at = 0;  ///< position in the clean log
  std::uint64_t length = 0;
  std::uint64_t seed = 1;
};

/// The position `offset` bytes into frame `frame` (counting from 0) of
/// `log`, in `position`. False when the log has no such frame or the
/// offset lies past its end.
[[nodiscard]] bool frame_position(const clean_log& log, std::uint64_t frame,
                                  std::uint64_t offset, std::uint64_t& position);

/// Returns "" when the damages fit the log, else what is wrong: each has a
/// length of at least 1 and lies within the log (an insertion at most at
/// its end), and none overlaps another (nor touches it, where either is an
/// insertion or the tail). The order of the list does not matter.
[[nodiscard]] std::string check_damages(const clean_log& log, const std::vector<damage>& damages);

/// A frame that a recovering reader finds in the damaged log.
struct found_frame {
  std::uint64_t position = 0;  ///< in the damaged log
  std::uint32_t size = 0;      ///< as its header records it
  std::uint64_t clean_position = 0;
};

/// The frames of the clean log whose headers the damages leave untouched,
/// in order, where they lie in the damaged log (see the comment at the
/// top). The damages must have passed check_damages.
[[nodiscard]] std::vector<found_frame> found_frames(const clean_log& log,
                                                    const std::vector<damage>& damages);

/// Copies the clean log `clean`, standing at its start, to `out` with the
/// damages made. The damages must have passed check_damages. Returns "" on
/// success, else what failed.
[[nodiscard]] std::string write_damaged_log(std::FILE* clean, std::FILE* out,
                                            const clean_log& log,
                                            const std::vector<damage>& damages);

/// A clean, consistent log of exactly `frames`, each given by its bytes as
/// they lie in the damaged log: `header` (the clean log's file header,
/// which tells the format), then the frames back to back. The fields that
/// describe a frame's place in its log are rewritten as a copy rewrites
/// them, so that a reader finds the log undamaged:
/// - both formats: the position field (offset 0) becomes the frame's
///   position in the new log, and the latest-frame slots follow the slot
///   rule over the frames kept (older format: offsets 4..27 of every
///   frame; newer format: 128..151 and 164 of the 168-byte headers of
///   channels 0 to 5 and 9, never of a 128-byte header, whose bytes there
///   are data);
/// - the previous frame's size: offset 30 (older) or 10 (newer), 0 in the
///   first frame;
/// - newer format: offset 40 of each channel's first frame becomes the
///   log's clock, the first value at 40, in file order, that differs from
///   its frame's time at 124 (the Unix time of the recording), where there
///   is one: a channel whose first frame was lost would otherwise be dated
///   by a time in ms.
/// Everything else, the data included, stays as it lies.
[[nodiscard]] std::vector<unsigned char> log_of_frames(
    const file_header& header, const std::vector<std::vector<unsigned char>>& frames);

}  // namespace logtrim
