// Damaged generated logs run through the built logtrim, as a user repairs
// them: for each kind of damage, the frames the walk finds are exactly the
// frames whose headers the damage left whole, the summary tells each skip
// and otherwise is the summary of a log of just those frames, every copy is
// that log's copy byte for byte, and the damaged log is left as it was.
// The tool runs as a process, so that the same table checks the native
// tool, logtrim.exe under wine and the Node.js tool (LOGTRIM_TOOL).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sonarlog/frame_walk.h"
#include "support/generated_logs.h"
#include "support/newer_log_check.h"
#include "support/run_process.h"
#include "support/streams.h"
#include "support/temp_files.h"
#include "tools/copy_check.h"
#include "tools/log_damage.h"
#include "tools/log_generator.h"

namespace logtrim {
namespace {

namespace fs = std::filesystem;
using test::bytes;
using test::generate;

// The logs damaged: about 60 frames of channels 0, 1, 2 and 5 over 1.3 s,
// and about 100 of the newer format's cycle. Every row below runs on each;
// the rows place their damages by frame number and header size.
const generator_settings LOGS[] = {
    {.size = 128 << 10, .seed = 11},
    {.size = 256 << 10, .seed = 11, .format = NEWER_FORMAT},
};


struct damage_row {
  std::string name;
  std::vector<damage> damages;
};

// The damages, each at least two frames from another and from the log's
// last frame, and each over a header from its first byte on. There the
// walk and found_frames agree. Elsewhere they differ, by the walk's rule:
// - a last frame that an insertion or removal just before it shifted gives
//   a position where it does not stand, and no header follows to confirm
//   it: the walk skips it;
// - so is a frame alone between two damages, which no chain confirms;
// - a header whose first four bytes (its position) survive is a frame to
//   the walk, whatever the damage made of the rest of it;
// - bytes removed from a frame's data, ending before the next header, let
//   that frame run on into the next header, whose frame is then lost.
// A newer-format log whose file header is zeroed is read as the older
// format: its start row is the older format's alone.
std::vector<damage_row> rows_for(const clean_log& log, bool newer) {
  auto at = [&](std::size_t frame, std::uint64_t offset) {
    std::uint64_t position = 0;
    EXPECT_TRUE(frame_position(log, frame, offset, position)) << frame << "+" << offset;
    return position;
  };
  auto header = [&](std::size_t frame) { return log.frames[frame].header_size; };
  auto size = [&](std::size_t frame) { return log.frames[frame].size; };
  using k = damage_kind;
  std::vector<damage_row> rows = {
      // As a card that lost a block: 600 zeros from the start of frame 10.
      {"zero block over a header", {{k::zero, at(10, 0), 600}}},
      {"bytes inserted in a frame's data", {{k::insert, at(20, header(20) + 100), 3, 7}}},
      {"bytes removed across a header", {{k::remove, at(30, size(30) - 20), 60}}},
      {"random bytes over a header", {{k::random, at(15, 0), header(15), 5}}},
      {"random tail", {{k::tail, 0, 300, 2}}},
      {"two damages",
       {{k::zero, at(8, 0), 200}, {k::insert, at(40, header(40) + 500), 5, 4}}},
  };
  if (!newer) rows.push_back({"file header and first frame's start zeroed", {{k::start, 0, 100}}});
  return rows;
}

bytes bytes_at(const bytes& log, std::uint64_t position, std::uint64_t count) {
  auto from = log.begin() + static_cast<std::ptrdiff_t>(position);
  return bytes(from, from + static_cast<std::ptrdiff_t>(count));
}

// "position+size" of each frame the tool's walk finds in `log`.
std::vector<std::string> walked_frames(const bytes& log) {
  test::stream in = test::read_stream(log);
  std::fseek(in.get(), static_cast<long>(FILE_HEADER_SIZE), SEEK_SET);
  file_header header;
  std::copy(log.begin(), log.begin() + FILE_HEADER_SIZE, header.bytes);
  frame_walk w;
  start_walk(w, in.get(), FILE_HEADER_SIZE, format_of(header));
  std::vector<std::string> frames;
  walk_step step;
  while ((step = next_frame(w)) == walk_step::frame || step == walk_step::damage)
    if (step == walk_step::frame)
      frames.push_back(std::to_string(w.position) + "+" + std::to_string(w.size));
  EXPECT_EQ(step, walk_step::end);
  return frames;
}

std::vector<std::string> listed(const std::vector<found_frame>& found) {
  std::vector<std::string> frames;
  for (const found_frame& f : found)
    frames.push_back(std::to_string(f.position) + "+" + std::to_string(f.size));
  return frames;
}

// The lines the summary prints for the damage: the bytes between two
// frames found, before the first and after the last are skipped (the
// bytes after the last only when they hold a header: fewer are a short
// tail, passed over in silence).
std::string skipped_lines(const std::vector<found_frame>& found, std::uint64_t log_size) {
  std::string lines;
  std::uint64_t expected = FILE_HEADER_SIZE;
  auto skip_to = [&](std::uint64_t next) {
    if (next != expected)
      lines += "Skipped " + std::to_string(next - expected) + " damaged bytes at offset " +
               std::to_string(expected) + "\n";
  };
  for (const found_frame& f : found) {
    skip_to(f.position);
    expected = f.position + f.size;
  }
  if (log_size - expected >= FRAME_HEADER_SIZE) skip_to(log_size);
  return lines;
}

// The clean log of the frames found, as the copy must make it: their bytes
// as they lie in the damaged log, behind the damaged log's own file header
// (the copy keeps that as it is, zeroed or not).
bytes log_of_found(const bytes& damaged, const clean_log& log,
                   const std::vector<found_frame>& found) {
  std::vector<bytes> frames;
  for (const found_frame& f : found) frames.push_back(bytes_at(damaged, f.position, f.size));
  bytes rebuilt = log_of_frames(log.header, frames);
  std::copy(damaged.begin(), damaged.begin() + FILE_HEADER_SIZE, rebuilt.begin());
  return rebuilt;
}

// The copies: a repair by index and by time, with check_copy's selection
// for each, and a span of time without side-scan (which check_copy does
// not select, so its copy is only held to the clean log's).
struct copy_run {
  std::vector<std::string> args;
  const char* name_end;  // the copy's name after the log's, before its extension
  bool checked;
  copy_selection selection;
};
const copy_run COPIES[] = {
    {{"-c", "0:-1"}, "_0--1", true, {}},
    {{"-t", "0-"}, "_0m00s-end", true, {.by_time = true, .from_ms = 0, .to_ms = UINT32_MAX}},
    {{"-t", "0.3-0.9", "-d", "s"}, "_0m00.3s-0m00.9s", false, {}},
};

std::vector<std::string> with_log(std::vector<std::string> args, const char* log) {
  args.push_back(log);
  return args;
}

TEST(damaged_log, every_whole_frame_found_each_skip_told_and_the_copies_repaired) {
  for (const generator_settings& settings : LOGS) {
    const bytes clean = generate(settings);
    clean_log log;
    test::stream clean_in = test::read_stream(clean);
    ASSERT_EQ(read_clean_log(clean_in.get(), log), "");
    ASSERT_GT(log.frames.size(), 50u);
    const bool newer = settings.format == NEWER_FORMAT;
    const std::string extension = newer ? ".sl3" : ".sl2";
    const std::string damaged_name = "damaged" + extension;
    const std::string clean_name = "clean" + extension;
    for (const damage_row& row : rows_for(log, newer)) {
      SCOPED_TRACE(row.name);
      ASSERT_EQ(check_damages(log, row.damages), "");
      test::write_capture capture = test::capture_stream();
      std::rewind(clean_in.get());
      ASSERT_EQ(write_damaged_log(clean_in.get(), capture.out, log, row.damages), "");
      std::fclose(capture.out);
      const bytes damaged = test::captured_bytes(capture);

      const std::vector<found_frame> found = found_frames(log, row.damages);
      EXPECT_EQ(walked_frames(damaged), listed(found));
      const bytes rebuilt = log_of_found(damaged, log, found);
      ASSERT_EQ(test::check_either_log_consistency(rebuilt), "");

      test::temp_dir dir;
      test::write_file(dir.path / damaged_name, damaged);
      test::write_file(dir.path / clean_name, rebuilt);

      test::process_result clean_summary = test::run_logtrim({clean_name}, dir.path);
      ASSERT_EQ(clean_summary.status, 0);
      // The generator writes no frame over 10000 data bytes: no "size
      // error!" comes between the skips, all of them met before the report.
      const std::string skipped = skipped_lines(found, damaged.size());
      EXPECT_NE(skipped, "") << "every row damages the log";
      test::process_result r = test::run_logtrim({damaged_name}, dir.path);
      EXPECT_EQ(r.out, skipped + clean_summary.out);
      EXPECT_EQ(r.status, 0);

      for (const copy_run& c : COPIES) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        const std::string copy_name = "damaged" + std::string(c.name_end) + extension;
        const std::string clean_copy_name = "clean" + std::string(c.name_end) + extension;
        test::process_result clean_run =
            test::run_logtrim(with_log(c.args, clean_name.c_str()), dir.path);
        ASSERT_EQ(clean_run.status, 0);
        const std::string output_line = "Output file: " + clean_copy_name + "\n";
        ASSERT_TRUE(clean_run.out.ends_with(output_line)) << clean_run.out;
        clean_run.out.resize(clean_run.out.size() - output_line.size());
        r = test::run_logtrim(with_log(c.args, damaged_name.c_str()), dir.path);
        EXPECT_EQ(r.out, skipped + clean_run.out + "Output file: " + copy_name + "\n");
        EXPECT_EQ(r.status, 0);
        const bytes copy = test::read_file(dir.path / copy_name);
        EXPECT_EQ(copy, test::read_file(dir.path / clean_copy_name));
        EXPECT_EQ(test::check_either_log_consistency(copy), "");
        if (!c.checked) continue;
        copy_report report;
        test::stream log_in = test::read_stream(damaged);
        test::stream copy_in = test::read_stream(copy);
        EXPECT_EQ(check_copy(log_in.get(), copy_in.get(), c.selection, report), "");
        EXPECT_EQ(report.log_frames, found.size());
        EXPECT_EQ(report.copied_frames, found.size());
      }
      // Repaired by index, the log is the clean log of its frames itself.
      EXPECT_EQ(test::read_file(dir.path / ("damaged_0--1" + extension)), rebuilt);
      EXPECT_EQ(test::read_file(dir.path / damaged_name), damaged);
    }
  }
}

}  // namespace
}  // namespace logtrim
