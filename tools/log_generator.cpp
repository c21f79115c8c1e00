#include "tools/log_generator.h"

#include <algorithm>
#include <iterator>

#include "sonarlog/byte_order.h"
#include "sonarlog/frame_header.h"
#include "tools/boat_track.h"
#include "tools/echo_picture.h"
#include "tools/newer_log_generator.h"
#include "tools/plain_math.h"
#include "tools/recorder_extras.h"
#include "tools/seeded_random.h"

// Every value is computed as plain_math.h says, so that a seed gives the
// same bytes on every host.

namespace logtrim {

namespace {

// Recorders write a fixed-size block per channel, side-scan the largest.
std::uint16_t packet_size_for(std::uint16_t channel) {
  static const std::uint16_t SIZE[CHANNEL_COUNT] = {1920, 1920, 1400, 2800, 2800, 2800};
  return channel < CHANNEL_COUNT ? SIZE[channel] : 1024;
}

// The transducer frequency a channel records with, as the recorder's code.
std::uint8_t frequency_code_for(std::uint16_t channel) {
  static const std::uint8_t CODE[CHANNEL_COUNT] = {0, 1, 7, 8, 8, 8};
  return channel < CHANNEL_COUNT ? CODE[channel] : 0;
}

bool is_traditional(std::uint16_t channel) { return channel == 0 || channel == 1; }

// Bytes of unknown meaning that real older-format frames hold the same in
// every frame of a log: one of the two patterns seen.
constexpr unsigned char UNKNOWN_136_PATTERNS[2][4] = {{1, 4, 10, 1}, {1, 6, 20, 2}};
// Bytes 76..79 as the recordings that fill them hold them in every frame.
constexpr unsigned char UNKNOWN_76_BYTES[4] = {0, 1, 1, 0};

// The unit's clock at offset 60 runs with the time at 140, but in about 1
// frame of 15 it reads 1 to 10 ms more, as in the older unit's recording.
std::uint32_t unit_clock(std::uint32_t frame_time, random_source& extras) {
  if (next_random(extras) % 15 != 0) return frame_time;
  return frame_time + 1 + static_cast<std::uint32_t>(next_random(extras) % 10);
}

// The fields that the tool never reads but copies as they are, filled as
// real frames fill them: see recorder_extras.h and recorded_field.
void store_extras(unsigned char* header, std::uint16_t channel, const channel_bytes& fixed,
                  const water_state& water, double speed_over_ground,
                  const unsigned char* per_log, random_source& extras) {
  namespace r = recorded_field;
  store_u16le(header + r::UNKNOWN_48, fixed.wide);
  header[r::UNKNOWN_50] = 4;
  header[r::UNKNOWN_51] = fixed.narrow;
  header[r::UNKNOWN_54] = static_cast<unsigned char>(41 + next_random(extras) % 11);
  header[r::UNKNOWN_56] = 160;
  header[r::UNKNOWN_72] =
      is_traditional(channel) ? static_cast<unsigned char>(68 + next_random(extras) % 6) : 100;
  std::copy(std::begin(UNKNOWN_76_BYTES), std::end(UNKNOWN_76_BYTES), header + r::UNKNOWN_76);
  for (std::size_t k = 0; k < 4; ++k) store_f32le(header + r::NO_READINGS + 4 * k, NO_READING);
  store_f32le(header + r::WATER_SPEED, speed_through_water(water, speed_over_ground));
  store_f32le(header + r::ALTITUDE, altitude(water));
  bool now_and_then = next_random(extras) % 16 == 0;
  std::uint16_t flags = is_traditional(channel) ? (now_and_then ? 542 : 12)
                                                : (now_and_then ? 12 : 8);
  store_u16le(header + r::FLAGS, flags);
  std::copy(per_log, per_log + 4, header + r::UNKNOWN_136);
}

// Recorders start a log wherever the unit's clock and each channel's frame
// counter stand: seeded starts below these.
constexpr std::uint64_t START_TIME_SPAN_MS = 4000000;
constexpr std::uint64_t START_INDEX_SPAN = 8000;

// Where each channel stands: its own frame counter, and for a traditional
// channel the ping it next sounds at.
struct channel_state {
  std::uint32_t frame_index = 0;
  std::uint64_t next_ping = 0;
};

// A traditional channel sounds at about every second ping. Now and then it
// waits one ping more or less, so that the two drift out of step and end
// with different counts, as recorded.
std::uint64_t next_traditional_ping(std::uint64_t ping, random_source& r) {
  switch (next_random(r) % 32) {
    case 0: return ping + 1;
    case 1: return ping + 3;
    default: return ping + 2;
  }
}

// The older format: channels sound ping by ping in the order of `recorded`.
int write_older_log(std::FILE* out, const generator_settings& settings,
                    const std::vector<std::uint16_t>& recorded) {
  random_source sounding{settings.seed};
  random_source track{settings.seed ^ 0x747261636b000000ULL};
  random_source echoes{settings.seed ^ 0x6563686f00000000ULL};
  random_source schedule{settings.seed ^ 0x70696e6700000000ULL};
  random_source scene_random{settings.seed ^ 0x7363656e65000000ULL};
  // A stream of its own, so that the other fields keep the values they
  // had before these were filled.
  random_source extras{settings.seed ^ 0x6578747261000000ULL};

  unsigned char file_header_bytes[FILE_HEADER_SIZE] = {};
  store_u16le(file_header_bytes + 0, GENERATED_FORMAT);
  store_u16le(file_header_bytes + 2, GENERATED_VERSION);
  store_u16le(file_header_bytes + 4, GENERATED_BLOCK_SIZE);
  std::size_t header_size =
      static_cast<std::size_t>(std::min<std::uint64_t>(settings.size, FILE_HEADER_SIZE));
  if (std::fwrite(file_header_bytes, 1, header_size, out) != header_size) return 0;

  boat_state boat;
  start_boat(boat, track);
  // The unit's clock counts on modulo 2^32.
  std::uint32_t milliseconds = settings.start_time_ms.value_or(
      static_cast<std::uint32_t>(next_random(schedule) % START_TIME_SPAN_MS));

  water_state water;
  start_water(water, extras);
  const unsigned char* per_log = UNKNOWN_136_PATTERNS[next_random(extras) % 2];

  std::vector<channel_state> channels(recorded.size());
  std::vector<channel_bytes> fixed(recorded.size());
  std::uint64_t traditional_seen = 0;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (!settings.indices_from_zero && !settings.lockstep)
      channels[i].frame_index = static_cast<std::uint32_t>(next_random(schedule) % START_INDEX_SPAN);
    // The traditional channels take turns from the first pings on.
    if (is_traditional(recorded[i])) channels[i].next_ping = traditional_seen++ % 2;
    fixed[i] = channel_bytes_for(settings.seed, recorded[i]);
  }

