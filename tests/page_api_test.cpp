// The page's entry points, built for this host: what the page is told
// before it saves must be what the copy then holds.
#include "web/page_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/platform_web.h"
#include "ops/summary.h"
#include "sonarlog/run_options.h"
#include "support/json_reader.h"
#include "support/log_builder.h"
#include "support/temp_files.h"
#include "support/run_process.h"
#include "support/streams.h"

namespace logtrim {
namespace {

using test::bytes;
using test::json_value;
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

json_value answer() { return test::parse_json(page_answer()); }

// Calls `entry` with its arguments and the answer's JSON.
call_result call_with_answer(int (*entry)(int, char**), std::vector<std::string> args,
                             json_value& got) {
  call_result r = call(entry, std::move(args));
  got = answer();
  return r;
}

// Opens the log as the page does, its output captured.
call_result open(const std::string& path, int max_buckets, json_value& got) {
  testing::internal::CaptureStdout();
  int status = page_open(path.c_str(), max_buckets);
  call_result r{status, testing::internal::GetCapturedStdout()};
  got = answer();
  return r;
}

// The profile's columns, as the page reads them through the layout.
struct profile_view {
  json_value layout;
  int buckets(int channel) const {
    for (const json_value& c : layout["channels"].items)
      if (c["channel"].number == channel) return static_cast<int>(c["buckets"].number);
    return 0;
  }
  const json_value* channel(int channel) const {
    for (const json_value& c : layout["channels"].items)
      if (c["channel"].number == channel) return &c;
    return nullptr;
  }
  double at(int channel, const char* field, int bucket) const {
    const std::vector<json_value>& names = layout["fields"].items;
    for (std::size_t f = 0; f < names.size(); ++f)
      if (names[f].text == field)
        return bucket < buckets(channel) ? page_profile_column(channel, static_cast<int>(f))[bucket]
                                         : std::nan("");
    ADD_FAILURE() << "no column " << field;
    return std::nan("");
  }
};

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
    json_value plan;
    call_result r = call_with_answer(page_plan, args, plan);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(plan["outcome"].text, "done");
    double frames = plan["frames"].number;
    double bytes_planned = plan["bytes"].number;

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
    std::string printed, outcome;
  };
  const refusal cases[] = {
      {{"-c", "10:10", path}, 1, "Wrong cut argument\n", "wrong_cut"},
      {{"-d", "px", path}, 1, "Wrong delete channel argument\n", "wrong_letters"},
      {{"-c", "1:2", path + ".missing"}, 1, "Can't open file " + path + ".missing\n",
       "cannot_open"},
      {{"-c", "1:2", dir.path.string()}, 1, "Can't open file " + dir.path.string() + "\n",
       "cannot_open"},
      {{"-c", "1:2"}, 0, "Usage: logtrim [-o start:end -d [PDS]] file\n", "usage"},
      // The log alone is a summary run: it writes no copy.
      {{path}, 0, "", "done"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    json_value plan;
    call_result r = call_with_answer(page_plan, c.args, plan);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.printed, c.printed);
    // The answer names the outcome, with the tool's line for it.
    EXPECT_EQ(plan["outcome"].text, c.outcome);
    EXPECT_EQ(plan["message"].text + (c.printed.empty() ? "" : "\n"), c.printed);
    EXPECT_TRUE(plan["frames"].is_null());
    EXPECT_TRUE(plan["bytes"].is_null());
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
  EXPECT_EQ(web_copy_name, "");
}

TEST(page_open, profile_columns_and_messages) {
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  test::write_file(path, sample_log());
  json_value opened;
  call_result r = open(path, 16, opened);
  EXPECT_EQ(r.status, 0);
  profile_view p{opened["profile"]};
  // 40 frames of channels 0 and 2 each in at most 16 buckets: 10 of 4.
  EXPECT_EQ(p.buckets(0), 10);
  EXPECT_EQ(p.buckets(2), 10);
  EXPECT_EQ(p.buckets(1), 0);
  EXPECT_EQ(p.buckets(9), 0);
  EXPECT_EQ((*p.channel(0))["frames"].number, 40);
  EXPECT_EQ((*p.channel(2))["bucket_width"].number, 4);
  EXPECT_EQ((*p.channel(0))["letter"].text, "P");
  EXPECT_EQ((*p.channel(2))["name"].text, "DSI (DownScan Imaging)");
  EXPECT_EQ(p.at(2, "first", 9), 36);
  EXPECT_EQ(p.at(2, "last", 9), 39);
  EXPECT_EQ(p.at(0, "count", 3), 4);
  EXPECT_EQ(p.at(0, "missing", 3), 0);
  EXPECT_NEAR(p.at(0, "min_depth", 0), 3.048, 1e-3);
  EXPECT_NEAR(p.at(0, "max_speed", 0), 2, 1e-6);
  // Times since the first frame, and the first position of a bucket with
  // a fix.
  EXPECT_EQ(p.at(2, "first_time", 9), 3600);
  EXPECT_EQ(p.at(2, "last_time", 9), 3900);
  EXPECT_EQ(p.at(0, "has_position", 0), 1);
  EXPECT_EQ(p.at(0, "x", 0), 20);
  EXPECT_EQ(p.at(0, "y", 0), -3);
  EXPECT_EQ(p.at(2, "x", 1), 40);
  // A bucket ends where the next one starts; the last at its last frame.
  EXPECT_EQ(p.at(2, "end_time", 8), 3600);
  EXPECT_EQ(p.at(2, "end_time", 9), 3900);
  EXPECT_EQ(p.layout["end_ms"].number, 3900);
  // The box around the positions, in metres and degrees.
  const json_value& extent = p.layout["extent"];
  EXPECT_EQ(extent["west"].number, 20);
  EXPECT_EQ(extent["east"].number, 360);
  EXPECT_EQ(extent["south"].number, -3);
  EXPECT_NEAR(extent["east_degrees"].number, 360 / 6356752.3142 * 180 / M_PI, 1e-12);
  // Outside the profile there is nothing.
  EXPECT_TRUE(std::isnan(p.at(0, "min_depth", 10)));
  EXPECT_TRUE(std::isnan(page_profile_column(6, 0)[0]));
  EXPECT_TRUE(std::isnan(page_profile_column(0, 99)[0]));
  EXPECT_TRUE(std::isnan(page_profile_column(-1, 0)[0]));

  r = open("nothing.sl2", 16, opened);
  EXPECT_EQ(r.printed, "Can't open file nothing.sl2\n");
  EXPECT_EQ(opened["outcome"].text, "cannot_open");
  EXPECT_EQ(opened["message"].text, "Can't open file nothing.sl2");
  EXPECT_TRUE(std::isnan(page_profile_column(0, 0)[0]));
}

// Each channel's picture reaches the page as its layout and its bytes: a
// column of cells per bucket on the channel's rows.
TEST(page_picture, layout_and_bytes) {
  const float FEET_PER_METRE = 3.2808399f;
  auto sounding = [](std::uint16_t channel, std::uint32_t index, float upper, float lower,
                     std::size_t count, auto level) {
    frame_header h = make_frame(channel, index, static_cast<std::uint16_t>(count));
    test::set_limits(h, upper, lower);
    bytes data(count);
    for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<unsigned char>(level(i));
    return test::built_frame{h, data};
  };
  std::vector<test::built_frame> frames;
  for (std::uint32_t k = 0; k < 4; ++k)
    frames.push_back(sounding(2, k, 0, 10 * FEET_PER_METRE, 256, [k](std::size_t) { return 10 * (k + 1); }));
  frames.push_back(sounding(1, 0, 0, 32, 0, [](std::size_t) { return 0; }));
  frames.push_back(sounding(5, 0, -5 * FEET_PER_METRE, 5 * FEET_PER_METRE, 256,
                            [](std::size_t i) { return int(i); }));
  frames.push_back(sounding(0, 0, 0, 32, 256, [](std::size_t) { return 100; }));
  frames.push_back(sounding(0, 1, 0, 16, 256, [](std::size_t) { return 200; }));
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  test::write_file(path, test::build_log_with_data(frames));
  json_value opened;
  ASSERT_EQ(open(path, 2, opened).status, 0);
  profile_view p{opened["profile"]};

  const json_value& down = (*p.channel(2))["picture"];
  EXPECT_EQ(down["rows"].number, 256);
  EXPECT_FLOAT_EQ(down["upper_m"].number, 0);
  EXPECT_FLOAT_EQ(down["lower_m"].number, 10);
  EXPECT_FALSE(down["side_scan"].boolean);
  EXPECT_TRUE(down["boat_m"].is_null());
  ASSERT_EQ(down["depth_at"].items.size(), 1u);
  EXPECT_EQ(down["depth_at"][0].number, 1);
  EXPECT_EQ((*p.channel(2))["picture_note"].text, "");
  // Two buckets of two frames: 10 and 20, 30 and 40.
  const unsigned char* cells = page_picture(2);
  EXPECT_EQ(std::vector<int>(cells, cells + 3), (std::vector<int>{15, 15, 15}));
  EXPECT_EQ(std::vector<int>(cells + 509, cells + 512), (std::vector<int>{35, 35, 35}));
  EXPECT_EQ(p.at(2, "echo_first_row", 1), 0);
  EXPECT_EQ(p.at(2, "echo_last_row", 1), 255);

  const json_value& side = (*p.channel(5))["picture"];
  EXPECT_FLOAT_EQ(side["upper_m"].number, -5);
  EXPECT_FLOAT_EQ(side["lower_m"].number, 5);
  EXPECT_TRUE(side["side_scan"].boolean);
  EXPECT_EQ(side["boat_m"].number, 0);
  ASSERT_EQ(side["depth_at"].items.size(), 2u);
  EXPECT_EQ(side["depth_at"][0].number, -1);
  EXPECT_EQ(side["depth_at"][1].number, 1);
  cells = page_picture(5);
  EXPECT_EQ(std::vector<int>(cells, cells + 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(cells[255], 255);

  // The shallower frame's bucket reaches the upper half of the rows.
  cells = page_picture(0);
  EXPECT_EQ(cells[0], 100);
  EXPECT_EQ(cells[255], 100);
  EXPECT_EQ(cells[256], 200);
  EXPECT_EQ(cells[256 + 127], 200);
  EXPECT_EQ(cells[256 + 128], 0);
  EXPECT_EQ(p.at(0, "echo_first_row", 1), 0);
  EXPECT_EQ(p.at(0, "echo_last_row", 1), 127);

  // No picture: null, with the reason, and no bytes.
  EXPECT_TRUE((*p.channel(1))["picture"].is_null());
  EXPECT_EQ((*p.channel(1))["picture_note"].text, "No picture: its frames carry no echo samples.");
  EXPECT_EQ(p.at(1, "echo_first_row", 0), -1);
  for (int channel : {1, 6, -1}) {
    cells = page_picture(channel);
    EXPECT_EQ(std::count(cells, cells + 4096 * 256, 0), 4096 * 256) << channel;
  }
}

// The walk before any log leaves nothing behind.
TEST(page_warm_up, walks_and_forgets) {
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  test::write_file(path, sample_log());
  json_value opened;
  ASSERT_EQ(open(path, 16, opened).status, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(page_warm_up(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "=== Primary (Tranditional Sonar): 750 sounds\n"
            "Depth: from   3.0 m to   3.0 m; 0 depth count = 0\n"
            "Speed: from   0.0 to   0.0\n"
            "=== Secondary (Tranditional Sonar): 750 sounds\n"
            "Depth: from   3.0 m to   3.0 m; 0 depth count = 0\n"
            "Speed: from   0.0 to   0.0\n"
            "=== DSI (DownScan Imaging): 750 sounds\n"
            "Depth: from   3.0 m to   3.0 m; 0 depth count = 0\n"
            "Speed: from   0.0 to   0.0\n"
            "=== Composite (Sidescan): 750 sounds\n"
            "Depth: from   3.0 m to   3.0 m; 0 depth count = 0\n"
            "Speed: from   0.0 to   0.0\n");
  EXPECT_TRUE(answer()["warmed"].boolean);
  EXPECT_TRUE(std::isnan(page_profile_column(0, 0)[0]));
  EXPECT_EQ(page_picture(2)[0], 0);
}

// A log as recorders write it: format 2, each frame giving its own
// position.
bytes recorded_log(const std::vector<frame_header>& frames) {
  bytes log = test::build_log(frames);
  store_u16le(log.data(), 2);
  test::locate_frames(log);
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
    std::string verdict;
    std::string message;
    bool trusted;
  } cases[] = {
      {log_path, "sonar_log", "", true},
      {other_path, "unknown_format",
       "This file does not look like a sonar log: its format number is 20300, where a sonar log "
       "has 1, 2 or 3.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    call_result tool = call(page_main, {c.path});
    json_value opened;
    call_result r = open(c.path, 16, opened);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.printed, tool.printed);
    EXPECT_EQ(opened["verdict"]["kind"].text, c.verdict);
    EXPECT_EQ(opened["verdict"]["message"].text, c.message);
    EXPECT_EQ(opened["trusted_frames"].boolean, c.trusted);
    EXPECT_EQ(opened["untrusted"].text, c.trusted ? "" :
              "Nothing is offered to save: logtrim finds no whole frame in this file of a format it "
              "reads (2 or 3), and no chain of frames, so a copy would hold only what it made of "
              "other bytes.");
    // The profile is the one that a walk of its own keeps.
    profile_view p{opened["profile"]};
    std::vector<double> kept;
    for (int channel = 0; channel < 6; ++channel)
      for (int b = 0; b < p.buckets(channel); ++b)
        kept.push_back(p.at(channel, "first", b) * 1000 + p.at(channel, "count", b));
    json_value zoomed;
    call_with_answer([](int argc, char** argv) { return page_zoom(argc, argv, 16); },
                     {"-t", "0-", c.path}, zoomed);
    profile_view walked_view{zoomed["profile"]};
    std::vector<double> walked;
    for (int channel = 0; channel < 6; ++channel)
      for (int b = 0; b < walked_view.buckets(channel); ++b)
        walked.push_back(walked_view.at(channel, "first", b) * 1000 +
                         walked_view.at(channel, "count", b));
    EXPECT_EQ(kept, walked);
    EXPECT_FALSE(kept.empty());
  }
  json_value opened;
  call_result r = open("nothing.sl2", 16, opened);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.printed, "Can't open file nothing.sl2\n");
  EXPECT_EQ(profile_view{opened["profile"]}.buckets(0), 0);
}

// The summary reaches the page as the numbers the tool prints, with each
// channel's frames and time from the profile.
TEST(page_open, the_summary_as_numbers) {
  test::temp_dir dir;
  const std::string path = (dir.path / "trip.sl2").string();
  std::vector<frame_header> frames = {make_frame(0, 7, 16, 10, 2), make_frame(2, 3, 16, 0, -1),
                                      make_frame(0, 8, 16, 20, 5), make_frame(9, 1)};
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i].time_ms = 1000 + 250 * i;
  test::write_file(path, recorded_log(frames));
  json_value opened;
  call_result r = open(path, 16, opened);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.printed,
            "=== Primary (Tranditional Sonar): 9 sounds\n"
            "Depth: from   3.0 m to   6.1 m; 0 depth count = 0\n"
            "Speed: from   2.0 to   5.0\n"
            "=== DSI (DownScan Imaging): 4 sounds\n"
            "Depth: from   0.0 m to   0.0 m; 0 depth count = 1\n"
            "Speed: from  -1.0 to  -1.0\n");
  const json_value& rows = opened["summary"];
  ASSERT_EQ(rows.items.size(), 2u);
  const json_value& first = rows[0];
  EXPECT_EQ(first["channel"].number, 0);
  EXPECT_EQ(first["name"].text, "Primary (Tranditional Sonar)");
  EXPECT_EQ(first["sounds"].number, 9);
  EXPECT_FALSE(first["dropped"].boolean);
  EXPECT_FLOAT_EQ(first["min_depth_m"].number, feet_to_meters(10));
  EXPECT_FLOAT_EQ(first["max_depth_m"].number, feet_to_meters(20));
  EXPECT_EQ(first["zero_depth_count"].number, 0);
  EXPECT_EQ(first["min_speed"].number, 2);
  EXPECT_EQ(first["max_speed"].number, 5);
  EXPECT_EQ(first["frames"].number, 2);
  EXPECT_EQ(first["first_ms"].number, 0);
  EXPECT_EQ(first["last_ms"].number, 500);
  const json_value& second = rows[1];
  EXPECT_EQ(second["channel"].number, 2);
  EXPECT_EQ(second["min_depth_m"].number, 0);
  EXPECT_EQ(second["zero_depth_count"].number, 1);
  EXPECT_EQ(second["min_speed"].number, -1);
  EXPECT_EQ(second["first_ms"].number, 250);
}

// The page shows the depths and speeds as the tool's texts, rounded as
// the tool rounds them: a speed of 0.25 is "0.2" in both, where rounding
// in the page's own way gave "0.3".
TEST(page_open, the_summary_figures_as_the_tool_prints_them) {
  test::temp_dir dir;
  const std::string path = (dir.path / "halves.sl2").string();
  test::write_file(path, recorded_log({make_frame(0, 0, 16, 10, 0.25f), make_frame(0, 1, 16, 20, 2.25f)}));
  json_value opened;
  call_result r = open(path, 16, opened);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.printed,
            "=== Primary (Tranditional Sonar): 2 sounds\n"
            "Depth: from   3.0 m to   6.1 m; 0 depth count = 0\n"
            "Speed: from   0.2 to   2.2\n");
  const json_value& shown = opened["summary"][0]["shown"];
  EXPECT_EQ(shown["min_depth_m"].text, "3.0");
  EXPECT_EQ(shown["max_depth_m"].text, "6.1");
  EXPECT_EQ(shown["min_speed"].text, "0.2");
  EXPECT_EQ(shown["max_speed"].text, "2.2");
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
    json_value selected;
    call_result r = call_with_answer(page_selection, c.args, selected);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.printed, c.printed);
    EXPECT_EQ(selected["name"].text, c.name);
    if (c.name.empty()) continue;
    EXPECT_EQ(selected["by_time"].boolean, c.by_time == 1);
    EXPECT_EQ(selected["from"].number, c.from);
    EXPECT_EQ(selected["to"].number, c.to);
    EXPECT_EQ(selected["to_end"].boolean, c.to_end == 1);
    if (c.by_time) continue;
    double frames = selected["estimate"]["frames"].number;
    double bytes_estimated = selected["estimate"]["bytes"].number;
    std::string warning = selected["estimate"]["warning"]["code"].text;
    json_value plan;
    ASSERT_EQ(call_with_answer(page_plan, c.args, plan).status, 0);
    // Channel 9, which the profile leaves out, is in the plan alone.
    double frames_of_9 = c.args[1] == "0:38" ? 10 : 4;
    EXPECT_EQ(frames + frames_of_9, plan["frames"].number);
    EXPECT_EQ(bytes_estimated + frames_of_9 * 164, plan["bytes"].number);
    EXPECT_EQ(warning, "none");
  }
  // Why a value is refused, in the words of the parser that refused it.
  json_value refused;
  call_with_answer(page_selection, {"-c", "500:100", path}, refused);
  EXPECT_EQ(refused["outcome"].text, "wrong_cut");
  EXPECT_EQ(refused["message"].text, "Wrong cut argument");
  EXPECT_EQ(refused["reason"]["code"].text, "end_not_above");
  EXPECT_EQ(refused["reason"]["message"].text, "END must be above START");
  call_with_answer(page_selection, {"-c", "1:2", path}, refused);
  EXPECT_TRUE(refused["reason"].is_null());
  call_with_answer(page_selection, {"-t", "5-1", path}, refused);
  EXPECT_EQ(refused["reason"]["message"].text, "TO must be after FROM");
}

