// Arithmetic for the log generator with +, -, * and / on doubles alone: no
// library sine or logarithm, whose last bits differ between C libraries.
// Built with floating-point contraction off (see CMakeLists.txt), a seed
// gives the same bytes on every host.
#pragma once

#include <cstdint>

namespace logtrim {

inline constexpr double PI = 3.14159265358979323846;
inline constexpr double TWO_PI = 2 * PI;

/// Sine by its Taylor series on [-pi/2, pi/2], to better than 1e-9.
[[nodiscard]] inline double sine(double x) {
  while (x > PI) x -= TWO_PI;
  while (x < -PI) x += TWO_PI;
  if (x > PI / 2) x = PI - x;
  if (x < -PI / 2) x = -PI - x;
  double x2 = x * x;
  double term = x;
  double sum = x;
  for (int n = 2; n <= 14; n += 2) {
    term = -term * x2 / (n * (n + 1));
    sum += term;
  }
  return sum;
}

[[nodiscard]] inline double cosine(double x) { return sine(x + PI / 2); }

/// The angle `a` in radians brought into [0, 2 pi).
[[nodiscard]] inline double wrapped_angle(double a) {
  while (a >= TWO_PI) a -= TWO_PI;
  while (a < 0) a += TWO_PI;
  return a;
}

/// Nearest whole number, halves away from zero, as an i32 field holds it.
[[nodiscard]] inline std::int32_t rounded(double v) {
  return static_cast<std::int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

}  // namespace logtrim
