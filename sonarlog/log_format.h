// The two layouts of a log's frames, told apart by the file header: the
// older format (.sl2), whose frames are a 144-byte header and packet_size
// data bytes, and the newer (.sl3, format number 3), whose headers are 168
// or 128 bytes and give the whole frame's size. Both start every header
// with the frame's own position. The walk and the passes ask these
// functions, so that the rest of the tool reads both alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sonarlog/frame_header.h"
#include "sonarlog/newer_format.h"

namespace logtrim {

struct log_format {
  bool newer = false;              ///< format number 3
  std::uint16_t file_version = 0;  ///< of a newer-format log: decides its short headers
};

/// The layout a file header announces: the newer one for format number 3,
/// the older one for any other number.
[[nodiscard]] log_format format_of(const file_header& header);

/// The fewest bytes that a header of the format needs to tell its size.
[[nodiscard]] inline std::size_t header_minimum(const log_format& f) {
  return f.newer ? NEWER_HEADER_MINIMUM : FRAME_HEADER_SIZE;
}

/// The size of the header at `at`, of which at least header_minimum bytes
/// are at hand.
[[nodiscard]] inline std::size_t header_size_at(const log_format& f, const unsigned char* at) {
  if (!f.newer) return FRAME_HEADER_SIZE;
  return newer_header_size(f.file_version, load_u16le(at + newer_field::CHANNEL));
}

/// The size of the frame whose header is at `at`, header and data, as the
/// header gives it; a header of the newer format may give less than its own
/// size, which is damage.
[[nodiscard]] inline std::size_t frame_size_at(const log_format& f, const unsigned char* at) {
  if (!f.newer) return FRAME_HEADER_SIZE + load_u16le(at + frame_field::PACKET_SIZE);
  return load_u16le(at + newer_field::FRAME_SIZE);
}

/// The frame's own position, as its header gives it (offset 0 in both).
[[nodiscard]] inline std::uint32_t position_field(const unsigned char* at) {
  return load_u32le(at);
}

/// The fields that the passes read, from a whole header of `size` bytes of
/// frame: in the newer format the data bytes are what the header leaves of
/// the frame, and there is no block size (the frame's size stands for it).
[[nodiscard]] inline frame_fields decode_fields(const log_format& f, const unsigned char* at,
                                                std::size_t header_size, std::size_t size) {
  if (!f.newer) return decode_frame_fields(at);
  namespace n = newer_field;
  return {.block_size = static_cast<std::uint16_t>(size),
          .channel = load_u16le(at + n::CHANNEL),
          .packet_size = static_cast<std::uint16_t>(size - header_size),
          .frame_index = load_u32le(at + n::FRAME_INDEX),
          .water_depth = load_f32le(at + n::WATER_DEPTH),
          .speed = load_f32le(at + n::SPEED),
          .x = static_cast<std::int32_t>(load_u32le(at + n::POSITION_X)),
          .y = static_cast<std::int32_t>(load_u32le(at + n::POSITION_Y)),
          .time_ms = load_u32le(at + n::SOUNDING_TIME)};
}

/// The letter of the group that covers `channel` in a log of the format:
/// in the newer format channels 7 and 8, which ride with every
/// traditional ping, go with P, and channel 9, the 3D side-scan, with S.
[[nodiscard]] char format_channel_group(const log_format& f, std::uint16_t channel);

}  // namespace logtrim
