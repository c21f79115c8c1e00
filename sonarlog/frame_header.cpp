/*
 * Converts between the 144 little-endian bytes of a frame header and frame_header, field by field
 * at the offsets in frame_field. The recorded ranges the tool does not use are copied as raw
 * bytes, so encoding a decoded header writes back the same 144 bytes.
 */
#include "sonarlog/frame_header.h"

#include <cstring>

#include "sonarlog/byte_order.h"

namespace logtrim {

namespace f = frame_field;

// Checks at compile time that recorded_104 ends where the sounding time begins: 104 + 36 = 140, so
// its copy never overlaps time_ms.
static_assert(f::RECORDED_104 + sizeof(frame_header::recorded_104) ==
              f::SOUNDING_TIME);
// And that the time ends the header: 140 + 4 = 144.
static_assert(f::SOUNDING_TIME + 4 == FRAME_HEADER_SIZE);

frame_header decode_frame_header(const unsigned char* bytes) {
  frame_header h;
  h.frame_offset = load_u32le(bytes + f::FRAME_OFFSET);
  const unsigned char* slot = bytes + f::LAST_FRAME_OFFSET;
  // Six 4-byte slots at offsets 4 to 27, one per channel 0 to 5; the array's own length sets the
  // count.
  for (std::uint32_t& offset : h.last_frame_offset) {
    offset = load_u32le(slot);
    slot += 4;
  }
  h.block_size = load_u16le(bytes + f::BLOCK_SIZE);
  h.previous_block_size = load_u16le(bytes + f::PREVIOUS_BLOCK_SIZE);
  h.channel = load_u16le(bytes + f::CHANNEL);
  h.packet_size = load_u16le(bytes + f::PACKET_SIZE);
  h.frame_index = load_u32le(bytes + f::FRAME_INDEX);
  std::memcpy(h.recorded_40, bytes + f::RECORDED_40, sizeof h.recorded_40);
  h.water_depth = load_f32le(bytes + f::WATER_DEPTH);
  std::memcpy(h.recorded_68, bytes + f::RECORDED_68, sizeof h.recorded_68);
  h.speed = load_f32le(bytes + f::SPEED);
  // These 36 bytes include positions X and Y at 108 and 112, which frame_header keeps only as raw
  // bytes.
  std::memcpy(h.recorded_104, bytes + f::RECORDED_104, sizeof h.recorded_104);
  h.time_ms = load_u32le(bytes + f::SOUNDING_TIME);
  return h;
}

void encode_frame_header(const frame_header& h, unsigned char* bytes) {
  store_u32le(bytes + f::FRAME_OFFSET, h.frame_offset);
  // Over the table itself, with no count of its own to get wrong: a
  // seventh entry would land on block_size, which is written next with the
  // very bytes the struct holds there, so no output could show it.
  unsigned char* slot = bytes + f::LAST_FRAME_OFFSET;
  for (std::uint32_t offset : h.last_frame_offset) {
    store_u32le(slot, offset);
    slot += 4;
  }
  store_u16le(bytes + f::BLOCK_SIZE, h.block_size);
  store_u16le(bytes + f::PREVIOUS_BLOCK_SIZE, h.previous_block_size);
  store_u16le(bytes + f::CHANNEL, h.channel);
  store_u16le(bytes + f::PACKET_SIZE, h.packet_size);
  store_u32le(bytes + f::FRAME_INDEX, h.frame_index);
  std::memcpy(bytes + f::RECORDED_40, h.recorded_40, sizeof h.recorded_40);
  store_f32le(bytes + f::WATER_DEPTH, h.water_depth);
  std::memcpy(bytes + f::RECORDED_68, h.recorded_68, sizeof h.recorded_68);
  store_f32le(bytes + f::SPEED, h.speed);
  std::memcpy(bytes + f::RECORDED_104, h.recorded_104, sizeof h.recorded_104);
  store_u32le(bytes + f::SOUNDING_TIME, h.time_ms);
}

}  // namespace logtrim
