// The boat that the log generator follows: its depth, speed, water
// temperature and track, drifting smoothly from ping to ping.
#pragma once

#include "tools/seeded_random.h"

namespace logtrim {

/// A value that follows a slope which itself changes slowly, so that the
/// readings drift like a boat's over a sloping bottom.
struct drifting {
  double value;
  double slope = 0;
};

struct boat_state {
  drifting depth{20};        // feet
  drifting speed{4};         // knots
  drifting temperature{18};  // degrees C
  drifting turn{0};          // radians per second
  drifting leeway{0};        // heading less course, radians
  double course = 0;         // radians over ground
  double easting = 0;        // Mercator metres of MERCATOR_RADIUS
  double northing = 0;
};

/// Puts the boat within a few kilometres of 10 E 45 N, on a seeded course
/// and in water of a seeded temperature, drawing from `track`.
void start_boat(boat_state& boat, random_source& track);

/// Moves the boat on by `seconds`. Depth and speed drift with numbers from
/// `sounding`, the temperature, the turn and the leeway with numbers from
/// `track`, so that the one stream does not move the other's values.
void move_boat(boat_state& boat, double seconds, random_source& sounding,
               random_source& track);

}  // namespace logtrim
