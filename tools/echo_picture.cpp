#include "tools/echo_picture.h"

#include <algorithm>

#include "tools/plain_math.h"

namespace logtrim {

namespace {

// The bright band of the transducer's ring at the surface, feet.
constexpr double SURFACE_BAND = 1.2;
// The hard first return of the bottom, feet, before it fades.
constexpr double HARD_BOTTOM = 0.8;
// Half the thickness of a fish's echo, feet, and how much farther it is at
// the ends of its arc than halfway through.
constexpr double FISH_HALF_THICKNESS = 0.25;
constexpr double FISH_ARC_RISE = 0.6;
// Fish swim above the bottom's echo; deeper ones are lost in it.
constexpr double FISH_CEILING = 0.85;
// The side-scan bottom's ripples: their length in feet of slant range,
// and one turn of their phase in fixed point.
constexpr double RIPPLE_LENGTH = 3.0;
constexpr double RIPPLE_TURN = 4294967296.0;
// A rock's shadow is this many times as long as the rock.
constexpr double SHADOW_LENGTH = 2.0;

// The first of the recorder's steps that lies an eighth of itself or more
// below the bottom, so that the picture shows the bottom and its fade, not
// only its first return on the last samples.
double step_below(double depth) {
  for (double step : {20.0, 40.0, 60.0, 80.0})
    if (depth < step * 0.875) return step;
  return 100;
}

// The position of sample i, feet, as the header comment gives it.
double sample_at(echo_range range, std::size_t i, std::size_t size) {
  double upper = range.upper;
  double span = static_cast<double>(range.lower) - upper;
  return upper + static_cast<double>(i) * span / static_cast<double>(size);
}

// The first sample at or past `x` (strictly past, with `beyond`), or
// `size` when none is. Estimated from the spacing, then settled on the
// samples' own positions, so that it agrees with sample_at exactly.
std::size_t first_sample(echo_range range, std::size_t size, double x, bool beyond) {
  double upper = range.upper;
  double span = static_cast<double>(range.lower) - upper;
  double estimate = (x - upper) / span * static_cast<double>(size);
  std::size_t i = estimate <= 0 ? 0
                  : estimate >= static_cast<double>(size) ? size
                                                          : static_cast<std::size_t>(estimate);
  auto reached = [&](std::size_t k) {
    double at = sample_at(range, k, size);
    return beyond ? at > x : at >= x;
  };
  while (i > 0 && reached(i - 1)) --i;
  while (i < size && !reached(i)) ++i;
  return i;
}

unsigned char level_byte(double level) {
  return static_cast<unsigned char>(std::clamp(level, 0.0, 255.0));
}

// Raw noise, one byte per sample from eight at a time.
void fill_noise(unsigned char* data, std::size_t size, random_source& r) {
  std::uint64_t noise = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (i % 8 == 0) noise = next_random(r);
    data[i] = static_cast<unsigned char>(noise >> (8 * (i % 8)));
  }
}

// The long runs of samples (the bottom, the weed) are shaded in fixed
// point: a level that changes linearly from sample to sample, from a
// start and a step computed once in doubles. Integers keep the many
// samples cheap, and the same on every host as the doubles are.
constexpr int LEVEL_FRACTION_BITS = 16;

std::int64_t fixed_level(double level) {
  return static_cast<std::int64_t>(level * (1 << LEVEL_FRACTION_BITS));
}

unsigned char clamped_byte(std::int64_t level) {
  return static_cast<unsigned char>(level < 0 ? 0 : level > 255 ? 255 : level);
}

// Samples [from, to) become the level `start` at `from`, changing by
// `per_sample`, plus their own noise under `grain`.
void shade_linear(unsigned char* data, std::size_t from, std::size_t to, double start,
                  double per_sample, unsigned grain) {
  std::int64_t level = fixed_level(start);
  std::int64_t change = fixed_level(per_sample);
  for (std::size_t i = from; i < to; ++i, level += change)
    data[i] = clamped_byte((level >> LEVEL_FRACTION_BITS) + (data[i] & grain));
}

// How far through its pings a target is: -1 at its first, 1 at its last.
double through(std::uint32_t seen, std::uint32_t pings) {
  return pings < 2 ? 0 : 2.0 * seen / (pings - 1) - 1;
}

void draw_down_looking(unsigned char* data, std::size_t size, echo_range range,
                       const echo_scene& scene) {
  double depth = scene.depth;
  std::size_t bottom = first_sample(range, size, depth, false);
  double step = (static_cast<double>(range.lower) - range.upper) / static_cast<double>(size);
  // The water column: the noise, faint.
  for (std::size_t i = 0; i < bottom; ++i) data[i] &= 0x0F;

  std::size_t surface_end = std::min(bottom, first_sample(range, size, SURFACE_BAND, false));
  for (std::size_t i = 0; i < surface_end; ++i) {
    double x = range.upper + static_cast<double>(i) * step;
    data[i] = level_byte(data[i] + 230 * (1 - x / SURFACE_BAND));
  }

  if (scene.weed > 0) {
    double top = depth - scene.weed;
    std::size_t from = first_sample(range, size, top, false);
    double per_foot = 60 / scene.weed;
    shade_linear(data, from, bottom, 40 + per_foot * (sample_at(range, from, size) - top),
                 per_foot * step, 0xFF);
  }

  for (const fish_target& f : scene.fish) {
    if (f.pings == 0) continue;
    double u = through(f.seen, f.pings);
    double at = f.depth + FISH_ARC_RISE * u * u;
    if (at + FISH_HALF_THICKNESS >= FISH_CEILING * depth) continue;
    double strength = f.strength * (1 - 0.5 * u * u);
    std::size_t from = first_sample(range, size, at - FISH_HALF_THICKNESS, false);
    std::size_t to = first_sample(range, size, at + FISH_HALF_THICKNESS, false);
    for (std::size_t i = from; i < to; ++i) {
      double x = range.upper + static_cast<double>(i) * step;
      double off = x < at ? at - x : x - at;
      data[i] = level_byte(data[i] + strength * (1 - off / FISH_HALF_THICKNESS));
    }
  }

  // The bottom: a hard first return, then a fade over about a quarter of
  // the depth down to a faint floor, with grain.
  double hard = scene.hardness;
  double fade_length = 0.25 * depth + 2;
  std::size_t hard_end = first_sample(range, size, depth + HARD_BOTTOM, false);
  std::size_t fade_end =
      first_sample(range, size, depth + HARD_BOTTOM + fade_length * (1 - 25.0 / 185), false);
  auto below = [&](std::size_t i) { return sample_at(range, i, size) - depth; };
  shade_linear(data, bottom, hard_end, hard * (235 - 50 * below(bottom) / HARD_BOTTOM),
               -hard * 50 * step / HARD_BOTTOM, 0x1F);
  shade_linear(data, hard_end, fade_end,
               hard * 185 * (1 - (below(hard_end) - HARD_BOTTOM) / fade_length),
               -hard * 185 * step / fade_length, 0x1F);
  shade_linear(data, fade_end, size, hard * 25, 0, 0x1F);
}

void draw_side_scan(unsigned char* data, std::size_t size, echo_range range,
                    const echo_scene& scene) {
  double depth = scene.depth;
  double reach = std::max(-static_cast<double>(range.upper), static_cast<double>(range.lower));
  std::size_t band_from = first_sample(range, size, -depth, true);
  std::size_t band_to = first_sample(range, size, depth, false);
  std::size_t zero = first_sample(range, size, 0, false);
  double step = (static_cast<double>(range.lower) - range.upper) / static_cast<double>(size);

  // The water under the boat, and the ring beside 0.
  for (std::size_t i = band_from; i < band_to; ++i) {
    bool ring = i == zero || i + 1 == zero;
    data[i] = static_cast<unsigned char>(ring ? 100 + (data[i] & 0x1F) : data[i] & 0x07);
  }

  // The bottom on either side, fading from the band's edge out to the
  // range's end, with ripples across it and grain. The ripple's phase is a
  // u32 fraction of a turn, so that it wraps by itself.
  double per_foot_out = reach > depth ? scene.hardness * 140 / (reach - depth) : 0;
  auto shade = [&](std::size_t from, std::size_t to, double direction) {
    if (from >= to) return;
    double x = sample_at(range, from, size);
    double slant = x < 0 ? -x : x;
    std::int64_t level = fixed_level(scene.hardness * 200 - per_foot_out * (slant - depth));
    std::int64_t change = fixed_level(-per_foot_out * step * direction);
    double turns = slant / RIPPLE_LENGTH + scene.ripple_phase;
    double fraction = turns - static_cast<double>(static_cast<std::int64_t>(turns));
    auto ripple = static_cast<std::uint32_t>(fraction * RIPPLE_TURN);
    auto ripple_step = static_cast<std::uint32_t>(
        static_cast<std::int64_t>(step / RIPPLE_LENGTH * RIPPLE_TURN * direction));
    for (std::size_t i = from; i < to; ++i, level += change, ripple += ripple_step) {
      // A triangle wave from -20 to 20 over one turn.
      std::int64_t off_half = static_cast<std::int64_t>(ripple) - (std::int64_t{1} << 31);
      std::int64_t wave = (((off_half < 0 ? -off_half : off_half) * 80) >> 32) - 20;
      data[i] = clamped_byte((level >> LEVEL_FRACTION_BITS) + wave + (data[i] & 0x1F));
    }
  };
  shade(0, band_from, -1);
  shade(band_to, size, 1);

  // Rocks: a bright return, and the shadow they cast farther out.
  for (const rock_target& rock : scene.rocks) {
    if (rock.pings == 0) continue;
    double near = rock.range < 0 ? -rock.range : rock.range;
    double far = near + rock.size;
    double shadow_end = near + rock.size * (1 + SHADOW_LENGTH);
    std::size_t bright_from, bright_to, shadow_from, shadow_to;
    if (rock.range < 0) {
      shadow_from = first_sample(range, size, -shadow_end, true);
      bright_from = shadow_to = first_sample(range, size, -far, true);
      bright_to = std::min(first_sample(range, size, -near, true), band_from);
    } else {
      bright_from = std::max(first_sample(range, size, near, false), band_to);
      bright_to = shadow_from = first_sample(range, size, far, false);
      shadow_to = first_sample(range, size, shadow_end, false);
    }
    for (std::size_t i = shadow_from; i < shadow_to; ++i) data[i] = data[i] / 8;
    for (std::size_t i = bright_from; i < bright_to; ++i)
      data[i] = static_cast<unsigned char>(240 + (data[i] & 0x0F));
  }
}

}  // namespace

