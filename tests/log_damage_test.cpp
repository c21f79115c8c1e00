// The damage maker: the damaged bytes at the chosen places, the frames a
// recovering reader finds in them, and the clean log of those frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <string>
#include <vector>

#include "sonarlog/byte_order.h"
#include "sonarlog/newer_format.h"
#include "support/generated_logs.h"
#include "support/newer_log_check.h"
#include "support/run_process.h"
#include "support/streams.h"
#include "support/temp_files.h"
#include "tools/log_damage.h"
#include "tools/log_generator.h"

namespace logtrim {
namespace {

using test::bytes;
using test::generate;


// Reads content as a clean log into log through an in-memory stream; the empty string means
// success, any other string is read_clean_log's fault message, which the tests compare word for
// word.
std::string read_clean(const bytes& content, clean_log& log) {
  test::stream in = test::read_stream(content);
  return read_clean_log(in.get(), log);
}

// Runs write_damaged_log over clean and returns the bytes it wrote, failing the current test if it
// reports a fault; the capture stream is closed first because fclose flushes what stdio still
// buffers.
bytes damaged(const bytes& clean, const clean_log& log, const std::vector<damage>& damages) {
  test::stream in = test::read_stream(clean);
  test::write_capture capture = test::capture_stream();
  EXPECT_EQ(write_damaged_log(in.get(), capture.out, log, damages), "");
  std::fclose(capture.out);
  return test::captured_bytes(capture);
}

// Cuts out of log each found frame's bytes, from its position for its size, in the order frames
// lists them, which is the form the tests pass to log_of_frames.
std::vector<bytes> bytes_of(const bytes& log, const std::vector<found_frame>& frames) {
  std::vector<bytes> all;
  for (const found_frame& f : frames)
    all.emplace_back(log.begin() + static_cast<std::ptrdiff_t>(f.position),
                     log.begin() + static_cast<std::ptrdiff_t>(f.position + f.size));
  return all;
}

// A byte of the damaged log as a damage leaves it: the clean byte, a zero,
// or any byte (RANDOM).
constexpr int RANDOM = -1;

// Predicts the damaged log byte by byte: clean bytes between damages are copied, zero and start
// put zeros, and random, insert and tail put RANDOM. damages is taken by copy so sorting it leaves
// the caller's order alone; the left-to-right walk assumes no overlap, which check_damages ensures
// first. With 10 clean bytes, zero at 2 of 3 gives 10 entries, insert at 2 of 3 gives 13, and
// remove at 2 of 3 gives 7.
std::vector<int> expected_bytes(const bytes& clean, const clean_log& log,
                                std::vector<damage> damages) {
  // A start damage always sits at 0 and a tail at the log's end, whatever their at field holds, as
  // in the rows that give a tail an at of 0.
  auto at = [&](const damage& d) {
    return d.kind == damage_kind::start ? 0 : d.kind == damage_kind::tail ? log.size : d.at;
  };
  std::sort(damages.begin(), damages.end(),
            [&](const damage& a, const damage& b) { return at(a) < at(b); });
  std::vector<int> out;
  std::uint64_t done = 0;
  for (const damage& d : damages) {
    out.insert(out.end(), clean.begin() + static_cast<std::ptrdiff_t>(done),
               clean.begin() + static_cast<std::ptrdiff_t>(at(d)));
    done = at(d);
    // insert and tail add bytes without using up clean ones, so done stays put; zero, random and
    // start overwrite length bytes and remove drops them, so done steps past them.
    bool covers = d.kind != damage_kind::insert && d.kind != damage_kind::tail;
    if (d.kind != damage_kind::remove) {
      bool zero = d.kind == damage_kind::zero || d.kind == damage_kind::start;
      out.insert(out.end(), d.length, zero ? 0 : RANDOM);
    }
    if (covers) done += d.length;
  }
  // For a tail, done is already log.size, so nothing more is copied and its random bytes stay
  // last.
  out.insert(out.end(), clean.begin() + static_cast<std::ptrdiff_t>(done), clean.end());
  return out;
}

// One row: the damages, the frames whose headers they destroy, and where
// the frames after an insertion or removal move.
struct damage_case {
  std::string name;
  std::vector<damage> damages;
  // Indices of the frames whose headers the damages destroy; the expected found frames leave them
  // out.
  std::vector<std::size_t> lost;
  // Shifts add up: each pair moves every frame from its index on, so a frame past two changes
  // moves by their sum.
  std::vector<std::pair<std::size_t, std::int64_t>> shifts;  ///< from frame, by bytes
};

// Byte places come from the log itself: at turns a frame and an offset into it into a file
// position, failing the test when the frame has no such byte.
std::vector<damage_case> cases_for(const clean_log& log) {
  auto at = [&](std::size_t frame, std::uint64_t offset) {
    std::uint64_t position = 0;
    EXPECT_TRUE(frame_position(log, frame, offset, position)) << frame << "+" << offset;
    return position;
  };
  auto header = [&](std::size_t frame) { return log.frames[frame].header_size; };
  auto size = [&](std::size_t frame) { return log.frames[frame].size; };
  using k = damage_kind;
  // In "remove across a header", 60 bytes go from 20 before frame 8's start, so frame 8 loses its
  // header, frame 7 keeps its own, and frames from 9 on move 60 bytes back; "zero up to a header"
  // ends exactly at frame 4's start, so none is lost. "random and remove, given last first" lists
  // its later damage first, so the order given must not matter.
  return {
      {"zero over a header", {{k::zero, at(3, 0), header(3)}}, {3}, {}},
      {"zero up to a header", {{k::zero, at(3, size(3) - 50), 50}}, {}, {}},
      {"zero from a header's last byte", {{k::zero, at(4, header(4) - 1), 10}}, {4}, {}},
      {"insert in a frame's data", {{k::insert, at(5, header(5) + 10), 7, 3}}, {}, {{6, 7}}},
      {"insert before a header", {{k::insert, at(6, 0), 3}}, {}, {{6, 3}}},
      {"insert in a header", {{k::insert, at(6, 1), 3}}, {6}, {{7, 3}}},
      {"remove across a header", {{k::remove, at(7, size(7) - 20), 60}}, {8}, {{9, -60}}},
      {"remove up to a header", {{k::remove, at(10, size(10) - 30), 30}}, {}, {{11, -30}}},
      {"random over a header", {{k::random, at(9, 0), header(9), 5}}, {9}, {}},
      {"start zeroed", {{k::start, 0, 100}}, {0}, {}},
      {"random tail", {{k::tail, 0, 300, 2}}, {}, {}},
      {"zero and insert", {{k::zero, at(3, 0), 64}, {k::insert, at(12, header(12) + 100), 5, 4}},
       {3}, {{13, 5}}},
      {"random and remove, given last first",
       {{k::random, at(15, 10), 40, 6}, {k::remove, at(5, size(5) - 100), 120}}, {6, 15},
       {{7, -120}}},
      {"start and tail", {{k::tail, 0, 200, 9}, {k::start, 0, 100}}, {0}, {}},
  };
}

// The rows name frames up to 15, hence the frame count check; log.size must equal the byte count
// so a tail lands at the true end.
void check_damage_cases(const bytes& clean) {
  clean_log log;
  ASSERT_EQ(read_clean(clean, log), "");
  ASSERT_GT(log.frames.size(), 20u);
  ASSERT_EQ(log.size, clean.size());
  for (const damage_case& c : cases_for(log)) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(check_damages(log, c.damages), "");
    bytes out = damaged(clean, log, c.damages);

    // The damaged bytes: the clean log's but where the damages lie.
    std::vector<int> expected = expected_bytes(clean, log, c.damages);
    ASSERT_EQ(out.size(), expected.size());
    std::size_t random = 0, random_zeros = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (expected[i] == RANDOM) {
        ++random;
        random_zeros += out[i] == 0;
      } else {
        ASSERT_EQ(out[i], expected[i]) << "at " << i;
      }
    }
    // Random bytes are checked loosely: zeros among them may be at most one in eight plus one, so
    // 300 random bytes allow up to 38 zeros, and a run that wrote only zeros fails.
    EXPECT_LE(random_zeros * 8, random + 8) << "random bytes, not zeros";
    // A second run must write the same bytes, so what the random damages write depends only on the
    // damages given.
    EXPECT_EQ(damaged(clean, log, c.damages), out) << "the same bytes every time";

