// The generator's sonar data: every frame is one sounding over the range
// that its header gives, drawn as the channel sees the water and the
// bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "sonarlog/byte_order.h"
#include "support/streams.h"
#include "tools/log_generator.h"

namespace logtrim {
namespace {

using test::bytes;

bytes generate(const generator_settings& settings) {
  test::write_capture capture = test::capture_stream();
  EXPECT_EQ(write_generated_log(capture.out, settings), 1);
  std::fclose(capture.out);
  return test::captured_bytes(capture);
}

// One frame's sounding: its channel, its range and the depth of its ping.
struct sounding {
  std::uint16_t channel = 0;
  float upper = 0;
  float lower = 0;
  float depth = 0;  ///< 0 where the sounder lost the bottom
  bytes data;
};

std::vector<sounding> soundings(const bytes& log) {
  std::vector<sounding> found;
  for (std::size_t at = FILE_HEADER_SIZE; log.size() - at >= FRAME_HEADER_SIZE;) {
    const unsigned char* h = log.data() + at;
    std::size_t packet_size = load_u16le(h + 34);
    if (log.size() - at - FRAME_HEADER_SIZE < packet_size) break;
    found.push_back({load_u16le(h + 32), load_f32le(h + 40), load_f32le(h + 44),
                     load_f32le(h + 64),
                     bytes(h + FRAME_HEADER_SIZE, h + FRAME_HEADER_SIZE + packet_size)});
    at += FRAME_HEADER_SIZE + packet_size;
  }
  return found;
}

// Where sample i of a sounding lies, feet: evenly from the upper limit
// towards the lower, the first at the upper.
double sample_at(const sounding& s, std::size_t i) {
  double upper = s.upper;
  double span = static_cast<double>(s.lower) - upper;
  return upper + static_cast<double>(i) * span / static_cast<double>(s.data.size());
}

// The first sample at `x` or past it, or the count of samples.
std::size_t first_sample_from(const sounding& s, double x) {
  std::size_t i = 0;
  while (i < s.data.size() && sample_at(s, i) < x) ++i;
  return i;
}

// The recorders' steps of range: the first of 20, 40, 60, 80 feet that
// lies an eighth of itself or more below the bottom, else 100.
float step_below(float depth) {
  for (float step : {20.0f, 40.0f, 60.0f, 80.0f})
    if (depth < step * 7 / 8) return step;
  return 100;
}

TEST(echo_picture, down_looking_bottom_begins_at_the_recorded_depth) {
  bytes log = generate({.size = 3 << 20, .seed = 21, .channels = {0, 1, 2, 8}});
  std::vector<sounding> all = soundings(log);
  ASSERT_GT(all.size(), 500u);
  std::size_t checked = 0;
  for (std::size_t k = 0; k < all.size(); ++k) {
    const sounding& s = all[k];
    if (s.depth == 0) continue;
    SCOPED_TRACE(testing::Message() << "frame " << k << ", channel " << s.channel << ", depth "
                                    << s.depth);
    EXPECT_EQ(s.upper, 0);
    EXPECT_EQ(s.lower, step_below(s.depth));
    // The surface band.
    EXPECT_GE(s.data[0], 200);
    std::size_t bottom = first_sample_from(s, s.depth);
    ASSERT_LT(bottom, s.data.size());
    EXPECT_GE(s.data[bottom], 180);
    // Nothing as bright as the bottom just above it: fish keep above it,
    // weed is fainter.
    for (std::size_t i = first_sample_from(s, 0.85 * s.depth); i < bottom; ++i)
      ASSERT_LT(s.data[i], 150) << i;
    // The water column is dark and faintly noisy.
    bytes water(s.data.begin() + static_cast<std::ptrdiff_t>(first_sample_from(s, 1.2)),
                s.data.begin() + static_cast<std::ptrdiff_t>(first_sample_from(s, 0.85 * s.depth)));
    ASSERT_GT(water.size(), 10u);
    EXPECT_GT(*std::max_element(water.begin(), water.end()), 0);
    std::nth_element(water.begin(), water.begin() + water.size() / 2, water.end());
    EXPECT_LE(water[water.size() / 2], 15);
    // The bottom fades below its first return.
    EXPECT_LT(s.data.back() + 30, s.data[bottom]);
    ++checked;
  }
  EXPECT_GT(checked, all.size() * 9 / 10);
}

TEST(echo_picture, side_scan_shows_the_water_under_the_boat_dark_and_the_bottom_beyond) {
  bytes log = generate({.size = 3 << 20, .seed = 22, .channels = {3, 4, 5}});
  std::vector<sounding> all = soundings(log);
  ASSERT_GT(all.size(), 300u);
  for (std::size_t k = 0; k < all.size(); ++k) {
    const sounding& s = all[k];
    if (s.depth == 0) continue;
    SCOPED_TRACE(testing::Message() << "frame " << k << ", channel " << s.channel << ", depth "
                                    << s.depth);
    // 3 looks to port, 4 to starboard, 5 both ways, each twice the
    // down-looking step out.
    float reach = 2 * step_below(s.depth);
    EXPECT_EQ(s.upper, s.channel == 4 ? 0 : -reach);
    EXPECT_EQ(s.lower, s.channel == 3 ? 0 : reach);
    std::size_t band_from = 0;
    while (sample_at(s, band_from) <= -s.depth) ++band_from;
    std::size_t band_to = first_sample_from(s, s.depth);
    std::size_t zero = first_sample_from(s, 0);
    ASSERT_LT(band_from, band_to);
    for (std::size_t i = band_from; i < band_to; ++i) {
      if (i == zero || i + 1 == zero)
        ASSERT_GE(s.data[i], 100) << "the transducer's ring at " << i;
      else
        ASSERT_LE(s.data[i], 7) << i;
    }
    // The bottom beyond the band: bright at its edge, fainter far out.
    auto mean = [&](std::size_t from, std::size_t to) {
      unsigned sum = 0;
      for (std::size_t i = from; i < to; ++i) sum += s.data[i];
      return sum / double(to - from);
    };
    std::size_t fifth = (s.data.size() - (band_to - band_from)) / (s.channel == 5 ? 10 : 5);
    if (band_from > 0) {  // port: its far end first
      EXPECT_GE(s.data[band_from - 1], 130);
      EXPECT_GT(mean(band_from - fifth, band_from), mean(0, fifth) + 40);
    }
    if (band_to < s.data.size()) {  // starboard: its far end last
      EXPECT_GE(s.data[band_to], 130);
      EXPECT_GT(mean(band_to, band_to + fifth), mean(s.data.size() - fifth, s.data.size()) + 40);
    }
    EXPECT_EQ(band_from > 0, s.channel != 4);
    EXPECT_EQ(band_to < s.data.size(), s.channel != 3);
  }
}

// Fish show in the water column of a few pings running, then are gone.
TEST(echo_picture, fish_come_and_go_over_consecutive_pings) {
  bytes log = generate({.size = 4 << 20, .seed = 23, .channels = {2}});
  std::vector<int> run_lengths;
  int run = 0;
  for (const sounding& s : soundings(log)) {
    if (s.depth == 0) continue;
    bool fish = false;
    std::size_t water_end = first_sample_from(s, 0.85 * s.depth);
    for (std::size_t i = first_sample_from(s, 1.2); i < water_end; ++i) fish |= s.data[i] >= 100;
    if (fish) {
      ++run;
    } else if (run > 0) {
      run_lengths.push_back(run);
      run = 0;
    }
  }
  ASSERT_GT(run_lengths.size(), 5u);
  EXPECT_GE(*std::max_element(run_lengths.begin(), run_lengths.end()), 6);
  int longer = static_cast<int>(std::count_if(run_lengths.begin(), run_lengths.end(),
                                              [](int n) { return n >= 3; }));
  EXPECT_GT(longer * 2, static_cast<int>(run_lengths.size()));
}

}  // namespace
}  // namespace logtrim
