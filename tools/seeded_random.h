// The seeded random numbers of the log generator and the damage maker:
// splitmix64, tiny and the same on every host, unlike the standard
// library's distributions.
#pragma once

#include <cstdint>

namespace logtrim {

/// One stream of numbers; a seed is its first state. Streams that drive
/// different things have their own, so that a change to one leaves the
/// others' values where they were.
struct random_source {
  std::uint64_t state;
};

[[nodiscard]] inline std::uint64_t next_random(random_source& r) {
  std::uint64_t z = (r.state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

/// Uniform in [0, 1).
[[nodiscard]] inline double next_unit(random_source& r) {
  return static_cast<double>(next_random(r) >> 11) * 0x1.0p-53;
}

}  // namespace logtrim