// Where a selection lies on each channel of the profile: a span of time
// the same on all, a range of indices each channel's own, with the runs of
// buckets that hold its frames.
TEST(page_selection, picks_on_each_channel) {
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  test::write_file(path, sample_log());
  json_value opened;
  ASSERT_EQ(open(path, 10, opened).status, 0);
  json_value selected;
  call_with_answer(page_selection, {"-c", "10:17", "-d", "p", path}, selected);
  const json_value& picks = selected["picks"];
  ASSERT_EQ(picks.items.size(), 2u);
  // Buckets of 4 frames: 10 to 17 lie in the buckets of 8-11, 12-15 and
  // 16-19, from frame 8's time to where bucket 16-19 ends.
  for (const json_value& pick : picks.items) {
    SCOPED_TRACE(pick["channel"].number);
    EXPECT_EQ(pick["buckets"].items.size(), 1u);
    EXPECT_EQ(pick["buckets"][0][0].number, 2);
    EXPECT_EQ(pick["buckets"][0][1].number, 4);
    EXPECT_EQ(pick["from_ms"].number, 800);
    EXPECT_EQ(pick["to_ms"].number, 2000);
  }
  call_with_answer(page_selection, {"-t", "1.5-", path}, selected);
  EXPECT_EQ(selected["picks"][0]["from_ms"].number, 1500);
  EXPECT_TRUE(selected["picks"][0]["to_ms"].is_null());
  EXPECT_EQ(selected["picks"][0]["buckets"][0][0].number, 3);
  EXPECT_EQ(selected["picks"][0]["buckets"][0][1].number, 9);
  call_with_answer(page_selection, {"-c", "100:200", path}, selected);
  EXPECT_TRUE(selected["picks"][1]["from_ms"].is_null());
  EXPECT_TRUE(selected["picks"][1]["buckets"].items.empty());

  // A drag from one moment to another picks the frames of the channel
  // there.
  ASSERT_EQ(page_frames_at(2, 950, 2020), 0);
  EXPECT_EQ(answer()["start"].number, 9);
  EXPECT_EQ(answer()["end"].number, 21);
  EXPECT_EQ(page_frames_at(1, 0, 100), 1);
}