    // The frames found: every frame whose header is untouched, moved by
    // the bytes put in or taken out before it.
    std::vector<found_frame> expected_found;
    // Every frame not lost is expected in clean order at its clean position plus the shifts of
    // changes before it, with clean_position left as it stood; in "zero and insert" frame 3 drops
    // out and frames from 13 on move 5 bytes later.
    for (std::size_t k = 0; k < log.frames.size(); ++k) {
      if (std::find(c.lost.begin(), c.lost.end(), k) != c.lost.end()) continue;
      std::int64_t shift = 0;
      for (auto [from, by] : c.shifts)
        if (k >= from) shift += by;
      const frame_extent& f = log.frames[k];
      // The sum goes through a signed value because a removal moves frames back, as -60 does in
      // "remove across a header".
      auto moved = static_cast<std::uint64_t>(static_cast<std::int64_t>(f.position) + shift);
      expected_found.push_back({moved, f.size, f.position});
    }
    // found_frames works from the clean log and the damages alone, without the damaged bytes.
    std::vector<found_frame> found = found_frames(log, c.damages);
    ASSERT_EQ(found.size(), expected_found.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
      EXPECT_EQ(found[k].position, expected_found[k].position) << k;
      EXPECT_EQ(found[k].size, expected_found[k].size) << k;
      EXPECT_EQ(found[k].clean_position, expected_found[k].clean_position) << k;
      // Where a frame is found, its clean header lies whole.
      auto extent = std::find_if(log.frames.begin(), log.frames.end(), [&](const frame_extent& f) {
        return f.position == found[k].clean_position;
      });
      ASSERT_NE(extent, log.frames.end());
      auto from = static_cast<std::ptrdiff_t>(extent->position);
      EXPECT_TRUE(std::equal(clean.begin() + from, clean.begin() + from + extent->header_size,
                             out.begin() + static_cast<std::ptrdiff_t>(found[k].position)))
          << k;
    }

