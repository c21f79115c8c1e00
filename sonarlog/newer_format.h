// Layout of a log of the newer format (format number 3, `.sl3`): the same
// 8-byte file header, then frames back to back. A frame is a header and its
// data; the header's own u16 at offset 8 gives the frame's whole size. The
// header is 168 bytes, except in a log of file version 2, where the frames
// of every channel above 5 have 128-byte headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sonarlog/frame_header.h"

namespace logtrim {

/// The file header's first u16: the format number of the layout.
inline constexpr std::uint16_t OLDER_FORMAT = 2;
inline constexpr std::uint16_t NEWER_FORMAT = 3;

/// Offsets in the file header.
namespace file_field {
inline constexpr std::size_t FORMAT = 0;        // u16: 1, 2 or 3
inline constexpr std::size_t FILE_VERSION = 2;  // u16: decides the short headers
inline constexpr std::size_t BLOCK_SIZE = 4;    // u16: 3200 in every newer-format log seen
inline constexpr std::size_t UNKNOWN_6 = 6;     // u16: 1 in the newer format as recorded
}  // namespace file_field

inline constexpr std::size_t NEWER_HEADER_SIZE = 168;
inline constexpr std::size_t NEWER_SHORT_HEADER_SIZE = 128;
/// The file version whose channels above 5 have short headers.
inline constexpr std::uint16_t SHORT_HEADER_VERSION = 2;
/// Enough of a newer-format header to read its size and channel.
inline constexpr std::size_t NEWER_HEADER_MINIMUM = 14;
/// The 3D side-scan channel, which has a latest-frame slot of its own.
inline constexpr std::uint16_t SIDESCAN_3D_CHANNEL = 9;
/// The frame version that recorders write at offset 4.
inline constexpr std::uint32_t RECORDED_FRAME_VERSION = 10;

/// Byte offsets of the fields of a newer-format frame header.
namespace newer_field {
inline constexpr std::size_t FRAME_OFFSET = 0;         // u32: the frame's own position
inline constexpr std::size_t FRAME_VERSION = 4;        // u32: 10 as recorded
inline constexpr std::size_t FRAME_SIZE = 8;           // u16: header and data
inline constexpr std::size_t PREVIOUS_FRAME_SIZE = 10; // u16: of the frame before, 0 first
inline constexpr std::size_t CHANNEL = 12;             // u16
inline constexpr std::size_t CHANNEL_HIGH = 14;        // u16: 0 as recorded
inline constexpr std::size_t FRAME_INDEX = 16;         // u32: counted per channel
inline constexpr std::size_t UPPER_LIMIT = 20;         // f32, feet
inline constexpr std::size_t LOWER_LIMIT = 24;         // f32, feet
inline constexpr std::size_t UNIT_CLOCK = 40;          // u32: Unix time in a channel's
                                                       // first frame, else the time at 124
inline constexpr std::size_t PACKET_SIZE = 44;         // u32: frame size less header size
inline constexpr std::size_t WATER_DEPTH = 48;         // f32, feet
inline constexpr std::size_t FREQUENCY = 52;           // u16 code
inline constexpr std::size_t SPEED = 84;               // f32, knots over ground
inline constexpr std::size_t TEMPERATURE = 88;         // f32, degrees C
inline constexpr std::size_t POSITION_X = 92;          // i32, Mercator metres east
inline constexpr std::size_t POSITION_Y = 96;          // i32, Mercator metres north
inline constexpr std::size_t WATER_SPEED = 100;        // f32
inline constexpr std::size_t COURSE = 104;             // f32, radians
inline constexpr std::size_t ALTITUDE = 108;           // f32, feet
inline constexpr std::size_t HEADING = 112;            // f32, radians
inline constexpr std::size_t FLAGS = 116;              // u16
inline constexpr std::size_t SOUNDING_TIME = 124;      // i32, milliseconds
inline constexpr std::size_t LAST_FRAME_OFFSET = 128;  // 6 x u32, channels 0 to 5
inline constexpr std::size_t LAST_3D_FRAME_OFFSET = 164;  // u32, channel 9
}  // namespace newer_field

/// The header size of a frame of `channel` in a newer-format log of file
/// version `file_version`.
[[nodiscard]] inline std::size_t newer_header_size(std::uint16_t file_version,
                                                   std::uint16_t channel) {
  return file_version == SHORT_HEADER_VERSION && channel > 5 ? NEWER_SHORT_HEADER_SIZE
                                                             : NEWER_HEADER_SIZE;
}

/// The latest-frame slots: six u32 at 128 for channels 0 to 5, then one at
/// 164 for the 3D side-scan.
inline constexpr std::size_t NEWER_SLOT_COUNT = CHANNEL_COUNT + 1;

/// The offset of slot `k` (0 to 5: that channel; 6: the 3D side-scan).
[[nodiscard]] inline std::size_t newer_slot_offset(std::size_t k) {
  return k < CHANNEL_COUNT ? newer_field::LAST_FRAME_OFFSET + 4 * k : newer_field::LAST_3D_FRAME_OFFSET;
}

/// Whether a newer-format header of `header_size` bytes carries the
/// latest-frame slots: the 168-byte headers of channels 0 to 5 and of the
/// 3D side-scan. In a 128-byte header those bytes are sonar data.
[[nodiscard]] inline bool newer_header_has_slots(std::size_t header_size, std::uint16_t channel) {
  return header_size == NEWER_HEADER_SIZE && (channel < CHANNEL_COUNT || channel == SIDESCAN_3D_CHANNEL);
}

}  // namespace logtrim
