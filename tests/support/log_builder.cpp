/*
 * Builds small sonar logs in memory for tests. make_frame fills an older-format frame header with
 * patterned recorded bytes, set_position and set_limits write fields inside those recorded arrays,
 * and encoded, frame_data and append_frame turn a header into the bytes a log holds. build_log and
 * build_log_with_data put BUILT_FILE_HEADER before such frames, and decode_frames and
 * locate_frames walk a built log from FILE_HEADER_SIZE, stepping by header plus packet_size.
 * build_newer_log lays out newer-format frames itself and carries the previous size and the
 * latest-frame slots from one frame to the next.
 */
#include "support/log_builder.h"

#include "sonarlog/byte_order.h"

namespace logtrim::test {

frame_header make_frame(std::uint16_t channel, std::uint32_t frame_index,
                        std::uint16_t packet_size, float water_depth, float speed) {
  frame_header h;
  h.channel = channel;
  h.frame_index = frame_index;
  h.packet_size = packet_size;
  // The cast keeps the sum to 16 bits, so block_size covers header and data only while that sum
  // fits.
  h.block_size = static_cast<std::uint16_t>(FRAME_HEADER_SIZE + packet_size);
  h.water_depth = water_depth;
  h.speed = speed;
  // Adding frame_index makes frames' recorded bytes differ, and the byte cast wraps: index 3 gives
  // 0x43 at i = 0.
  for (std::size_t i = 0; i < sizeof h.recorded_40; ++i)
    h.recorded_40[i] = static_cast<unsigned char>(0x40 + i + frame_index);
  // Adding the channel makes the same bytes differ between channels.
  for (std::size_t i = 0; i < sizeof h.recorded_68; ++i)
    h.recorded_68[i] = static_cast<unsigned char>(0x68 + i + channel);
  for (std::size_t i = 0; i < sizeof h.recorded_104; ++i)
    h.recorded_104[i] = static_cast<unsigned char>(0xA4 + i);
  return h;
}

void set_position(frame_header& header, std::int32_t x, std::int32_t y) {
  namespace f = frame_field;
  // A field's offset in the header less the array's start offset places the store inside
  // recorded_104; a negative x is stored as its two's-complement bits.
  store_u32le(header.recorded_104 + (f::POSITION_X - f::RECORDED_104), static_cast<std::uint32_t>(x));
  store_u32le(header.recorded_104 + (f::POSITION_Y - f::RECORDED_104), static_cast<std::uint32_t>(y));
}

void set_limits(frame_header& header, float upper, float lower) {
  namespace f = frame_field;
  // The same offset arithmetic places the two floats inside recorded_40.
  store_f32le(header.recorded_40 + (f::UPPER_LIMIT - f::RECORDED_40), upper);
  store_f32le(header.recorded_40 + (f::LOWER_LIMIT - f::RECORDED_40), lower);
}

bytes encoded(const frame_header& header) {
  bytes b(FRAME_HEADER_SIZE);
  encode_frame_header(header, b.data());
  return b;
}

bytes frame_data(const frame_header& header) {
  bytes data(header.packet_size);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<unsigned char>(header.frame_index * 31 + header.channel * 7 + i);
  return data;
}

void append_frame(bytes& log, const frame_header& header) {
  bytes h = encoded(header);
  bytes data = frame_data(header);
  log.insert(log.end(), h.begin(), h.end());
  log.insert(log.end(), data.begin(), data.end());
}

std::vector<frame_header> decode_frames(const bytes& log) {
  std::vector<frame_header> frames;
  std::size_t pos = FILE_HEADER_SIZE;
  // The loop stops once fewer than FRAME_HEADER_SIZE bytes remain after pos.
  while (pos + FRAME_HEADER_SIZE <= log.size()) {
    frames.push_back(decode_frame_header(log.data() + pos));
    pos += FRAME_HEADER_SIZE + frames.back().packet_size;
  }
  return frames;
}

bytes build_newer_log(const std::vector<newer_frame_spec>& frames, std::uint16_t file_version) {
  namespace n = newer_field;
  bytes log(FILE_HEADER_SIZE);
  store_u16le(log.data() + file_field::FORMAT, NEWER_FORMAT);
  store_u16le(log.data() + file_field::FILE_VERSION, file_version);
  store_u16le(log.data() + file_field::BLOCK_SIZE, 3200);
  store_u16le(log.data() + file_field::UNKNOWN_6, 1);
  // Slots stay 0 until a frame of that channel has been laid out.
  std::uint32_t slots[7] = {};  // channels 0 to 5, then 9
  // One flag for each possible u16 channel, marking whether it has had a frame yet.
  std::vector<bool> seen(1 << 16);
  std::uint16_t previous_size = 0;
  for (const newer_frame_spec& f : frames) {
    std::size_t header_size = newer_header_size(file_version, f.channel);
    std::size_t size = header_size + f.data_size;
    // The frame's offset in the log, kept as its low 32 bits.
    std::uint32_t position = static_cast<std::uint32_t>(log.size());
    bytes frame(size);
    unsigned char* h = frame.data();
    // Slots are updated before they are written, so a slotted frame's own slot holds its own
    // position.
    if (f.channel < CHANNEL_COUNT) slots[f.channel] = position;
    if (f.channel == SIDESCAN_3D_CHANNEL) slots[6] = position;
    store_u32le(h + n::FRAME_OFFSET, position);
    store_u32le(h + n::FRAME_VERSION, RECORDED_FRAME_VERSION);
    store_u16le(h + n::FRAME_SIZE, static_cast<std::uint16_t>(size));
    store_u16le(h + n::PREVIOUS_FRAME_SIZE, previous_size);
    store_u16le(h + n::CHANNEL, f.channel);
    store_u32le(h + n::FRAME_INDEX, f.frame_index);
    store_f32le(h + n::LOWER_LIMIT, 20);
    std::uint32_t time = static_cast<std::uint32_t>(f.time_ms);
    // Only a channel's first frame gets BUILT_CLOCK; its later frames get their own time.
    store_u32le(h + n::UNIT_CLOCK, seen[f.channel] ? time : BUILT_CLOCK);
    seen[f.channel] = true;
    store_u32le(h + n::PACKET_SIZE, f.data_size);
    store_f32le(h + n::WATER_DEPTH, f.water_depth);
    store_f32le(h + n::SPEED, f.speed);
    store_u32le(h + n::SOUNDING_TIME, time);
    // Headers without slots leave those bytes zero.
    if (newer_header_has_slots(header_size, f.channel)) {
      for (std::size_t c = 0; c < CHANNEL_COUNT; ++c) store_u32le(h + n::LAST_FRAME_OFFSET + 4 * c, slots[c]);
      store_u32le(h + n::LAST_3D_FRAME_OFFSET, slots[6]);
    }
    // Here i counts from header_size, not 0, so the bytes differ from frame_data's for the same
    // index and channel.
    for (std::size_t i = header_size; i < size; ++i)
      h[i] = static_cast<unsigned char>(f.frame_index * 31 + f.channel * 7 + i);
    log.insert(log.end(), frame.begin(), frame.end());
    // Becomes the next frame's previous size; the first frame gets 0.
    previous_size = static_cast<std::uint16_t>(size);
  }
  return log;
}

void locate_frames(bytes& log) {
  // Steps by the packet_size read from the log itself, so the walk follows whatever sizes the log
  // holds.
  for (std::size_t at = FILE_HEADER_SIZE; at + FRAME_HEADER_SIZE <= log.size();
       at += FRAME_HEADER_SIZE + load_u16le(log.data() + at + frame_field::PACKET_SIZE))
    store_u32le(log.data() + at + frame_field::FRAME_OFFSET, static_cast<std::uint32_t>(at));
}

bytes build_log(const std::vector<frame_header>& frames) {
  bytes log = BUILT_FILE_HEADER;
  for (const frame_header& f : frames) append_frame(log, f);
  return log;
}

bytes build_log_with_data(const std::vector<built_frame>& frames) {
  bytes log = BUILT_FILE_HEADER;
  for (const built_frame& f : frames) {
    bytes h = encoded(f.header);
    log.insert(log.end(), h.begin(), h.end());
    // The data goes in as given, whatever its length, so a test can build frames whose data
    // disagrees with packet_size.
    log.insert(log.end(), f.data.begin(), f.data.end());
  }
  return log;
}

}  // namespace logtrim::test