    // The log of the frames found is consistent and holds their bytes.
    bytes rebuilt = log_of_frames(log.header, bytes_of(out, found));
    EXPECT_EQ(test::check_either_log_consistency(rebuilt), "");
    clean_log rebuilt_log;
    ASSERT_EQ(read_clean(rebuilt, rebuilt_log), "");
    ASSERT_EQ(rebuilt_log.frames.size(), found.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
      const frame_extent& f = rebuilt_log.frames[k];
      ASSERT_EQ(f.size, found[k].size);
      auto was = out.begin() + static_cast<std::ptrdiff_t>(found[k].position);
      auto now = rebuilt.begin() + static_cast<std::ptrdiff_t>(f.position);
      // Only bytes past each header are compared, since the rebuild may rewrite header fields;
      // size and data must come through as found.
      EXPECT_TRUE(std::equal(was + f.header_size, was + f.size, now + f.header_size))
          << "data of frame " << k;
    }
  }
}

TEST(damage_log, older_format_damages_and_the_frames_found) {
  check_damage_cases(generate({.size = 96 << 10, .seed = 3}));
}

TEST(damage_log, newer_format_damages_and_the_frames_found) {
  // The second newer-format log has channel 9 among its channels and file version 1.
  check_damage_cases(generate({.size = 96 << 10, .seed = 3, .format = NEWER_FORMAT}));
  check_damage_cases(generate({.size = 128 << 10, .seed = 4, .channels = {0, 1, 2, 3, 4, 5, 9},
                               .format = NEWER_FORMAT, .file_version = 1}));
}

