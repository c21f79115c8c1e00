// What recorders put in frame-header fields that the tool never reads but
// must copy as they are: speed through water, altitude, flags, and bytes of
// unknown meaning that are fixed per channel or vary a little from frame to
// frame. Real logs hold data there, so generated logs do too: a copy that
// zeroed or overwrote them would otherwise look right. Integers and exact
// conversions only, so that a seed gives the same bytes on every host.
#pragma once

#include <cstdint>

#include "tools/plain_math.h"
#include "tools/seeded_random.h"

namespace logtrim {

/// Unknown bytes that stay the same in every frame of a channel, drawn per
/// log and channel. Channels 7 and 8 carry channel 0's: in the newer format
/// they ride with it, and real frames of theirs hold its bytes.
struct channel_bytes {
  std::uint16_t wide = 0;    ///< u16 at older 48, newer 28: 8 to 79
  std::uint8_t narrow = 0;   ///< u8 at older 51, newer 31: 16 to 63
};

[[nodiscard]] inline channel_bytes channel_bytes_for(std::uint64_t seed, std::uint16_t channel) {
  std::uint16_t rides_with = channel == 7 || channel == 8 ? 0 : channel;
  random_source r{seed ^ 0x6368616e6e656c00ULL ^ (std::uint64_t{rides_with} << 8)};
  channel_bytes b;
  b.wide = static_cast<std::uint16_t>(8 + next_random(r) % 72);
  b.narrow = static_cast<std::uint8_t>(16 + next_random(r) % 48);
  return b;
}

/// The water the boat moves through: a current that makes the speed
/// through water differ from the speed over ground, and the altitude,
/// below 0 in the recordings, drifting slowly. Both in whole hundredths
/// or tenths, as recorders round them.
struct water_state {
  std::int32_t current_tenths = 0;       ///< knots added to the speed over ground
  std::int32_t altitude_hundredths = 0;  ///< feet
};

/// Real logs: altitudes of about -4 to -54 feet; currents of a few tenths.
inline void start_water(water_state& w, random_source& r) {
  w.current_tenths = static_cast<std::int32_t>(next_random(r) % 9) - 4;
  w.altitude_hundredths = -400 - static_cast<std::int32_t>(next_random(r) % 5000);
}

/// One ping later: the altitude moves by up to 3 hundredths of a foot.
inline void move_water(water_state& w, random_source& r) {
  w.altitude_hundredths += static_cast<std::int32_t>(next_random(r) % 7) - 3;
}

/// Knots in tenths, never below 0: the speed over ground plus the current.
[[nodiscard]] inline float speed_through_water(const water_state& w, double speed_over_ground) {
  std::int32_t tenths = rounded(speed_over_ground * 10) + w.current_tenths;
  return static_cast<float>((tenths < 0 ? 0 : tenths) / 10.0);
}

[[nodiscard]] inline float altitude(const water_state& w) {
  return static_cast<float>(w.altitude_hundredths / 100.0);
}

/// Four slots that hold -1.0 in every real frame of both formats: values
/// the unit did not have.
inline constexpr float NO_READING = -1.0f;

}  // namespace logtrim
