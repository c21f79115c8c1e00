#include "tools/boat_track.h"

#include <algorithm>

#include "tools/plain_math.h"

namespace logtrim {

namespace {

// 10 degrees east, 45 degrees north, in Mercator metres of MERCATOR_RADIUS:
// R * lon and R * ln(tan(pi/4 + lat/2)).
constexpr double START_EASTING = 1109462.576165591;
constexpr double START_NORTHING = 5602673.588961234;
// Mercator metres per metre on the ground at 45 degrees: 1 / cos(45 deg).
constexpr double MERCATOR_SCALE = 1.4142135623730951;
// A speed as recorded, taken as knots, in metres per second.
constexpr double METRES_PER_SECOND_PER_KNOT = 1852.0 / 3600.0;

void drift(drifting& d, double low, double high, double max_slope, random_source& r) {
  d.slope = std::clamp(d.slope + (next_unit(r) - 0.5) * max_slope / 4, -max_slope, max_slope);
  d.value += d.slope;
  if (d.value < low || d.value > high) {
    d.value = std::clamp(d.value, low, high);
    d.slope = -d.slope;
  }
}

}  // namespace

void start_boat(boat_state& boat, random_source& track) {
  boat.easting = START_EASTING + (next_unit(track) - 0.5) * 4000;
  boat.northing = START_NORTHING + (next_unit(track) - 0.5) * 4000;
  boat.course = next_unit(track) * TWO_PI;
  boat.temperature.value = 14 + 6 * next_unit(track);
}

void move_boat(boat_state& boat, double seconds, random_source& sounding,
               random_source& track) {
  drift(boat.depth, 3.0, 60.0, 0.3, sounding);
  drift(boat.speed, 0.0, 15.0, 0.05, sounding);
  drift(boat.temperature, 10.0, 25.0, 0.0005, track);
  drift(boat.turn, -0.05, 0.05, 0.002, track);
  drift(boat.leeway, -0.15, 0.15, 0.001, track);
  boat.course = wrapped_angle(boat.course + boat.turn.value * seconds);
  double metres = boat.speed.value * METRES_PER_SECOND_PER_KNOT * seconds * MERCATOR_SCALE;
  boat.easting += metres * sine(boat.course);
  boat.northing += metres * cosine(boat.course);
}

}  // namespace logtrim