// Of an undamaged log, the log of all its frames is the log itself: the
// fields rewritten already hold what they should.
TEST(log_of_frames, of_every_frame_of_a_clean_log_is_the_log) {
  // With no damages found_frames yields every frame, so for each of these logs, of either format
  // and other channels and versions, the rebuild must give back the very same bytes.
  for (const bytes& clean :
       {generate({.size = 64 << 10, .seed = 5, .channels = {0, 1, 2, 3, 4, 5, 8}}),
        generate({.size = 64 << 10, .seed = 5, .format = NEWER_FORMAT}),
        generate({.size = 64 << 10, .seed = 5, .channels = {0, 7, 2, 9},
                  .format = NEWER_FORMAT, .file_version = 1}),
        generate({.size = 64 << 10, .seed = 5, .channels = {0, 7, 2, 9},
                  .format = NEWER_FORMAT})}) {
    clean_log log;
    ASSERT_EQ(read_clean(clean, log), "");
    EXPECT_EQ(log_of_frames(log.header, bytes_of(clean, found_frames(log, {}))), clean);
  }
}

// A channel whose first frame is lost is still dated from the recording's
// Unix time, not from its own time in ms; slots never go into a 128-byte
// header, whose bytes there are data.
TEST(log_of_frames, newer_format_keeps_the_clock_and_the_short_headers_data) {
  bytes clean = generate({.size = 64 << 10, .seed = 6, .format = NEWER_FORMAT});
  clean_log log;
  ASSERT_EQ(read_clean(clean, log), "");
  // The recording's clock as the first frame's header holds it; the file header takes 8 bytes, so
  // that frame's fields start at 8.
  std::uint32_t unix_time = load_u32le(clean.data() + 8 + newer_field::UNIT_CLOCK);
  // Channel 0's first frame and channel 7's go: start zeroes the first,
  // the zero block the second's header.
  std::vector<damage> damages = {{damage_kind::start, 0, 100},
                                 {damage_kind::zero, log.frames[1].position, 128}};
  bytes out = damaged(clean, log, damages);
  std::vector<found_frame> found = found_frames(log, damages);
  ASSERT_EQ(found.front().position, log.frames[2].position);
  bytes rebuilt = log_of_frames(log.header, bytes_of(out, found));
  EXPECT_EQ(test::check_newer_log_consistency(rebuilt), "");
  std::vector<test::newer_frame> frames = test::newer_frames(rebuilt);
  ASSERT_EQ(frames.size(), found.size());
  std::vector<std::uint16_t> seen;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const unsigned char* h = rebuilt.data() + frames[k].position;
    std::uint32_t clock = load_u32le(h + newer_field::UNIT_CLOCK);
    // A channel met for the first time in the rebuilt log carries the recording's clock; a later
    // frame carries its own sounding time in that field.
    bool first = std::find(seen.begin(), seen.end(), frames[k].channel) == seen.end();
    seen.push_back(frames[k].channel);
    EXPECT_EQ(clock, first ? unix_time : load_u32le(h + newer_field::SOUNDING_TIME)) << k;
    // For a short-header frame, bytes from 128 to its end must match the damaged bytes, so the
    // rebuild writes nothing there.
    if (frames[k].header_size == NEWER_SHORT_HEADER_SIZE) {
      const unsigned char* was = out.data() + found[k].position;
      EXPECT_TRUE(std::equal(h + 128, h + frames[k].size, was + 128)) << k;
    }
  }
  ASSERT_EQ(frames[3].channel, 0);  // channel 0's second frame, now its first
  // In the damaged bytes this frame did not carry the recording's clock, so the rebuild is what
  // put it there.
  EXPECT_NE(load_u32le(out.data() + found[3].position + newer_field::UNIT_CLOCK), unix_time);
}

