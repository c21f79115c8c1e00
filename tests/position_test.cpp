#include "sonarlog/position.h"

#include <gtest/gtest.h>

namespace logtrim {
namespace {

// Mercator metres worked out by hand for known places: x = R lon and
// y = R ln(tan(pi/4 + lat/2)), lon and lat in radians.
TEST(position, recorded_metres_in_degrees) {
  const struct {
    double x, y, longitude, latitude;
  } cases[] = {
      {0, 0, 0, 0},
      {1109462.576165591, 5602673.588961234, 10, 45},
      {-1109462.576165591, -5602673.588961234, -10, -45},
      // 180 degrees east, 60 degrees north
      {19970326.370980635, 8371575.158980789, 180, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_NEAR(mercator_longitude(c.x), c.longitude, 1e-7);
    EXPECT_NEAR(mercator_latitude(c.y), c.latitude, 1e-7);
  }
}

}  // namespace
}  // namespace logtrim
