// Generated logs of the newer format (format number 3), laid out as
// recorders of that format write them (sonarlog/newer_format.h names the
// offsets):
//
// - the file header 3, the file version, 3200, 1;
// - the channels in a strict repeating cycle, each once per cycle, in the
//   order given (by default 0, 7, 8, 2, 5); each channel counts its frames
//   from 0;
// - 168-byte headers, but 128 for channels above 5 in a log of file
//   version 2; packets of 3072 bytes (channels 0 and 1), 1400 (2), 2800
//   (3, 4, 5, 9), 2000 (7), 512 (8), 1024 (other channels);
// - in every header: its own position (low 32 bits), 10, the frame size,
//   the previous frame's size (0 in the first), the channel, 0, the frame
//   index, the displayed range, the unit's clock, the packet size (frame
//   size less header size), the depth, speed, temperature, position,
//   course, heading and the time in ms (an i32);
// - the latest-frame slots of channels 0 to 5 (128..151) and of channel 9
//   (164) in the 168-byte headers of channels 0 to 5 and 9, each the
//   position of the latest frame of its channel at or before this one,
//   this one included, 0 before its first. Other frames carry none: in a
//   128-byte header those bytes are sonar data, and a 168-byte header of
//   another channel (7 or 8 in a version-1 log) has zeros there. Bytes
//   152..163 are 0, as in every real frame;
// - the fields that the tool never reads but copies as they are, filled as
//   real frames fill them (newer_recorded_field below).
//
// A cycle is one ping. The down-looking channels 0 and 1 and the channels
// above 5 other than 9 (7 and 8 ride with channel 0) sound first and share
// one time, depth and position; the down-scan and side-scan channels 2, 3,
// 4, 5 and 9 sound from 60 ms less to 190 ms more than a cycle later, each
// one up to 14 ms after the one before, and record no depth (0.0). A cycle
// lasts 200 to 394 ms, so the next cycle's first channels mostly carry a
// time earlier than the previous cycle's later ones (in some logs not in
// every cycle, as in the recordings), while each channel's own times never
// decrease. Channel 8 records over 0 to 512 feet, as real frames do.
// The time at offset 124 counts from about the log's start: a seeded start
// from -500 to 699 ms (as recorded, sometimes below 0), or the one the
// settings give. The unit's clock at offset 40 holds a seeded Unix time
// (seconds, about 1.7e9) in each channel's first frame, and the time at
// 124 in every other frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/log_generator.h"

namespace logtrim {

/// Fields of a newer-format header that the tool never reads, and bytes of
/// unknown meaning that real logs fill; the generator writes them as real
/// frames hold them (tools/recorder_extras.h), so that a copy that zeroes
/// or overwrites them shows. "Early" channels sound first in a cycle (0, 1,
/// and 7 and 8, which ride with 0), "late" ones after them (2 to 5, 9).
namespace newer_recorded_field {
inline constexpr std::size_t UNKNOWN_28 = 28;   // u16, fixed per channel, 8 to 79
inline constexpr std::size_t UNKNOWN_30 = 30;   // u8, 4
inline constexpr std::size_t UNKNOWN_31 = 31;   // u8, fixed per channel, 16 to 63
inline constexpr std::size_t UNKNOWN_33 = 33;   // u8: 8 early, 4 late
inline constexpr std::size_t UNKNOWN_34 = 34;   // u16 per log, 100 to 499
inline constexpr std::size_t UNKNOWN_56 = 56;   // u8 per cycle, 85 to 95 early; 51 late
inline constexpr std::size_t UNKNOWN_57 = 57;   // u8 per cycle, 141 to 157 early; 0 late
inline constexpr std::size_t UNKNOWN_61 = 61;   // u8: 0 early, 1 late
inline constexpr std::size_t UNKNOWN_62 = 62;   // u16: 500 early, 1 late
inline constexpr std::size_t NO_READINGS = 64;  // 4 x f32, -1.0
inline constexpr std::size_t UNKNOWN_120 = 120; // u16, 3
inline constexpr std::size_t UNKNOWN_122 = 122; // u16, 4
// Speed through water at 100 (knots, in tenths), altitude at 108 (feet, in
// hundredths, below 0) and the flags at 116 (u16: 694 on channel 2, 950 on
// side-scan, 702 on the others) are at newer_field's offsets.
}  // namespace newer_recorded_field

/// Writes a newer-format log of the channels `cycle` to `out`, with the
/// size, seed, start time and file version of `settings`. Returns 1 on
/// success, 0 when a write failed.
[[nodiscard]] int write_newer_generated_log(std::FILE* out, const generator_settings& settings,
                                            const std::vector<std::uint16_t>& cycle);

}  // namespace logtrim
