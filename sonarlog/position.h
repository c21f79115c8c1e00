// Positions as recorders write them: x and y in Mercator metres on a sphere
// of MERCATOR_RADIUS, at offsets 108 and 112 of the frame header. The tool
// copies them untouched; the page turns them into degrees for people.
#pragma once

#include <cstdint>

namespace logtrim {

/// The radius of the sphere of the recorded Mercator positions, in metres.
inline constexpr double MERCATOR_RADIUS = 6356752.3142;

/// Degrees east of the recorded x: x / R in radians.
[[nodiscard]] double mercator_longitude(double x);

/// Degrees north of the recorded y: 2 atan(e^(y/R)) - pi/2 in radians.
[[nodiscard]] double mercator_latitude(double y);

}  // namespace logtrim
