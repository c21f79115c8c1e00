// The page's entry points, built for this host: what the page is told
// before it saves must be what the copy then holds.
#include "web/page_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/platform_web.h"
#include "sonarlog/run_options.h"
#include "support/log_builder.h"
#include "support/temp_files.h"
#include "support/run_process.h"
#include "support/streams.h"

namespace logtrim {
namespace {

using test::bytes;
using test::make_frame;
using test::set_position;

struct call_result {
  int status;
  std::string printed;
};

// Calls `entry` with "logtrim" and `args` as its argv.
call_result call(int (*entry)(int, char**), std::vector<std::string> args) {
  args.insert(args.begin(), "logtrim");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  int status = entry(static_cast<int>(args.size()), argv.data());
  return {status, testing::internal::GetCapturedStdout()};
}

// Frames of three channels, one of them above 5, one cut short at the end.
bytes sample_log() {
  std::vector<frame_header> frames;
  for (std::uint32_t i = 0; i < 40; ++i) {
    frames.push_back(make_frame(0, i, static_cast<std::uint16_t>(i * 7)));
    frames.push_back(make_frame(2, i, 300));
    if (i % 4 == 0) frames.push_back(make_frame(9, i, 20));
  }
  // A ping every 100 ms from 5 s on the unit's clock, at a place that
  // moves 10 m east at each; no fix at the first two.
  for (std::size_t f = 0, ping = 0; f < frames.size(); ++f) {
    if (frames[f].channel == 0 && f > 0) ++ping;
    frames[f].time_ms = static_cast<std::uint32_t>(5000 + 100 * ping);
    if (ping < 2) set_position(frames[f], 0, 0);
    else set_position(frames[f], static_cast<std::int32_t>(10 * ping), -3);
  }
  bytes log = test::build_log(frames);
  log.resize(log.size() - 10);
  return log;
}

TEST(page_plan, tells_what_the_copy_holds) {
  const bytes log = sample_log();
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  test::write_file(path, log);
  const std::vector<std::vector<std::string>> option_sets = {
      {"-c", "0:-1"}, {"-c", "5:20", "-d", "p"}, {"-c", "1:2", "-d", "pds"},
      {"-x"},         {"-c", "39:-1", "-d", "d"}, {"-c", "100:200"}};
  for (std::vector<std::string> args : option_sets) {
    SCOPED_TRACE(testing::PrintToString(args));
    args.push_back(path);
    call_result r = call(page_plan, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.printed, "");
    double frames = page_plan_frames();
    double bytes_planned = page_plan_bytes();

    // The copy that the tool's cut writes with the options that the plan
    // read, which stay in place after it.
    test::pass_result cut = test::run_cut(log);
    EXPECT_EQ(bytes_planned, static_cast<double>(cut.copy.size()));
    EXPECT_EQ(frames, static_cast<double>(test::decode_frames(cut.copy).size()));
    run_options = {};
  }
}

TEST(page_plan, refusals_print_the_tools_message) {
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  test::write_file(path, sample_log());
  struct refusal {
    std::vector<std::string> args;
    int status;
    std::string printed;
  };
  const refusal cases[] = {
      {{"-c", "10:10", path}, 1, "Wrong cut argument\n"},
      {{"-d", "px", path}, 1, "Wrong delete channel argument\n"},
      {{"-c", "1:2", path + ".missing"}, 1, "Can't open file " + path + ".missing\n"},
      {{"-c", "1:2", dir.path.string()}, 1, "Can't open file " + dir.path.string() + "\n"},
      {{"-c", "1:2"}, 0, "Usage: logtrim [-o start:end -d [PDS]] file\n"},
      // The log alone is a summary run: it writes no copy.
      {{path}, 0, ""},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    call_result r = call(page_plan, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.printed, c.printed);
    EXPECT_EQ(page_plan_frames(), 0);
    EXPECT_EQ(page_plan_bytes(), 0);
  }
}

TEST(page_main, runs_the_tool_from_the_default_options) {
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  test::write_file(path, test::build_log({make_frame(0, 0), make_frame(2, 0)}));
  const std::string summary =
      "=== Primary (Tranditional Sonar): 1 sounds\n"
      "Depth: from   3.0 m to   3.0 m; 0 depth count = 0\n"
      "Speed: from   2.0 to   2.0\n"
      "=== DSI (DownScan Imaging): 1 sounds";
  call_result r = call(page_main, {"-d", "d", "-c", "0:5", path + ".missing"});
  EXPECT_EQ(r.status, 1);
  // No letter of the run before is left over.
  r = call(page_main, {path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.printed, summary + "\nDepth: from   3.0 m to   3.0 m; 0 depth count = 0\n"
                                 "Speed: from   2.0 to   2.0\n");
  EXPECT_STREQ(page_copy_name(), "");
}

TEST(page_profile, buckets_and_messages) {
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  test::write_file(path, sample_log());
  testing::internal::CaptureStdout();
  int total = page_profile(path.c_str(), 16);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // 40 frames of channels 0 and 2 each in at most 16 buckets: 10 of 4.
  EXPECT_EQ(page_profile_bucket_count(0), 10);
  EXPECT_EQ(page_profile_bucket_count(2), 10);
  EXPECT_EQ(total, 20);
  EXPECT_EQ(page_profile_bucket_count(1), 0);
  EXPECT_EQ(page_profile_bucket_count(9), 0);
  EXPECT_EQ(page_profile_frames(0), 40);
  EXPECT_EQ(page_profile_bucket_width(2), 4);
  EXPECT_EQ(page_profile_first_frame(2, 9), 36);
  EXPECT_EQ(page_profile_last_frame(2, 9), 39);
  EXPECT_EQ(page_profile_bucket_frames(0, 3), 4);
  EXPECT_EQ(page_profile_missing_depth(0, 3), 0);
  EXPECT_NEAR(page_profile_min_depth(0, 0), 3.048, 1e-3);
  EXPECT_NEAR(page_profile_max_speed(0, 0), 2, 1e-6);
  // Times since the first frame, and the first position of a bucket with
  // a fix.
  EXPECT_EQ(page_profile_first_time(2, 9), 3600);
  EXPECT_EQ(page_profile_last_time(2, 9), 3900);
  EXPECT_EQ(page_profile_has_position(0, 0), 1);
  EXPECT_EQ(page_profile_x(0, 0), 20);
  EXPECT_EQ(page_profile_y(0, 0), -3);
  EXPECT_EQ(page_profile_x(2, 1), 40);
  EXPECT_NEAR(page_longitude(1109462.576165591), 10, 1e-7);
  EXPECT_NEAR(page_latitude(5602673.588961234), 45, 1e-7);
  // Outside the profile there is nothing.
  EXPECT_TRUE(std::isnan(page_profile_min_depth(0, 10)));
  EXPECT_TRUE(std::isnan(page_profile_first_frame(6, 0)));
  EXPECT_TRUE(std::isnan(page_profile_max_speed(-1, 0)));
  EXPECT_TRUE(std::isnan(page_profile_last_time(0, 10)));
  EXPECT_EQ(page_profile_has_position(0, 10), 0);

  testing::internal::CaptureStdout();
  EXPECT_EQ(page_profile("nothing.sl2", 16), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open file nothing.sl2\n");
  EXPECT_EQ(page_profile_bucket_count(0), 0);
}

// A log as recorders write it: format 2 and the first frame at 8.
bytes recorded_log(const std::vector<frame_header>& frames) {
  bytes log = test::build_log(frames);
  store_u16le(log.data(), 2);
  store_u32le(log.data() + 8, 8);
  return log;
}

TEST(page_open, the_summary_the_profile_and_the_verdict_in_one_walk) {
  test::temp_dir dir;
  const std::string log_path = (dir.path / "trip.sl2").string();
  const std::string other_path = (dir.path / "other.sl2").string();
  test::write_file(log_path, recorded_log({make_frame(0, 0), make_frame(2, 4), make_frame(0, 1)}));
  test::write_file(other_path, sample_log());
  const struct {
    std::string path;
    int verdict;
    std::string message;
  } cases[] = {
      {log_path, 0, ""},
      {other_path, 2,
       "This file does not look like a sonar log: its format number is 20300, where a sonar log "
       "has 1, 2 or 3."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    call_result tool = call(page_main, {c.path});
    testing::internal::CaptureStdout();
    EXPECT_EQ(page_open(c.path.c_str(), 16), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), tool.printed);
    EXPECT_EQ(page_verdict(), c.verdict);
    EXPECT_EQ(page_verdict_message(), c.message);
    // The profile is the one that a walk of its own keeps.
    std::vector<double> opened;
    for (int channel = 0; channel < 6; ++channel)
      for (int b = 0; b < page_profile_bucket_count(channel); ++b)
        opened.push_back(page_profile_first_frame(channel, b) * 1000 +
                         page_profile_bucket_frames(channel, b));
    testing::internal::CaptureStdout();
    page_profile(c.path.c_str(), 16);
    testing::internal::GetCapturedStdout();
    std::vector<double> walked;
    for (int channel = 0; channel < 6; ++channel)
      for (int b = 0; b < page_profile_bucket_count(channel); ++b)
        walked.push_back(page_profile_first_frame(channel, b) * 1000 +
                         page_profile_bucket_frames(channel, b));
    EXPECT_EQ(opened, walked);
    EXPECT_FALSE(opened.empty());
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(page_open("nothing.sl2", 16), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open file nothing.sl2\n");
  EXPECT_EQ(page_profile_bucket_count(0), 0);
}

// What the page learns of a copy before it reads the log again: the
// tool's name and bounds, and the estimate from the profile that page_open
// kept, which at a bucket per frame is the plan.
TEST(page_selection, name_bounds_and_estimate_without_a_walk) {
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  test::write_file(path, sample_log());
  testing::internal::CaptureStdout();
  ASSERT_EQ(page_open(path.c_str(), 4096), 0);
  testing::internal::GetCapturedStdout();
  const struct {
    std::vector<std::string> args;
    int status;
    std::string printed, name;
    int by_time;
    double from, to;
    int to_end;
  } cases[] = {
      {{"-c", "5:20", "-d", "p", path}, 0, "", path.substr(0, path.size() - 4) + "_5-20.sl2", 0,
       5, 20, 0},
      {{"-c", "0:38", path}, 0, "", path.substr(0, path.size() - 4) + "_0-38.sl2", 0, 0, 38, 0},
      {{"-t", "1:30-", "-d", "s", path}, 0, "", path.substr(0, path.size() - 4) + "_1m30s-end.sl2",
       1, 90000, 4294967295.0, 1},
      {{"-t", "0-2.5", path}, 0, "", path.substr(0, path.size() - 4) + "_0m00s-0m02.5s.sl2", 1, 0,
       2500, 0},
      {{"-c", "10:10", path}, 1, "Wrong cut argument\n", "", 0, 0, 0, 0},
      {{"-t", "5-1", path}, 1, "Wrong time argument\n", "", 0, 0, 0, 0},
      {{"-d", "x", path}, 1, "Wrong delete channel argument\n", "", 0, 0, 0, 0},
      // A summary run writes no copy.
      {{path}, 0, "", "", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    call_result r = call(page_selection, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.printed, c.printed);
    EXPECT_EQ(page_selection_name(), c.name);
    if (c.name.empty()) continue;
    EXPECT_EQ(page_selection_by_time(), c.by_time);
    EXPECT_EQ(page_selection_from(), c.from);
    EXPECT_EQ(page_selection_to(), c.to);
    EXPECT_EQ(page_selection_to_end(), c.to_end);
    if (c.by_time) continue;
    double frames = page_estimate_frames();
    double bytes_estimated = page_estimate_bytes();
    int warning = page_estimate_warning();
    call_result plan = call(page_plan, c.args);
    ASSERT_EQ(plan.status, 0);
    // Channel 9, which the profile leaves out, is in the plan alone.
    double frames_of_9 = c.args[1] == "0:38" ? 10 : 4;
    EXPECT_EQ(frames + frames_of_9, page_plan_frames());
    EXPECT_EQ(bytes_estimated + frames_of_9 * 164, page_plan_bytes());
    EXPECT_EQ(warning, 0);
  }
  EXPECT_STREQ(page_cut_reason("500:100"), "END must be above START");
  EXPECT_STREQ(page_cut_reason("1:2"), "");
  EXPECT_STREQ(page_time_reason("5-1"), "TO must be after FROM");
}

TEST(page_plan, warns_of_a_copy_without_frames_or_of_every_frame) {
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  bytes log = test::build_log({make_frame(0, 3), make_frame(2, 8)});
  test::write_file(path, log);
  std::string cut_short = (dir.path / "cut_short.sl2").string();
  log.resize(log.size() - 1);
  test::write_file(cut_short, log);
  const struct {
    std::vector<std::string> args;
    int warning;
  } cases[] = {
      {{"-c", "0:-1", path}, 2},
      {{"-c", "3:8", path}, 2},
      {{"-c", "3:7", path}, 0},
      {{"-c", "0:-1", "-d", "d", path}, 0},
      {{"-c", "4:7", path}, 1},
      {{"-c", "0:-1", "-d", "pd", path}, 1},
      // The copy leaves out the frame that the end cuts off.
      {{"-c", "0:-1", cut_short}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(call(page_plan, c.args).status, 0);
    EXPECT_EQ(page_plan_warning(), c.warning);
  }
}

// The save is the copy run alone: the tool's copy under the tool's name,
// with no summary before it.
TEST(page_save, runs_the_copy_alone) {
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  const bytes log = sample_log();
  test::write_file(path, log);
  const std::string stem = path.substr(0, path.size() - 4);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string printed, name;
  } cases[] = {
      {{"-c", "0:-1", path}, 0, "Output file: " + stem + "_0--1.sl2\n", stem + "_0--1.sl2"},
      {{"-c", "3:17", "-d", "d", path}, 0, "Output file: " + stem + "_3-17.sl2\n",
       stem + "_3-17.sl2"},
      {{"-c", "2:1", path}, 1, "Wrong cut argument\n", ""},
      {{"-c", "0:1", path + "x"}, 1, "Can't open file " + path + "x\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::filesystem::remove(WEB_COPY_DEVICE);
    call_result r = call(page_save, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.printed, c.printed);
    EXPECT_EQ(page_copy_name(), c.name);
    if (c.status != 0) continue;
    // The options the save read stay in place for the tool's own cut.
    EXPECT_EQ(test::read_file(WEB_COPY_DEVICE), test::run_cut(log).copy);
    run_options = {};
  }
  std::filesystem::remove(WEB_COPY_DEVICE);
}

// Zooming profiles the picked stretch alone, a bucket per frame while they
// fit.
TEST(page_zoom, profiles_the_stretch_alone) {
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  test::write_file(path, sample_log());
  call_result r = call([](int argc, char** argv) { return page_zoom(argc, argv, 100); },
                       {"-c", "10:13", "-d", "pds", path});
  EXPECT_EQ(r.printed, "");
  EXPECT_EQ(r.status, 8);
  for (int channel : {0, 2}) {
    ASSERT_EQ(page_profile_bucket_count(channel), 4);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(page_profile_first_frame(channel, b), 10 + b);
  }
  r = call([](int argc, char** argv) { return page_zoom(argc, argv, 100); },
           {"-c", "13:10", path});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.printed, "Wrong cut argument\n");
  EXPECT_EQ(page_profile_bucket_count(0), 0);
}

TEST(page_channels, names_and_letters_from_the_library) {
  const char* names[] = {"Primary (Tranditional Sonar)", "Secondary (Tranditional Sonar)",
                         "DSI (DownScan Imaging)",       "Left (Sidescan)",
                         "Right (Sidescan)",             "Composite (Sidescan)",
                         "Invalid"};
  const int letters[] = {'P', 'P', 'D', 'S', 'S', 'S', 0};
  run_options = {.delete_downscan = true, .cut_start = 3, .cut_end = 9};
  for (int channel = 0; channel < 7; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_STREQ(page_channel_name(channel), names[channel]);
    EXPECT_EQ(page_channel_group(channel), letters[channel]);
  }
  EXPECT_EQ(page_channel_group(65535), 0);
  // Asking changes no option of the run.
  EXPECT_TRUE(run_options.delete_downscan);
  EXPECT_FALSE(run_options.delete_traditional || run_options.delete_sidescan);
  EXPECT_EQ(run_options.cut_end, 9u);
  run_options = {};
}

}  // namespace
}  // namespace logtrim
