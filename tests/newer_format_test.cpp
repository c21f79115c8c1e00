// Logs of the newer format (.sl3): the walk over both header sizes, the
// summary, and the copies that cuts make of them.
#include <gtest/gtest.h>

#include <string>

#include "ops/cutter.h"
#include "ops/summary.h"
#include "sonarlog/frame_walk.h"
#include "sonarlog/log_facts.h"
#include "sonarlog/run_options.h"
#include "support/log_builder.h"
#include "support/newer_log_check.h"
#include "support/streams.h"

namespace logtrim {
namespace {

using test::bytes;
using test::newer_frame_spec;

namespace n = newer_field;

// Four cycles of the channels 0, 7, 8, 2 and 5, as recorders write them:
// 0, 7 and 8 share a time, 2 and 5 sound 450 ms later, and the next cycle's
// channel 0 is earlier than the cycle before's 2 and 5. The log starts
// below 0, at -454 ms. Channel 0's depths alternate 5 and 10 m; 2 and 5
// record none.
std::vector<newer_frame_spec> trip_frames() {
  std::vector<newer_frame_spec> frames;
  for (std::uint32_t k = 0; k < 4; ++k) {
    std::int32_t t = -454 + 300 * static_cast<std::int32_t>(k);
    float depth = k % 2 ? 32.8084f : 16.4042f;
    float speed = k % 2 ? 4.0f : 3.0f;
    frames.push_back({0, k, t, depth, speed, 100});
    frames.push_back({7, k, t, depth, speed, 60});
    frames.push_back({8, k, t, depth, speed, 20});
    frames.push_back({2, k, t + 450, 0, speed, 50});
    frames.push_back({5, k, t + 450, 0, speed, 80});
  }
  return frames;
}

// Where each frame of the trip stands.
std::vector<std::size_t> positions(const bytes& log) {
  std::vector<std::size_t> at;
  for (const test::newer_frame& f : test::newer_frames(log)) at.push_back(f.position);
  return at;
}

// "channel:index@position" for each frame, "skip N@P" for each damage, then
// how the walk ended.
std::string walk_newer(const bytes& log) {
  test::stream in = test::read_stream(log);
  std::fseek(in.get(), static_cast<long>(FILE_HEADER_SIZE), SEEK_SET);
  file_header fh;
  std::copy(log.begin(), log.begin() + FILE_HEADER_SIZE, fh.bytes);
  frame_walk w;
  start_walk(w, in.get(), FILE_HEADER_SIZE, format_of(fh));
  std::string walked;
  walk_step step;
  while ((step = next_frame(w)) == walk_step::frame || step == walk_step::damage) {
    if (step == walk_step::damage) {
      walked += "skip " + std::to_string(w.damage_bytes) + "@" + std::to_string(w.damage_position) + " ";
      continue;
    }
    walked += std::to_string(w.header.channel) + ":" + std::to_string(w.header.frame_index) + "@" +
              std::to_string(w.position) + " ";
  }
  switch (step) {
    case walk_step::end: return walked + "end";
    case walk_step::short_tail: return walked + "short tail";
    case walk_step::cut_off: return walked + "cut off @" + std::to_string(w.position);
    default: return walked + "?";
  }
}

TEST(newer_format, the_walk_reads_both_header_sizes) {
  const bytes log = test::build_newer_log(trip_frames());
  ASSERT_EQ(test::check_newer_log_consistency(log), "");
  const std::vector<test::newer_frame> frames = test::newer_frames(log);
  ASSERT_EQ(frames.size(), 20u);
  // 168-byte headers for 0, 2 and 5; 128 for 7 and 8 in version 2.
  EXPECT_EQ(frames[0].size, 168u + 100);
  EXPECT_EQ(frames[1].size, 128u + 60);
  EXPECT_EQ(frames[2].size, 128u + 20);
  EXPECT_EQ(frames[3].size, 168u + 50);
  std::string all;
  for (std::size_t i = 0; i < frames.size(); ++i)
    all += std::to_string(frames[i].channel) + ":" + std::to_string(i / 5) + "@" +
           std::to_string(frames[i].position) + " ";
  const std::size_t fourth = frames[3].position;
  const std::size_t fifth = frames[4].position;
  bytes with_tail = log;
  with_tail.insert(with_tail.end(), 100, 0);  // a channel-0 header needs 168
  bytes small_frame = log;
  store_u16le(small_frame.data() + fourth + n::FRAME_SIZE, 100);
  bytes no_positions = log;
  for (std::size_t at : positions(log)) store_u32le(no_positions.data() + at, 0);
  store_u16le(no_positions.data() + fourth + n::FRAME_SIZE, 0);
  const std::string before_fourth = all.substr(0, all.find("2:0@"));
  struct {
    const char* name;
    bytes log;
    std::string walked;
  } cases[] = {
      {"every frame", log, all + "end"},
      {"a tail too short for a header", with_tail, all + "short tail"},
      {"the last frame cut off", bytes(log.begin(), log.end() - 1),
       all.substr(0, all.rfind("5:3@")) + "cut off @" + std::to_string(frames.back().position)},
      // A frame smaller than its header cannot be stepped over: in a log
      // that gives its frames' positions the walk goes on at the next chain;
      // in one that does not, the rest of the file is one damage.
      {"a frame smaller than its header", small_frame,
       before_fourth + "skip " + std::to_string(fifth - fourth) + "@" + std::to_string(fourth) + " " +
           all.substr(all.find("5:0@")) + "end"},
      {"a frame of size 0 in a log that gives no positions", no_positions,
       before_fourth + "skip " + std::to_string(log.size() - fourth) + "@" + std::to_string(fourth) +
           " end"},
  };
  for (const auto& c : cases) EXPECT_EQ(walk_newer(c.log), c.walked) << c.name;
}

// The same report as for the older format, from the newer format's fields;
// no size error, which belongs to the older format's limit.
TEST(newer_format, summary) {
  std::vector<newer_frame_spec> frames = trip_frames();
  frames[4].data_size = 12000;
  test::pass_result r = test::run_scan(test::build_newer_log(frames));
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.printed,
            "=== Primary (Tranditional Sonar): 4 sounds\n"
            "Depth: from   5.0 m to  10.0 m; 0 depth count = 0\n"
            "Speed: from   3.0 to   4.0\n"
            "=== DSI (DownScan Imaging): 4 sounds\n"
            "Depth: from   0.0 m to   0.0 m; 0 depth count = 4\n"
            "Speed: from   3.0 to   4.0\n"
            "=== Composite (Sidescan): 4 sounds\n"
            "Depth: from   0.0 m to   0.0 m; 0 depth count = 4\n"
            "Speed: from   3.0 to   4.0\n");
}

// The channel and index of each frame of a newer-format log, in order.
std::string channels_and_indices(const bytes& log) {
  std::string s;
  for (const test::newer_frame& f : test::newer_frames(log))
    s += std::to_string(f.channel) + ":" + std::to_string(load_u32le(log.data() + f.position + n::FRAME_INDEX)) + " ";
  return s;
}

// A cut keeps each frame on its own time since the log's start, its
// smallest time, whatever the order of the file; the copy is a consistent
// log of the newer format, each channel's first frame dated by the clock,
// and the data of 128-byte headers as it was.
TEST(newer_format, cuts) {
  const bytes log = test::build_newer_log(trip_frames());
  const struct {
    const char* name;
    run_options_record options;
    std::string kept;
  } cases[] = {
      // 300 to 800 ms: channels 2 and 5 of the first cycle, then 0, 7 and 8
      // of the second, though they come later in the file with earlier
      // times.
      {"a span of time", {.cut_by_time = true, .time_from = 300, .time_to = 800},
       "2:0 5:0 0:0 7:0 8:0 2:1 5:1 0:1 7:1 8:1 "},
      {"a range of indices without P", {.delete_traditional = true, .cut_start = 1, .cut_end = 2},
       "2:0 5:0 2:1 5:1 "},
      {"the whole log without S", {.delete_sidescan = true, .cut_start = 0, .cut_end = 0xFFFFFFFF},
       "0:0 7:0 8:0 2:0 0:1 7:1 8:1 2:1 0:2 7:2 8:2 2:2 0:3 7:3 8:3 2:3 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_options = c.options;
    bytes copy = test::run_cut(log).copy;
    run_options = {};
    EXPECT_EQ(channels_and_indices(copy), c.kept);
    EXPECT_EQ(test::check_newer_log_consistency(copy), "");
    std::vector<bool> seen(16);
    for (const test::newer_frame& f : test::newer_frames(copy)) {
      std::uint32_t clock = load_u32le(copy.data() + f.position + n::UNIT_CLOCK);
      std::uint32_t time = load_u32le(copy.data() + f.position + n::SOUNDING_TIME);
      EXPECT_EQ(clock, seen[f.channel] ? time : test::BUILT_CLOCK) << f.position;
      seen[f.channel] = true;
      if (f.header_size == NEWER_SHORT_HEADER_SIZE) {
        // Bytes 128 on of a 128-byte header's frame are its data: as in the
        // log's frame of that channel and time.
        bool found = false;
        for (const test::newer_frame& g : test::newer_frames(log)) {
          if (g.channel != f.channel || load_u32le(log.data() + g.position + n::SOUNDING_TIME) != time)
            continue;
          found = std::equal(copy.begin() + static_cast<long>(f.position + 128),
                             copy.begin() + static_cast<long>(f.position + f.size),
                             log.begin() + static_cast<long>(g.position + 128));
        }
        EXPECT_TRUE(found) << "data of the frame at " << f.position;
      }
    }
  }
}

// A whole copy of a recorded log is the log; a copy of a copy is the copy.
TEST(newer_format, whole_copies_and_copies_of_copies) {
  std::vector<newer_frame_spec> frames = trip_frames();
  frames.push_back({9, 0, 1000, 0, 3, 30});
  for (std::uint16_t version : {std::uint16_t{2}, std::uint16_t{1}}) {
    SCOPED_TRACE(version);
    const bytes log = test::build_newer_log(frames, version);
    ASSERT_EQ(test::check_newer_log_consistency(log), "");
    for (run_options_record o : {run_options_record{.cut_start = 0, .cut_end = 0xFFFFFFFF},
                                 run_options_record{.cut_by_time = true, .time_from = 0,
                                                    .time_to = 0xFFFFFFFF, .time_to_end = true}}) {
      run_options = o;
      EXPECT_EQ(test::run_cut(log).copy, log);
    }
    run_options = {.delete_traditional = true, .cut_by_time = true, .time_from = 200,
                   .time_to = 0xFFFFFFFF, .time_to_end = true};
    bytes copy = test::run_cut(log).copy;
    EXPECT_EQ(test::check_newer_log_consistency(copy), "");
    run_options = {.cut_start = 0, .cut_end = 0xFFFFFFFF};
    EXPECT_EQ(test::run_cut(copy).copy, copy);
    run_options = {};
  }
}

// The summary's walk learns what a cut needs first: the smallest time, a
// cut-off last frame's too, and the clock.
TEST(newer_format, facts_learned_by_the_summary) {
  std::vector<newer_frame_spec> frames = trip_frames();
  frames.push_back({0, 4, -900, 10, 3, 100});
  bytes log = test::build_newer_log(frames);
  log.pop_back();
  test::stream in = test::read_stream(log);
  std::fseek(in.get(), static_cast<long>(FILE_HEADER_SIZE), SEEK_SET);
  log_facts facts{.format = {.newer = true, .file_version = 2}};
  testing::internal::CaptureStdout();
  ASSERT_EQ(scan_log(in.get(), &facts), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(facts.origin_known);
  EXPECT_EQ(static_cast<std::int32_t>(facts.origin), -900);
  EXPECT_TRUE(facts.clock_known);
  EXPECT_EQ(facts.clock, test::BUILT_CLOCK);
}

}  // namespace
}  // namespace logtrim
