// The sonar data of generated frames: one sounding per frame, one unsigned
// byte per sample (0 no echo, 255 the strongest), spaced evenly over the
// frame's displayed range. Sample i of n lies at
//
//   upper + i * (lower - upper) / n     feet, computed in that order,
//
// the first at the upper limit, the last one step short of the lower.
//
// Down-looking channels (0, 1, 2, and every channel above 5) look from the
// surface (upper limit 0) down to a step below the bottom: a bright band at
// the surface, a dark, faintly noisy water column with fish (short bright
// arcs that come and go over a few pings) and now and then weed rising from
// the bottom, and a bright, textured bottom that begins at the first sample
// at or below the depth and fades below it.
//
// Side-scan channels look sideways, the range's ends the farthest reach to
// port (negative) and to starboard (positive); a sample's distance from 0
// is its slant range from the transducer:
//   5 (both sides) spans -R to +R: the first half looks to port, far end
//     first, the second half to starboard, far end last;
//   3 (left) spans -R to 0: the port half of channel 5;
//   4 (right) spans 0 to +R: the starboard half.
// Echoes come back from the bottom only once the slant range reaches the
// depth, so the samples nearer than the depth (|x| < depth) are the water
// under the boat: a dark band on each side of 0, broken only by the
// transducer's ring in the two samples on either side of 0 (the last
// before it and the one at it, where the range holds them). Beyond the
// band lies the bottom, brightest at its edge and fading with range, with
// ripples, and rocks that stand out brightly with a dark shadow behind
// them for a few pings.
//
// Every value is computed with +, -, * and / on doubles alone: see
// plain_math.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/seeded_random.h"

namespace logtrim {

/// A frame's displayed range, feet: the limits at its header's upper and
/// lower limit fields.
struct echo_range {
  float upper = 0;
  float lower = 0;
};

/// The range that recorders show for `channel` over water `depth` feet
/// deep. Down-looking: from 0 to the first of the steps 20, 40, 60, 80 that
/// lies an eighth of itself or more below the bottom (depth < 7/8 step),
/// else 100. Side-scan: R is twice that step, so that the bottom fills more
/// than half of each side.
[[nodiscard]] echo_range echo_range_for(std::uint16_t channel, double depth);

/// True for the side-scan channels 3, 4 and 5.
[[nodiscard]] bool is_side_scan(std::uint16_t channel);

inline constexpr std::size_t SCENE_TARGETS = 4;

/// A fish under the boat: its echo shows for `pings` pings, nearest (at
/// `depth`) and strongest halfway through, farther and fainter at either
/// end, so that its pings drawn side by side make an arc. `pings` is 0 for
/// an empty slot.
struct fish_target {
  std::uint32_t pings = 0;
  std::uint32_t seen = 0;  ///< pings shown so far
  double depth = 0;        ///< feet
  double strength = 0;     ///< the level of its brightest echo
};

/// A rock on the bottom beside the track, seen by the side-scan channels
/// for `pings` pings: a bright return `size` feet long at slant range
/// |range|, and a shadow behind it.
struct rock_target {
  std::uint32_t pings = 0;
  std::uint32_t seen = 0;
  double range = 0;  ///< feet; negative to port, positive to starboard
  double size = 0;   ///< feet
};

/// What the water and the bottom hold at one ping: every channel of the
/// ping draws the same scene.
struct echo_scene {
  double depth = 20;         ///< feet, where every channel draws the bottom
  double hardness = 0.9;     ///< of the bottom: 0.8 to 1, drifting
  double weed = 0;           ///< feet of weed over the bottom; none when <= 0
  double ripple_phase = 0;   ///< of the ripples in the side-scan bottom
  fish_target fish[SCENE_TARGETS] = {};
  rock_target rocks[SCENE_TARGETS] = {};
};

/// Moves the scene on by one ping, to water `depth` feet deep: fish and
/// rocks come and go, the bottom's hardness and the weed drift. Draws its
/// numbers from `r` alone.
void advance_scene(echo_scene& scene, double depth, random_source& r);

/// Draws the `size` samples of one sounding of `channel` over `range`,
/// with grain and noise drawn from `noise`.
void draw_echoes(unsigned char* data, std::size_t size, std::uint16_t channel,
                 echo_range range, const echo_scene& scene, random_source& noise);

}  // namespace logtrim