// Each row pairs faulty damages with check_damages's exact message: a length of 0, bytes past the
// end, or damages that share or touch a place; an insert where a zero begins or ends overlaps it,
// as one at the end does a tail.
TEST(check_damages, refuses_damages_past_the_end_or_overlapping) {
  clean_log log;
  ASSERT_EQ(read_clean(generate({.size = 32 << 10, .seed = 7}), log), "");
  const std::string end = std::to_string(log.size);
  using k = damage_kind;
  struct {
    std::vector<damage> damages;
    std::string fault;
  } rows[] = {
      {{{k::zero, 100, 0}}, "zero at 100: no bytes"},
      {{{k::zero, log.size - 10, 11}}, "zero at " + std::to_string(log.size - 10) +
                                           " of 11 bytes: past the log's end at " + end},
      {{{k::remove, log.size, 1}},
       "remove at " + end + " of 1 bytes: past the log's end at " + end},
      {{{k::insert, log.size + 1, 1}},
       "insert at " + std::to_string(log.size + 1) + " of 1 bytes: past the log's end at " + end},
      {{{k::start, 0, log.size + 1}},
       "start at 0 of " + std::to_string(log.size + 1) + " bytes: past the log's end at " + end},
      {{{k::zero, 100, 50}, {k::random, 149, 10}}, "zero at 100 and random at 149 overlap"},
      {{{k::insert, 150, 1}, {k::zero, 100, 50}}, "zero at 100 and insert at 150 overlap"},
      {{{k::insert, 100, 1}, {k::zero, 100, 50}}, "insert at 100 and zero at 100 overlap"},
      {{{k::insert, log.size, 1}, {k::tail, 0, 300}},
       "insert at " + end + " and tail at " + end + " overlap"},
      {{{k::start, 0, 100}, {k::zero, 50, 10}}, "start at 0 and zero at 50 overlap"},
  };
  // The zero ends where the remove begins, and that fits; the first insert stands one byte past
  // the remove's end, and one at log.size is allowed when no tail is there.
  for (const auto& row : rows) EXPECT_EQ(check_damages(log, row.damages), row.fault);
  // Damages that only meet, none of them putting bytes in, fit.
  EXPECT_EQ(check_damages(log, {{k::zero, 100, 50}, {k::remove, 150, 10}, {k::insert, 161, 1},
                                {k::insert, log.size, 3}}),
            "");
}

TEST(read_clean_log, refuses_logs_that_are_not_clean) {
  bytes older = generate({.size = 16 << 10, .seed = 8});
  bytes newer = generate({.size = 16 << 10, .seed = 8, .format = NEWER_FORMAT});
  clean_log log;
  ASSERT_EQ(read_clean(older, log), "");
  std::uint64_t second = log.frames[1].position;
  // Returns a copy of b with value stored little-endian in 2 or 4 bytes at at; frames hold their
  // own position first, so writing 5 at a frame's start contradicts it.
  auto with = [](bytes b, std::size_t at, std::uint32_t value, int width) {
    if (width == 2) store_u16le(b.data() + at, static_cast<std::uint16_t>(value));
    if (width == 4) store_u32le(b.data() + at, value);
    return b;
  };
  bytes stray = older;
  stray.push_back(7);
  bytes cut = newer;
  cut.pop_back();
  struct {
    bytes log;
    std::string fault;
  } rows[] = {
      {bytes(older.begin(), older.begin() + 7), "shorter than the file header"},
      {with(older, 0, 1, 2), "of format 1, not 2 or 3"},
      {stray, "the frame at " + std::to_string(older.size()) + " is cut off"},
      {cut, "the frame at " + std::to_string(test::newer_frames(newer).back().position) +
                " is cut off"},
      {with(older, second, 5, 4),
       "the frame at " + std::to_string(second) + " holds 5 as its position"},
      {with(newer, 8 + newer_field::FRAME_SIZE, 167, 2),
       "the frame at 8 is of 167 bytes, less than its header"},
  };
  for (const auto& row : rows) EXPECT_EQ(read_clean(row.log, log), row.fault);
  // Eight bytes, a file header and no frame, make a clean log with no frames and a size of 8.
  EXPECT_EQ(read_clean(bytes(older.begin(), older.begin() + 8), log), "");
  EXPECT_EQ(log.frames.size(), 0u);
  EXPECT_EQ(log.size, 8u);
}

