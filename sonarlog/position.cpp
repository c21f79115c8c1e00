/*
 * Turns recorded Mercator x and y metres into degrees east and north on a sphere of
 * MERCATOR_RADIUS.
 */
#include "sonarlog/position.h"

#include <cmath>
#include <numbers>

namespace logtrim {

namespace {

constexpr double DEGREES_PER_RADIAN = 180 / std::numbers::pi;

}  // namespace

double mercator_longitude(double x) { return x / MERCATOR_RADIUS * DEGREES_PER_RADIAN; }

double mercator_latitude(double y) {
  // y of 0 gives 2 atan(1) - pi/2, which is 0 degrees.
  return (2 * std::atan(std::exp(y / MERCATOR_RADIUS)) - std::numbers::pi / 2) *
         DEGREES_PER_RADIAN;
}

}  // namespace logtrim