TEST(page_plan, warns_of_a_copy_without_frames_or_of_every_frame) {
  test::temp_dir dir;
  std::string path = (dir.path / "trip.sl2").string();
  bytes log = test::build_log({make_frame(0, 3), make_frame(2, 8)});
  test::write_file(path, log);
  std::string cut_short = (dir.path / "cut_short.sl2").string();
  log.resize(log.size() - 1);
  test::write_file(cut_short, log);
  const std::string every = "This copy would keep the whole log, every frame of it: it would "
                            "be as large as the log.";
  const std::string none = "No frame lies in this range: the copy would hold the file header alone.";
  const struct {
    std::vector<std::string> args;
    std::string warning, message;
  } cases[] = {
      {{"-c", "0:-1", path}, "keeps_every_frame", every},
      {{"-c", "3:8", path}, "keeps_every_frame", every},
      {{"-c", "3:7", path}, "none", ""},
      {{"-c", "0:-1", "-d", "d", path}, "none", ""},
      {{"-c", "4:7", path}, "keeps_no_frame", none},
      {{"-c", "0:-1", "-d", "pd", path}, "keeps_no_frame", none},
      // The copy leaves out the frame that the end cuts off.
      {{"-c", "0:-1", cut_short}, "none", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    json_value plan;
    EXPECT_EQ(call_with_answer(page_plan, c.args, plan).status, 0);
    EXPECT_EQ(plan["warning"]["code"].text, c.warning);
    EXPECT_EQ(plan["warning"]["message"].text, c.message);
    // The estimate judges by the same rule.
    json_value opened;
    ASSERT_EQ(open(c.args.back(), 4096, opened).status, 0);
    json_value selected;
    call_with_answer(page_selection, c.args, selected);
    EXPECT_EQ(selected["estimate"]["warning"]["code"].text, c.warning);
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
    std::string printed, name, outcome;
  } cases[] = {
      {{"-c", "0:-1", path}, 0, "Output file: " + stem + "_0--1.sl2\n", stem + "_0--1.sl2", "done"},
      {{"-c", "3:17", "-d", "d", path}, 0, "Output file: " + stem + "_3-17.sl2\n",
       stem + "_3-17.sl2", "done"},
      {{"-c", "2:1", path}, 1, "Wrong cut argument\n", "", "wrong_cut"},
      {{"-c", "0:1", path + "x"}, 1, "Can't open file " + path + "x\n", "", "cannot_open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::filesystem::remove(WEB_COPY_DEVICE);
    json_value saved;
    call_result r = call_with_answer(page_save, c.args, saved);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.printed, c.printed);
    EXPECT_EQ(saved["name"].text, c.name);
    EXPECT_EQ(saved["outcome"].text, c.outcome);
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
  json_value zoomed;
  call_result r = call_with_answer([](int argc, char** argv) { return page_zoom(argc, argv, 100); },
                                   {"-c", "10:13", "-d", "pds", path}, zoomed);
  EXPECT_EQ(r.printed, "");
  EXPECT_EQ(r.status, 0);
  profile_view p{zoomed["profile"]};
  for (int channel : {0, 2}) {
    ASSERT_EQ(p.buckets(channel), 4);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(p.at(channel, "first", b), 10 + b);
  }
  // The view spans the frames of the range on every channel.
  EXPECT_EQ(zoomed["view"]["from_ms"].number, 1000);
  EXPECT_EQ(zoomed["view"]["to_ms"].number, 1300);
  EXPECT_FALSE(zoomed["view"]["to_end"].boolean);
  call_with_answer([](int argc, char** argv) { return page_zoom(argc, argv, 100); },
                   {"-t", "3-", path}, zoomed);
  EXPECT_EQ(zoomed["view"]["from_ms"].number, 3000);
  EXPECT_EQ(zoomed["view"]["to_ms"].number, 3900);
  EXPECT_TRUE(zoomed["view"]["to_end"].boolean);
  r = call_with_answer([](int argc, char** argv) { return page_zoom(argc, argv, 100); },
                       {"-c", "13:10", path}, zoomed);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.printed, "Wrong cut argument\n");
  EXPECT_EQ(zoomed["outcome"].text, "wrong_cut");
  EXPECT_TRUE(std::isnan(page_profile_column(0, 0)[0]));
}

TEST(page_groups, names_and_letters_from_the_library) {
  ASSERT_EQ(page_groups(), 0);
  json_value groups = answer()["groups"];
  auto names = [&](const char* letter) {
    std::vector<std::string> out;
    for (const json_value& name : groups[letter].items) out.push_back(name.text);
    return out;
  };
  EXPECT_EQ(names("P"), (std::vector<std::string>{"Primary (Tranditional Sonar)",
                                                  "Secondary (Tranditional Sonar)"}));
  EXPECT_EQ(names("D"), (std::vector<std::string>{"DSI (DownScan Imaging)"}));
  EXPECT_EQ(names("S"), (std::vector<std::string>{"Left (Sidescan)", "Right (Sidescan)",
                                                  "Composite (Sidescan)"}));
}

}  // namespace
}  // namespace logtrim
