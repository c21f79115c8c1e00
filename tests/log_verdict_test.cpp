/*
 * Tests the judgement of a file's first bytes. judge_log_start returns either a sonar log or the
 * first test the bytes fail, and verdict_message gives the sentence for that verdict, empty for a
 * log; the rows show that length is tested before the format number, and the format number before
 * the first frame's position. has_trusted_frames and untrusted_message decide, from a count of
 * whole frames and whether a chain was found, whether a copy is offered. Most cases patch one
 * field of a single recorded start, and the last test judges the generator's own output.
 */
#include "sonarlog/log_verdict.h"

#include <gtest/gtest.h>

#include <string>

#include "support/log_builder.h"
#include "support/streams.h"
#include "support/temp_files.h"
#include "tools/log_generator.h"

namespace logtrim {
namespace {

using test::bytes;

// The start of a log as a recorder writes it: format 2, then a frame at
// position 8 whose block size is 144 + its 16 data bytes.
bytes recorded_start() {
  // Format 2 sits little-endian in the first two bytes; frame_offset 8 makes the frame give its
  // own position, which the "first frame at 0" and "at 9" rows break. The start is 152 bytes, the
  // least a log can hold, as the "one byte short" row shows.
  bytes start = {2, 0, 0, 0, 0x80, 0x0C, 0, 0};
  frame_header h = test::make_frame(0, 0);
  h.frame_offset = 8;
  bytes frame = test::encoded(h);
  start.insert(start.end(), frame.begin(), frame.end());
  return start;
}

// Both helpers take the bytes by copy and return them with one little-endian field replaced, so
// one start serves every row.
bytes with_u16(bytes b, std::size_t at, std::uint16_t v) {
  store_u16le(b.data() + at, v);
  return b;
}

bytes with_u32(bytes b, std::size_t at, std::uint32_t v) {
  store_u32le(b.data() + at, v);
  return b;
}

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

TEST(judge_log_start, first_failed_test_and_its_message) {
  const bytes log = recorded_start();
  const bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  bytes long_png = png;
  long_png.resize(400, 0);
  const std::string not_a_log = "This file does not look like a sonar log: ";
  const std::string oldest =
      "This is a log of the oldest format (format number 1), whose frames logtrim does not "
      "read: its summary below means nothing, and no copy of it is offered.";
  const std::string misplaced = not_a_log +
      "its first frame does not give its own position, 8, as a recorder writes it.";
  // A picture's and a text's format numbers are their first two bytes read little-endian: 0x89 and
  // 'P' give 0x5089, 20617, and 'N' and 'o' give 0x6F4E, 28494. Offset 8 + 28 holds the block
  // size, 160 for 16 data bytes; the format 3 row sets it to 1 and still passes, since that format
  // is not held to it.
  const struct {
    const char* name;
    bytes start;
    log_verdict verdict;
    std::string message;
  } cases[] = {
      {"a recorded log", log, log_verdict::sonar_log, ""},
      {"format 1", with_u16(log, 0, 1), log_verdict::oldest_format, oldest},
      {"bytes past the first frame header are not looked at", [&] {
         bytes b = log;
         b.resize(5000, 0xFF);
         return b;
       }(), log_verdict::sonar_log, ""},
      {"empty", {}, log_verdict::no_whole_frame, not_a_log + "it is empty."},
      {"five bytes", {1, 2, 3, 4, 5}, log_verdict::no_whole_frame,
       not_a_log + "it is 5 bytes long, too short to hold a single frame (a log holds at "
                   "least 152)."},
      {"one byte short of a frame", bytes(log.begin(), log.end() - 1),
       log_verdict::no_whole_frame,
       not_a_log + "it is 151 bytes long, too short to hold a single frame (a log holds at "
                   "least 152)."},
      {"format 0", with_u16(log, 0, 0), log_verdict::unknown_format,
       not_a_log + "its format number is 0, where a sonar log has 1, 2 or 3."},
      {"format 4", with_u16(log, 0, 4), log_verdict::unknown_format,
       not_a_log + "its format number is 4, where a sonar log has 1, 2 or 3."},
      {"a picture", long_png, log_verdict::unknown_format,
       not_a_log + "its format number is 20617, where a sonar log has 1, 2 or 3."},
      {"a text", text(std::string(200, ' ').replace(0, 9, "Not a log")),
       log_verdict::unknown_format,
       not_a_log + "its format number is 28494, where a sonar log has 1, 2 or 3."},
      // The newer format's headers give their position too, but have no
      // block size at 28.
      {"format 3", with_u16(with_u16(log, 8 + 28, 1), 0, 3), log_verdict::sonar_log, ""},
      {"format 3, first frame at 0", with_u32(with_u16(log, 0, 3), 8, 0),
       log_verdict::first_frame_misplaced, misplaced},
      {"first frame at 0", with_u32(log, 8, 0), log_verdict::first_frame_misplaced, misplaced},
      {"first frame at 9", with_u32(log, 8, 9), log_verdict::first_frame_misplaced, misplaced},
      {"a foreign format fails before its frame", with_u32(with_u16(log, 0, 9), 8, 0),
       log_verdict::unknown_format,
       not_a_log + "its format number is 9, where a sonar log has 1, 2 or 3."},
      {"block size one more than 144 + data", with_u16(log, 8 + 28, 161),
       log_verdict::block_size_mismatch,
       not_a_log + "its first frame's block size is not 144 bytes more than its data, as a "
                   "recorder writes it."},
      {"data size changed under its block size", with_u16(log, 8 + 34, 15),
       log_verdict::block_size_mismatch,
       not_a_log + "its first frame's block size is not 144 bytes more than its data, as a "
                   "recorder writes it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(judge_log_start(c.start.data(), c.start.size()), c.verdict);
    EXPECT_EQ(verdict_message(c.start.data(), c.start.size()), c.message);
  }
}

// A copy is offered of a file with a whole frame of a format the library
// reads, whatever its first frame looks like, or with frames the walk found
// by their chain after a damaged start; of nothing else.
TEST(has_trusted_frames, a_whole_frame_of_a_format_read) {
  const bytes log = recorded_start();
  const std::string none =
      "Nothing is offered to save: logtrim finds no whole frame in this file of a format it "
      "reads (2 or 3), and no chain of frames, so a copy would hold only what it made of other "
      "bytes.";
  // In the rows a copy is offered for format 2 or 3 with a whole frame, misplaced first frame or
  // not, or whenever a chain was found; a start shorter than the file header is refused even with
  // a whole frame counted.
  const struct {
    const char* name;
    bytes start;
    std::uint64_t whole_frames;
    bool chain_found;
    bool trusted;
  } cases[] = {
      {"a recorded log", log, 1, false, true},
      {"format 3", with_u16(log, 0, 3), 7, false, true},
      {"a first frame misplaced, frames whole", with_u32(log, 8, 0), 12, false, true},
      {"no whole frame", log, 0, false, false},
      {"format 1, whose frames are laid out otherwise", with_u16(log, 0, 1), 3, false, false},
      {"format 0", with_u16(log, 0, 0), 40, false, false},
      {"format 0 with frames chained after the start", with_u16(log, 0, 0), 40, true, true},
      {"a text", text(std::string(200, 'x')), 1, false, false},
      {"shorter than a file header", {2, 0, 0}, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(has_trusted_frames(c.start.data(), c.start.size(), c.whole_frames, c.chain_found),
              c.trusted);
    // The message is empty exactly when a copy is offered, and otherwise one fixed sentence
    // whatever the cause.
    EXPECT_EQ(untrusted_message(c.start.data(), c.start.size(), c.whole_frames, c.chain_found),
              c.trusted ? "" : none);
  }
}

// The generator writes logs as recorders do, whatever its settings.
TEST(judge_log_start, generated_logs_are_sonar_logs) {
  const generator_settings settings[] = {{.size = 4096, .seed = 5},
                                         {.size = 4096, .seed = 5, .lockstep = true},
                                         {.size = 8192, .seed = 5, .format = NEWER_FORMAT}};
  for (const generator_settings& g : settings) {
    SCOPED_TRACE(g.format);
    test::stream out(test::temp_stream());
    // write_generated_log returns 1 on success; the stream is rewound so the first VERDICT_BYTES
    // bytes written can be read back and judged.
    ASSERT_EQ(write_generated_log(out.get(), g), 1);
    std::rewind(out.get());
    unsigned char start[VERDICT_BYTES];
    ASSERT_EQ(std::fread(start, 1, sizeof start, out.get()), sizeof start);
    EXPECT_EQ(judge_log_start(start, sizeof start), log_verdict::sonar_log);
  }
}

}  // namespace
}  // namespace logtrim
