#include "tools/newer_log_generator.h"

#include <algorithm>
#include <cstddef>

#include "sonarlog/byte_order.h"
#include "sonarlog/frame_header.h"
#include "tools/boat_track.h"
#include "tools/echo_picture.h"
#include "tools/plain_math.h"
#include "tools/recorder_extras.h"
#include "tools/seeded_random.h"

// Every value is computed as plain_math.h says, so that a seed gives the
// same bytes on every host.

namespace logtrim {

namespace {

std::uint16_t newer_packet_size_for(std::uint16_t channel) {
  switch (channel) {
    case 0: case 1: return 3072;
    case 2: return 1400;
    case 3: case 4: case 5: case SIDESCAN_3D_CHANNEL: return 2800;
    case 7: return 2000;
    case 8: return 512;
    default: return 1024;
  }
}

// Down-scan and side-scan sound after the down-looking channels of their
// ping, and record no depth.
bool sounds_late(std::uint16_t channel) {
  return (channel >= 2 && channel <= 5) || channel == SIDESCAN_3D_CHANNEL;
}

// Unix times of about 2023 to 2025, in seconds.
constexpr std::uint64_t UNIX_TIME_FROM = 1700000000;
constexpr std::uint64_t UNIX_TIME_SPAN = 50000000;
// The first cycle's time counts from about the log's start.
constexpr std::int64_t START_FROM_MS = -500;
constexpr std::uint64_t START_SPAN_MS = 1200;
// A cycle's length and the delay of its later channels, in ms: a base per
// log and a little jitter per cycle.
constexpr std::int64_t CYCLE_FROM_MS = 200;
constexpr std::uint64_t CYCLE_SPAN_MS = 191;
constexpr std::uint64_t CYCLE_JITTER_MS = 5;
// The later channels sound about a cycle after the traditional ones, from
// 60 ms less to 190 ms more (real: 509 to 577 ms in cycles of 390 ms, 151 to
// 347 ms in cycles of 208 ms), so the next cycle's channel 0 is mostly
// earlier than them, but not in every cycle. The jitter per cycle stays
// below the shortest cycle, so that each channel's times never decrease.
constexpr std::int64_t LATE_FROM_CYCLE_MS = -60;
constexpr std::uint64_t LATE_SPAN_MS = 131;
constexpr std::uint64_t LATE_JITTER_MS = 121;
// Each later channel of a ping sounds up to this long after the one before.
constexpr std::uint64_t LATE_STEP_SPAN_MS = 15;

// A place in the cycle. A channel named twice counts its frames once, in
// the first of its places.
struct cycle_place {
  std::uint16_t channel = 0;
  std::uint16_t packet_size = 0;
  std::size_t header_size = 0;
  std::size_t counter = 0;  ///< the place that counts the channel's frames
};

// A seeded number of ms from 0 to span - 1.
std::int64_t draw_ms(random_source& r, std::uint64_t span) {
  return static_cast<std::int64_t>(next_random(r) % span);
}

void store_track(unsigned char* h, const boat_state& boat) {
  namespace f = newer_field;
  store_f32le(h + f::SPEED, static_cast<float>(boat.speed.value));
  store_f32le(h + f::TEMPERATURE, static_cast<float>(boat.temperature.value));
  store_u32le(h + f::POSITION_X, static_cast<std::uint32_t>(rounded(boat.easting)));
  store_u32le(h + f::POSITION_Y, static_cast<std::uint32_t>(rounded(boat.northing)));
  store_f32le(h + f::COURSE, static_cast<float>(boat.course));
  store_f32le(h + f::HEADING, static_cast<float>(wrapped_angle(boat.course + boat.leeway.value)));
}

// The flags as real frames hold them: one value per kind of channel.
std::uint16_t flags_for(std::uint16_t channel) {
  if (channel == 2) return 694;
  return sounds_late(channel) ? 950 : 702;
}

// What a cycle's frames share of the fields below, drawn once per cycle.
struct cycle_extras {
  unsigned char unknown_56 = 0;
  unsigned char unknown_57 = 0;
};

// The fields that the tool never reads but copies as they are, filled as
// real frames fill them: see recorder_extras.h and newer_recorded_field.
void store_extras(unsigned char* h, std::uint16_t channel, std::uint64_t seed,
                  std::uint16_t per_log, const cycle_extras& cycle, const water_state& water,
                  double speed_over_ground) {
  namespace e = newer_recorded_field;
  namespace f = newer_field;
  bool late = sounds_late(channel);
  channel_bytes fixed = channel_bytes_for(seed, channel);
  store_u16le(h + e::UNKNOWN_28, fixed.wide);
  h[e::UNKNOWN_30] = 4;
  h[e::UNKNOWN_31] = fixed.narrow;
  h[e::UNKNOWN_33] = late ? 4 : 8;
  store_u16le(h + e::UNKNOWN_34, per_log);
  h[e::UNKNOWN_56] = late ? 51 : cycle.unknown_56;
  h[e::UNKNOWN_57] = late ? 0 : cycle.unknown_57;
  h[e::UNKNOWN_61] = late ? 1 : 0;
  store_u16le(h + e::UNKNOWN_62, late ? 1 : 500);
  for (std::size_t k = 0; k < 4; ++k) store_f32le(h + e::NO_READINGS + 4 * k, NO_READING);
  store_f32le(h + f::WATER_SPEED, speed_through_water(water, speed_over_ground));
  store_f32le(h + f::ALTITUDE, altitude(water));
  store_u16le(h + f::FLAGS, flags_for(channel));
  store_u16le(h + e::UNKNOWN_120, 3);
  store_u16le(h + e::UNKNOWN_122, 4);
}

}  // namespace

int write_newer_generated_log(std::FILE* out, const generator_settings& settings,
                              const std::vector<std::uint16_t>& cycle) {
  random_source sounding{settings.seed};
  random_source track{settings.seed ^ 0x747261636b000000ULL};
  random_source echoes{settings.seed ^ 0x6563686f00000000ULL};
  random_source scene_random{settings.seed ^ 0x7363656e65000000ULL};
  random_source clock{settings.seed ^ 0x636c6f636b000000ULL};
  // A stream of its own, so that the other fields keep the values they
  // had before these were filled.
  random_source extras{settings.seed ^ 0x6578747261000000ULL};

  unsigned char file_header_bytes[FILE_HEADER_SIZE] = {};
  store_u16le(file_header_bytes + file_field::FORMAT, NEWER_FORMAT);
  store_u16le(file_header_bytes + file_field::FILE_VERSION, settings.file_version);
  store_u16le(file_header_bytes + file_field::BLOCK_SIZE, GENERATED_BLOCK_SIZE);
  store_u16le(file_header_bytes + file_field::UNKNOWN_6, GENERATED_NEWER_UNKNOWN_6);
  std::size_t file_header_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(settings.size, FILE_HEADER_SIZE));
  if (std::fwrite(file_header_bytes, 1, file_header_size, out) != file_header_size) return 0;

