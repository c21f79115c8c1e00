// Writes realistic, deterministic sonar logs for the README, the tests and
// the benchmarks, in the older format (`.sl2`) or the newer (`.sl3`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "sonarlog/newer_format.h"
#include "sonarlog/position.h"

namespace logtrim {

/// The channels of a log when the settings name none. The older format's
/// down-looking and side-scan channels; the newer format's cycle as
/// recorders write it, channels 7 and 8 riding with every frame of 0.
inline const std::vector<std::uint16_t> OLDER_DEFAULT_CHANNELS = {0, 1, 2, 5};
inline const std::vector<std::uint16_t> NEWER_DEFAULT_CHANNELS = {0, 7, 8, 2, 5};

struct generator_settings {
  /// The log is at most this many bytes: the file header, then every whole
  /// frame that fits.
  std::uint64_t size = 1 << 20;
  std::uint64_t seed = 1;
  /// The channels recorded; empty for the format's default above.
  /// Older format: interleaved in time order. Down-scan, side-scan and
  /// channels above 5 sound at every ping, the traditional channels 0 and
  /// 1 at about every second ping each, not in step.
  /// Newer format: every channel once per cycle, in this order.
  std::vector<std::uint16_t> channels = {};
  /// Each channel counts its own frames, from a seeded start of up to a few
  /// thousand, different per channel; with this set, from 0, as a fresh
  /// recording does. Older format only: the newer counts from 0.
  bool indices_from_zero = false;
  /// Every channel at every ping, all sharing one frame index 0, 1, 2, ...:
  /// an older layout, for a test that needs one index sequence. Older
  /// format only: the newer's cycle keeps the channels in step.
  bool lockstep = false;
  /// The unit's clock (offset 60) holds the time of offset 140, as an
  /// older unit records it, but 1 to 10 ms more in about 1 frame of 15;
  /// with this set, 0xFFFFFFFF, as a unit without a clock records it.
  /// Older format only.
  bool no_unit_clock = false;
  /// The time of the first ping, in milliseconds; a seeded value when not
  /// given. Times count on past 2^32 modulo 2^32, as a unit's clock does.
  /// In the newer format, the time at offset 124 of the first frame, as an
  /// i32's bits: 0xFFFFFE3A starts the log at -454.
  std::optional<std::uint32_t> start_time_ms = std::nullopt;
  /// OLDER_FORMAT or NEWER_FORMAT: the file header's first u16.
  std::uint16_t format = OLDER_FORMAT;
  /// The newer format's file version: SHORT_HEADER_VERSION (2), as
  /// recorders write it, where channels above 5 have 128-byte headers; or
  /// 1, where every channel has 168.
  std::uint16_t file_version = SHORT_HEADER_VERSION;
};

/// The file header that recorders write: format, version, block size, 0;
/// in the newer format 3, the file version, 3200, 1.
inline constexpr std::uint16_t GENERATED_FORMAT = OLDER_FORMAT;
inline constexpr std::uint16_t GENERATED_VERSION = 0;
inline constexpr std::uint16_t GENERATED_BLOCK_SIZE = 3200;
inline constexpr std::uint16_t GENERATED_NEWER_UNKNOWN_6 = 1;

/// Recorded values in the frame header that the tool itself never reads
/// but viewers show, and bytes of unknown meaning that real logs fill; the
/// generator writes them as recorders do (tools/recorder_extras.h), so that
/// a copy that zeroes or overwrites them shows. Offsets in the 144-byte
/// header. Every other byte it does not name is zero, as in real frames.
namespace recorded_field {
inline constexpr std::size_t UPPER_LIMIT = 40;    // f32, feet: top of the displayed range
inline constexpr std::size_t LOWER_LIMIT = 44;    // f32, feet: bottom of the displayed range
inline constexpr std::size_t UNKNOWN_48 = 48;     // u16, fixed per channel, 8 to 79
inline constexpr std::size_t UNKNOWN_50 = 50;     // u8, 4
inline constexpr std::size_t UNKNOWN_51 = 51;     // u8, fixed per channel, 16 to 63
inline constexpr std::size_t FREQUENCY = 53;      // u8 code, fixed per channel, 0 to 10
inline constexpr std::size_t UNKNOWN_54 = 54;     // u8, 41 to 51 from frame to frame
inline constexpr std::size_t UNKNOWN_56 = 56;     // u8, 160
inline constexpr std::size_t UNIT_CLOCK = 60;     // u32: the time at 140, or 0xFFFFFFFF
inline constexpr std::size_t UNKNOWN_72 = 72;     // u8: 68 to 73 on channels 0 and 1, else 100
inline constexpr std::size_t UNKNOWN_76 = 76;     // 4 bytes: 0, 1, 1, 0
inline constexpr std::size_t NO_READINGS = 80;    // 4 x f32, -1.0
inline constexpr std::size_t TEMPERATURE = 104;   // f32, water temperature in °C
inline constexpr std::size_t EASTING = 108;       // i32, Mercator metres, MERCATOR_RADIUS
inline constexpr std::size_t NORTHING = 112;      // i32, Mercator metres, MERCATOR_RADIUS
inline constexpr std::size_t WATER_SPEED = 116;   // f32, knots through water, in tenths
inline constexpr std::size_t COURSE = 120;        // f32, radians over ground
inline constexpr std::size_t ALTITUDE = 124;      // f32, feet, in hundredths, below 0
inline constexpr std::size_t HEADING = 128;       // f32, radians
inline constexpr std::size_t FLAGS = 132;         // u16: 12 on channels 0 and 1, else 8;
                                                  //   in 1 frame of 16, 542 or 12
inline constexpr std::size_t UNKNOWN_136 = 136;   // 4 bytes per log: 1, 4, 10, 1 or 1, 6, 20, 2
inline constexpr std::size_t MILLISECONDS = 140;  // u32, the unit's time, never decreasing
}  // namespace recorded_field

/// Writes the log to `out` in the settings' format. Older format: frames
/// with consistent offsets, block sizes and previous block sizes, one fixed
/// packet size per channel (side-scan the largest), depths drifting between
/// 3 and 60 feet with an occasional zero reading, speeds of 0 to 15, and
/// the recorded values above along a smooth track, the bottom always above
/// the displayed range's lower limit. Newer format: as newer_log_generator.h
/// describes. In both, each frame's data is one sounding of its channel
/// (echo_picture.h). The same settings give the same bytes on every host.
/// Returns 1 on success, 0 when a write failed.
[[nodiscard]] int write_generated_log(std::FILE* out,
                                      const generator_settings& settings);

}  // namespace logtrim