// The command: the damaged file, the count and with -l the list; what it
// refuses, in a line.
TEST(damage_log, command_writes_the_damaged_log_and_prints_the_frames_found) {
  test::temp_dir dir;
  bytes clean = generate({.size = 64 << 10, .seed = 9, .format = NEWER_FORMAT});
  test::write_file(dir.path / "clean.sl3", clean);
  clean_log log;
  ASSERT_EQ(read_clean(clean, log), "");
  // These match the command's arguments below: "f4+2" is 2 bytes into frame 4, a zero given no
  // length takes 100 bytes, and the insert takes 5 bytes with 8 in the place the usage text calls
  // SEED.
  std::vector<damage> damages = {{damage_kind::zero, log.frames[4].position + 2, 100},
                                 {damage_kind::insert, log.frames[14].position + 700, 5, 8}};

  test::process_result r = test::run_program(
      DAMAGE_LOG_BINARY,
      {"-l", "clean.sl3", "out.sl3", "zero", "f4+2", "insert", "f14+700", "5", "8"}, dir.path);
  // With -l the command prints the count of frames found, then a position and size line per frame;
  // one fewer than the clean log's count means one frame is lost.
  std::string expected = std::to_string(log.frames.size() - 1) + "\n";
  for (const found_frame& f : found_frames(log, damages))
    expected += std::to_string(f.position) + " " + std::to_string(f.size) + "\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::read_file(dir.path / "out.sl3"), damaged(clean, log, damages));

  // A bare tail: without -l only the count is printed, no frame is lost, and the file grows by 200
  // bytes, a tail's length when none is given.
  r = test::run_program(DAMAGE_LOG_BINARY, {"clean.sl3", "out.sl3", "tail"}, dir.path);
  EXPECT_EQ(r.out, std::to_string(log.frames.size()) + "\n");
  EXPECT_EQ(test::read_file(dir.path / "out.sl3").size(), clean.size() + 200);

  const std::string usage =
      "Usage: damage_log [-l] IN OUT DAMAGE [DAMAGE ...]\n"
      "DAMAGE: zero AT [LENGTH] | random AT [LENGTH [SEED]] | insert AT [LENGTH [SEED]]\n"
      "      | remove AT [LENGTH] | start [LENGTH] | tail [LENGTH [SEED]]\n"
      "AT: a byte position, or fN+OFFSET for OFFSET bytes into frame N (from 0)\n";
  test::write_file(dir.path / "stray.sl3", bytes(clean.begin(), clean.end() - 1));
  struct {
    std::vector<std::string> args;
    std::string out;
  } refused[] = {
      {{"clean.sl3", "out.sl3"}, usage},
      {{"clean.sl3", "out.sl3", "zero"}, usage},
      {{"clean.sl3", "out.sl3", "smash", "10"}, usage},
      {{"clean.sl3", "out.sl3", "zero", "10", "20", "30"}, usage},
      {{"clean.sl3", "out.sl3", "zero", "f"}, usage},
      {{"clean.sl3", "out.sl3", "zero", "-5"}, usage},
      {{"clean.sl3", "clean.sl3", "start"}, "clean.sl3 and clean.sl3 are the same file\n"},
      {{"none.sl3", "out.sl3", "start"}, "Can't open file none.sl3\n"},
      {{"stray.sl3", "out.sl3", "start"},
       "stray.sl3 is not a clean log: the frame at " +
           std::to_string(log.frames.back().position) + " is cut off\n"},
      {{"clean.sl3", "out.sl3", "zero", "f999"}, "clean.sl3 has no byte 0 in frame 999\n"},
      {{"clean.sl3", "out.sl3", "zero", "f1+5000"}, "clean.sl3 has no byte 5000 in frame 1\n"},
      {{"clean.sl3", "out.sl3", "zero", "100", "insert", "150"},
       "Damages that do not fit: zero at 100 and insert at 150 overlap\n"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.args.back());
    r = test::run_program(DAMAGE_LOG_BINARY, row.args, dir.path);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.status, 1);
  }
}

}  // namespace
}  // namespace logtrim