  boat_state boat;
  start_boat(boat, track);
  auto unix_time = static_cast<std::uint32_t>(UNIX_TIME_FROM + next_random(clock) % UNIX_TIME_SPAN);
  std::int64_t start = START_FROM_MS + draw_ms(clock, START_SPAN_MS);
  if (settings.start_time_ms)
    start = static_cast<std::int32_t>(*settings.start_time_ms);
  std::int64_t cycle_base = CYCLE_FROM_MS + draw_ms(clock, CYCLE_SPAN_MS);
  std::int64_t late_base = cycle_base + LATE_FROM_CYCLE_MS + draw_ms(clock, LATE_SPAN_MS);

  water_state water;
  start_water(water, extras);
  auto per_log = static_cast<std::uint16_t>(100 + next_random(extras) % 400);

  std::vector<cycle_place> places;
  std::vector<std::uint32_t> frame_indices(cycle.size());
  for (std::uint16_t channel : cycle) {
    auto first = static_cast<std::size_t>(std::find(cycle.begin(), cycle.end(), channel) -
                                          cycle.begin());
    places.push_back({channel, newer_packet_size_for(channel),
                      newer_header_size(settings.file_version, channel), first});
  }

  echo_scene scene;
  std::uint64_t position = FILE_HEADER_SIZE;
  std::uint32_t slots[CHANNEL_COUNT] = {};
  std::uint32_t slot_3d = 0;
  std::uint16_t previous_size = 0;
  std::int64_t time = start;
  unsigned char frame[NEWER_HEADER_SIZE + MAX_PACKET_SIZE];

