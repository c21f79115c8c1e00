/*
 * Walks and checks newer-format logs in tests. newer_frames steps from FILE_HEADER_SIZE by each
 * frame's u16 size, taking the header size from the file version and the channel. check_newer goes
 * over those frames in order, tracking the previous frame's size and the latest position for each
 * slot, and returns the first fault as text or an empty string. The public checks choose whether
 * the recorded fields are checked, or which checker applies by the format number.
 */
#include "support/newer_log_check.h"

#include "sonarlog/byte_order.h"
#include "sonarlog/frame_header.h"
#include "sonarlog/newer_format.h"
#include "support/log_check.h"

namespace logtrim::test {

std::vector<newer_frame> newer_frames(const bytes& log) {
  std::vector<newer_frame> frames;
  // A log shorter than the file header yields no frames.
  if (log.size() < FILE_HEADER_SIZE) return frames;
  std::uint16_t version = load_u16le(log.data() + file_field::FILE_VERSION);
  std::size_t at = FILE_HEADER_SIZE;
  while (log.size() - at >= NEWER_HEADER_MINIMUM) {
    const unsigned char* h = log.data() + at;
    newer_frame f{at, load_u16le(h + newer_field::FRAME_SIZE), 0,
                  load_u16le(h + newer_field::CHANNEL)};
    f.header_size = newer_header_size(version, f.channel);
    // The walk stops here without reporting; check_newer then finds the frames end before the file
    // does.
    if (f.size < f.header_size || f.size > log.size() - at) break;
    frames.push_back(f);
    at += f.size;
  }
  return frames;
}

namespace {

// With recorded_fields, offsets 4, 14 and 44 too.
std::string check_newer(const bytes& log, bool recorded_fields) {
  if (log.size() < FILE_HEADER_SIZE) return "shorter than the file header";
  if (load_u16le(log.data()) != NEWER_FORMAT) return "not of the newer format";
  std::vector<newer_frame> frames = newer_frames(log);
  // With an 8-byte file header and frames of 200 and 168 bytes, end is 376 and must equal the file
  // size.
  std::size_t end = frames.empty() ? FILE_HEADER_SIZE : frames.back().position + frames.back().size;
  if (end != log.size())
    return "the frames end at " + std::to_string(end) + ", the file at " +
           std::to_string(log.size());
  // Slot 6, index CHANNEL_COUNT, belongs to SIDESCAN_3D_CHANNEL; each slot is 0 until its
  // channel's frame is seen.
  std::uint32_t latest[NEWER_SLOT_COUNT] = {};
  std::size_t previous_size = 0;
  for (const newer_frame& f : frames) {
    std::string at = "frame at " + std::to_string(f.position) + ": ";
    const unsigned char* h = log.data() + f.position;
    auto here = static_cast<std::uint32_t>(f.position);
    // Set before the slot check, so a frame's own position counts as its channel's latest.
    if (f.channel < CHANNEL_COUNT) latest[f.channel] = here;
    if (f.channel == SIDESCAN_3D_CHANNEL) latest[CHANNEL_COUNT] = here;
    namespace n = newer_field;
    if (load_u32le(h + n::FRAME_OFFSET) != here)
      return at + "offset 0 holds " + std::to_string(load_u32le(h + n::FRAME_OFFSET));
    if (recorded_fields && load_u32le(h + n::FRAME_VERSION) != 10)
      return at + "offset 4 is not 10";
    // The first frame must hold 0, the start value of previous_size.
    if (load_u16le(h + n::PREVIOUS_FRAME_SIZE) != previous_size)
      return at + "offset 10 holds " + std::to_string(load_u16le(h + n::PREVIOUS_FRAME_SIZE)) +
             ", expected " + std::to_string(previous_size);
    if (recorded_fields && load_u16le(h + n::CHANNEL_HIGH) != 0)
      return at + "offset 14 is not 0";
    // Offset 44 must equal the data bytes, the frame size less its header size.
    if (recorded_fields && load_u32le(h + n::PACKET_SIZE) != f.size - f.header_size)
      return at + "offset 44 holds " + std::to_string(load_u32le(h + n::PACKET_SIZE));
    bool slotted = newer_header_has_slots(f.header_size, f.channel);
    for (std::size_t k = 0; slotted && k < NEWER_SLOT_COUNT; ++k)
      if (load_u32le(h + newer_slot_offset(k)) != latest[k])
        return at + "slot at " + std::to_string(newer_slot_offset(k)) + " holds " +
               std::to_string(load_u32le(h + newer_slot_offset(k))) + ", expected " +
               std::to_string(latest[k]);
    previous_size = f.size;
  }
  // An empty string means no fault was found.
  return "";
}

}  // namespace

std::string check_newer_log_consistency(const bytes& log) { return check_newer(log, true); }

std::string check_newer_copy_consistency(const bytes& log) { return check_newer(log, false); }

std::string check_either_log_consistency(const bytes& log) {
  // At least two bytes are needed to read the format; shorter logs go to the older checker.
  bool newer = log.size() >= 2 && load_u16le(log.data() + file_field::FORMAT) == NEWER_FORMAT;
  return newer ? check_newer_log_consistency(log) : check_log_consistency(log);
}

}  // namespace logtrim::test