bool is_side_scan(std::uint16_t channel) { return channel >= 3 && channel <= 5; }

echo_range echo_range_for(std::uint16_t channel, double depth) {
  float step = static_cast<float>(step_below(depth));
  switch (channel) {
    case 3: return {-2 * step, 0};
    case 4: return {0, 2 * step};
    case 5: return {-2 * step, 2 * step};
    default: return {0, step};
  }
}

void advance_scene(echo_scene& scene, double depth, random_source& r) {
  scene.depth = depth;
  scene.hardness = std::clamp(scene.hardness + (next_unit(r) - 0.5) * 0.04, 0.8, 1.0);
  // Weed grows in patches: a drifting height, below 0 where there is none.
  scene.weed = std::clamp(scene.weed + (next_unit(r) - 0.5) * 0.4, -1.5, 0.15 * depth);
  scene.ripple_phase += 0.2 * next_unit(r);
  if (scene.ripple_phase >= 1) scene.ripple_phase -= 1;

  double reach = 2 * step_below(depth);
  for (std::size_t k = 0; k < SCENE_TARGETS; ++k) {
    fish_target& f = scene.fish[k];
    if (f.pings > 0 && ++f.seen >= f.pings) f = {};
    std::uint64_t fish_draw = next_random(r);
    if (f.pings == 0 && fish_draw % 30 == 0) {
      f.pings = 6 + static_cast<std::uint32_t>((fish_draw >> 8) % 15);
      f.depth = depth * (0.15 + 0.65 * next_unit(r));
      f.strength = 120 + 100 * next_unit(r);
    }
    rock_target& rock = scene.rocks[k];
    if (rock.pings > 0 && ++rock.seen >= rock.pings) rock = {};
    std::uint64_t rock_draw = next_random(r);
    if (rock.pings == 0 && rock_draw % 50 == 0) {
      rock.pings = 3 + static_cast<std::uint32_t>((rock_draw >> 8) % 8);
      double out = depth + (reach - depth) * (0.1 + 0.8 * next_unit(r));
      rock.range = (rock_draw >> 16) % 2 ? out : -out;
      rock.size = 0.3 + next_unit(r);
    }
  }
}

void draw_echoes(unsigned char* data, std::size_t size, std::uint16_t channel,
                 echo_range range, const echo_scene& scene, random_source& noise) {
  fill_noise(data, size, noise);
  if (size == 0 || !(range.lower > range.upper)) return;
  if (is_side_scan(channel))
    draw_side_scan(data, size, range, scene);
  else
    draw_down_looking(data, size, range, scene);
}

}  // namespace logtrim