  echo_scene scene;
  std::uint64_t position = FILE_HEADER_SIZE;
  std::uint32_t offset_table[CHANNEL_COUNT] = {};
  std::uint16_t previous_block_size = 0;
  unsigned char header_bytes[FRAME_HEADER_SIZE];
  unsigned char data[MAX_PACKET_SIZE];

  for (std::uint64_t ping = 0; !recorded.empty(); ++ping) {
    if (ping > 0) {
      std::uint32_t interval = 60 + static_cast<std::uint32_t>(next_random(track) % 21);
      move_boat(boat, interval / 1000.0, sounding, track);
      milliseconds += interval;
      move_water(water, extras);
    }
    // Every channel draws the bottom at the depth that the header records,
    // and shows a range that suits it.
    float depth = static_cast<float>(boat.depth.value);
    advance_scene(scene, depth, scene_random);
    std::uint32_t frame_time = milliseconds;
    for (std::size_t i = 0; i < channels.size(); ++i) {
      std::uint16_t channel = recorded[i];
      channel_state& state = channels[i];
      if (!settings.lockstep && is_traditional(channel)) {
        if (ping < state.next_ping) continue;
        state.next_ping = next_traditional_ping(ping, schedule);
      }
      frame_header h;
      h.packet_size = packet_size_for(channel);
      if (position + FRAME_HEADER_SIZE + h.packet_size > settings.size) return 1;

      std::uint32_t here = static_cast<std::uint32_t>(position);
      if (channel < CHANNEL_COUNT) offset_table[channel] = here;
      h.frame_offset = here;
      std::copy(std::begin(offset_table), std::end(offset_table), h.last_frame_offset);
      h.block_size = static_cast<std::uint16_t>(FRAME_HEADER_SIZE + h.packet_size);
      h.previous_block_size = previous_block_size;
      h.channel = channel;
      h.frame_index = settings.lockstep ? static_cast<std::uint32_t>(ping) : state.frame_index++;
      // Now and then the sounder loses the bottom and records no depth.
      h.water_depth = next_random(sounding) % 250 == 0 ? 0.0f : depth;
      h.speed = static_cast<float>(boat.speed.value);
      h.time_ms = frame_time;
      encode_frame_header(h, header_bytes);

      namespace r = recorded_field;
      echo_range range = echo_range_for(channel, depth);
      store_f32le(header_bytes + r::UPPER_LIMIT, range.upper);
      store_f32le(header_bytes + r::LOWER_LIMIT, range.lower);
      header_bytes[r::FREQUENCY] = frequency_code_for(channel);
      store_u32le(header_bytes + r::UNIT_CLOCK,
                  settings.no_unit_clock ? 0xFFFFFFFF : unit_clock(frame_time, extras));
      store_f32le(header_bytes + r::TEMPERATURE, static_cast<float>(boat.temperature.value));
      store_u32le(header_bytes + r::EASTING, static_cast<std::uint32_t>(rounded(boat.easting)));
      store_u32le(header_bytes + r::NORTHING, static_cast<std::uint32_t>(rounded(boat.northing)));
      store_f32le(header_bytes + r::COURSE, static_cast<float>(boat.course));
      store_f32le(header_bytes + r::HEADING,
                  static_cast<float>(wrapped_angle(boat.course + boat.leeway.value)));
      store_extras(header_bytes, channel, fixed[i], water, boat.speed.value, per_log, extras);

      draw_echoes(data, h.packet_size, channel, range, scene, echoes);
      if (std::fwrite(header_bytes, 1, sizeof header_bytes, out) != sizeof header_bytes ||
          std::fwrite(data, 1, h.packet_size, out) != h.packet_size)
        return 0;
      previous_block_size = h.block_size;
      position += h.block_size;
      // The channels of a ping sound within a few milliseconds.
      frame_time += static_cast<std::uint32_t>(next_random(track) % 3);
    }
    // A ping with many channels must not make the next one start earlier.
    // Differences, not values, so that the clock may pass 2^32.
    if (static_cast<std::int32_t>(frame_time - milliseconds) > 0) milliseconds = frame_time;
  }
  return 1;
}

}  // namespace

int write_generated_log(std::FILE* out, const generator_settings& settings) {
  if (settings.format == NEWER_FORMAT) {
    return write_newer_generated_log(
        out, settings, settings.channels.empty() ? NEWER_DEFAULT_CHANNELS : settings.channels);
  }
  return write_older_log(out, settings,
                         settings.channels.empty() ? OLDER_DEFAULT_CHANNELS : settings.channels);
}

}  // namespace logtrim