  for (std::uint64_t ping = 0; !places.empty(); ++ping) {
    if (ping > 0) {
      std::int64_t length = cycle_base + draw_ms(clock, CYCLE_JITTER_MS);
      move_boat(boat, static_cast<double>(length) / 1000, sounding, track);
      time += length;
      move_water(water, extras);
    }
    cycle_extras shared{static_cast<unsigned char>(85 + next_random(extras) % 11),
                        static_cast<unsigned char>(141 + next_random(extras) % 17)};
    std::int64_t late_time = time + late_base + draw_ms(clock, LATE_JITTER_MS);
    boat_state late_boat = boat_after(boat, static_cast<double>(late_time - time) / 1000);
    float depth = static_cast<float>(boat.depth.value);
    // Now and then the sounder loses the bottom and records no depth.
    float recorded_depth = next_random(sounding) % 250 == 0 ? 0.0f : depth;
    advance_scene(scene, depth, scene_random);
    bool first_late = true;

    for (const cycle_place& c : places) {
      std::uint32_t& frame_index = frame_indices[c.counter];
      std::size_t frame_size = c.header_size + c.packet_size;
      if (position + frame_size > settings.size) return 1;
      bool late = sounds_late(c.channel);
      if (late && !first_late)
        late_time += draw_ms(clock, LATE_STEP_SPAN_MS);
      first_late = first_late && !late;
      auto frame_time = static_cast<std::uint32_t>(late ? late_time : time);

      auto here = static_cast<std::uint32_t>(position);
      if (c.channel < CHANNEL_COUNT) slots[c.channel] = here;
      if (c.channel == SIDESCAN_3D_CHANNEL) slot_3d = here;

      namespace f = newer_field;
      unsigned char* h = frame;
      std::fill(h, h + c.header_size, 0);
      store_u32le(h + f::FRAME_OFFSET, here);
      store_u32le(h + f::FRAME_VERSION, RECORDED_FRAME_VERSION);
      store_u16le(h + f::FRAME_SIZE, static_cast<std::uint16_t>(frame_size));
      store_u16le(h + f::PREVIOUS_FRAME_SIZE, previous_size);
      store_u16le(h + f::CHANNEL, c.channel);
      store_u32le(h + f::FRAME_INDEX, frame_index);
      // Channel 8 records over 0 to 512 feet in every real frame.
      echo_range range = c.channel == 8 ? echo_range{0, 512} : echo_range_for(c.channel, depth);
      store_f32le(h + f::UPPER_LIMIT, range.upper);
      store_f32le(h + f::LOWER_LIMIT, range.lower);
      store_u32le(h + f::UNIT_CLOCK, frame_index == 0 ? unix_time : frame_time);
      store_u32le(h + f::PACKET_SIZE, c.packet_size);
      store_f32le(h + f::WATER_DEPTH, late ? 0.0f : recorded_depth);
      store_track(h, late ? late_boat : boat);
      store_extras(h, c.channel, settings.seed, per_log, shared, water,
                   (late ? late_boat : boat).speed.value);
      store_u32le(h + f::SOUNDING_TIME, frame_time);
      if (newer_header_has_slots(c.header_size, c.channel)) {
        for (std::size_t k = 0; k < CHANNEL_COUNT; ++k)
          store_u32le(h + f::LAST_FRAME_OFFSET + 4 * k, slots[k]);
        store_u32le(h + f::LAST_3D_FRAME_OFFSET, slot_3d);
      }
      draw_echoes(h + c.header_size, c.packet_size, c.channel, range, scene, echoes);

      if (std::fwrite(frame, 1, frame_size, out) != frame_size) return 0;
      ++frame_index;
      previous_size = static_cast<std::uint16_t>(frame_size);
      position += frame_size;
    }
  }
  return 1;
}

}  // namespace logtrim
