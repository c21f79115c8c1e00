#include "sonarlog/frame_walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sonarlog/byte_order.h"
#include "support/log_builder.h"
#include "support/streams.h"

namespace logtrim {
namespace {

using test::bytes;
using test::build_log;
using test::make_frame;

// "index@position" for each frame handed out, then how the walk ended. Each
// frame's bytes and decoded header are checked against the log itself.
std::string walk_log(std::FILE* in, const bytes& log, std::uint64_t start = FILE_HEADER_SIZE) {
  std::string walked;
  frame_walk w;
  start_walk(w, in, start);
  walk_step step;
  while ((step = next_frame(w)) == walk_step::frame || step == walk_step::damage) {
    if (step == walk_step::damage) {
      walked += "skip " + std::to_string(w.damage_bytes) + "@" + std::to_string(w.damage_position) + " ";
      continue;
    }
    std::size_t at = static_cast<std::size_t>(w.position - start + FILE_HEADER_SIZE);
    walked += std::to_string(w.header.frame_index) + "@" + std::to_string(w.position) + " ";
    EXPECT_EQ(w.size, FRAME_HEADER_SIZE + w.header.packet_size);
    EXPECT_TRUE(at + w.size <= log.size() && std::memcmp(w.bytes, log.data() + at, w.size) == 0)
        << "bytes of the frame at " << at;
    frame_header whole = decode_frame_header(log.data() + at);
    EXPECT_EQ(w.header.block_size, whole.block_size);
    EXPECT_EQ(w.header.channel, whole.channel);
    EXPECT_EQ(w.header.packet_size, whole.packet_size);
    EXPECT_EQ(w.header.frame_index, whole.frame_index);
  }
  switch (step) {
    case walk_step::end: return walked + "end";
    case walk_step::short_tail: return walked + "short tail";
    case walk_step::cut_off:
      return walked + "cut off " + std::to_string(w.header.frame_index) + "@" +
             std::to_string(w.position);
    case walk_step::read_error: return walked + "read error";
    case walk_step::frame:
    case walk_step::damage: break;
  }
  return walked + "?";
}

std::string walk_log(const bytes& log) {
  test::stream in = test::read_stream(log);
  std::fseek(in.get(), static_cast<long>(FILE_HEADER_SIZE), SEEK_SET);
  return walk_log(in.get(), log);
}

bytes first_bytes(const bytes& b, std::size_t n) {
  return bytes(b.begin(), b.begin() + static_cast<long>(n));
}

// Frames of 0, 10000, 10001 and 65535 data bytes, one whose block_size is
// not 144 + packet_size (never used to step), then a small one.
std::vector<frame_header> sizes_frames() {
  frame_header odd_block = make_frame(2, 2, 40);
  odd_block.block_size = 7;
  return {make_frame(0, 1, 0), make_frame(1, 2, 10000), make_frame(5, 3, 10001),
          make_frame(1, 4, 65535), odd_block, make_frame(0, 6, 1)};
}

TEST(frame_walk, ends_and_tails) {
  const bytes log = build_log(sizes_frames());
  const std::string all = "1@8 2@152 3@10296 4@20441 2@86120 6@86304 ";
  const frame_header last_header = make_frame(0, 7, 300);
  const bytes with_last = [&] {
    bytes b = log;
    test::append_frame(b, last_header);
    return b;
  }();
  const std::size_t last_at = log.size();
  struct {
    const char* name;
    bytes log;
    std::string walked;
  } cases[] = {
      {"whole frames", log, all + "end"},
      {"tail of 1 byte", first_bytes(with_last, last_at + 1), all + "short tail"},
      {"tail of 143 bytes", first_bytes(with_last, last_at + 143), all + "short tail"},
      {"data cut off at its first byte", first_bytes(with_last, last_at + 144),
       all + "cut off 7@" + std::to_string(last_at)},
      {"data cut off at its last byte", first_bytes(with_last, with_last.size() - 1),
       all + "cut off 7@" + std::to_string(last_at)},
      {"file header alone", test::BUILT_FILE_HEADER, "end"},
      {"nothing after a short file header", first_bytes(log, 5), "end"},
  };
  for (const auto& c : cases) EXPECT_EQ(walk_log(c.log), c.walked) << c.name;
}

// A log whose frame under test starts `before_end` bytes before the end of
// the first block, after fillers of up to 10000 data bytes.
bytes log_across_block_end(std::size_t before_end, const frame_header& under_test) {
  std::vector<frame_header> frames;
  std::size_t gap = WALK_BLOCK_SIZE - before_end - FILE_HEADER_SIZE;
  constexpr std::size_t FILLER = FRAME_HEADER_SIZE + MAX_PACKET_SIZE;
  for (; gap > 2 * FILLER; gap -= FILLER) frames.push_back(make_frame(2, 1, MAX_PACKET_SIZE));
  for (std::size_t part : {gap / 2, gap - gap / 2})
    frames.push_back(make_frame(2, 1, static_cast<std::uint16_t>(part - FRAME_HEADER_SIZE)));
  frames.push_back(under_test);
  frames.push_back(make_frame(0, 8, 16));
  return build_log(frames);
}

TEST(frame_walk, frames_across_the_end_of_a_block_are_handed_out_whole) {
  // Bytes of the frame under test before the block's end: part of its
  // header, all of it, part of its data, all but its last byte, all of it.
  for (std::uint16_t packet_size : {100, 65535}) {
    std::size_t frame_size = FRAME_HEADER_SIZE + packet_size;
    for (std::size_t before_end : {std::size_t{1}, std::size_t{72}, std::size_t{143},
                                   std::size_t{144}, std::size_t{145}, frame_size - 1,
                                   frame_size}) {
      SCOPED_TRACE(testing::Message() << packet_size << " data bytes, " << before_end
                                      << " before the end of the block");
      bytes log = log_across_block_end(before_end, make_frame(0, 7, packet_size));
      std::string walked = walk_log(log);
      std::string under_test = "7@" + std::to_string(WALK_BLOCK_SIZE - before_end) + " ";
      std::string after = "8@" + std::to_string(WALK_BLOCK_SIZE - before_end + frame_size) + " end";
      EXPECT_EQ(walked.substr(walked.size() - under_test.size() - after.size()), under_test + after);
    }
  }
}

TEST(frame_walk, positions_are_64_bit) {
  bytes log = build_log({make_frame(0, 1, 100), make_frame(0, 2, 100)});
  test::stream in = test::read_stream(log);
  std::fseek(in.get(), static_cast<long>(FILE_HEADER_SIZE), SEEK_SET);
  const std::uint64_t past_4_gib = (std::uint64_t{1} << 32) - 100;
  EXPECT_EQ(walk_log(in.get(), log, past_4_gib), "1@4294967196 2@4294967440 end");
}

TEST(frame_walk, read_error_after_the_frames_read_whole) {
  bytes log = log_across_block_end(500, make_frame(0, 7, 2000));
  std::vector<frame_header> frames = test::decode_frames(log);
  struct {
    const char* name;
    std::size_t good_bytes;
  } cases[] = {
      {"in the file header", 3},
      {"in the first frame", FILE_HEADER_SIZE + 100},
      {"in the first block", WALK_BLOCK_SIZE / 2},
      {"in a later block", WALK_BLOCK_SIZE + 1000},
  };
  for (const auto& c : cases) {
    // The frames that end within the good bytes, then the error.
    std::string expected;
    std::size_t at = FILE_HEADER_SIZE;
    for (const frame_header& h : frames) {
      if (at + FRAME_HEADER_SIZE + h.packet_size > c.good_bytes) break;
      expected += std::to_string(h.frame_index) + "@" + std::to_string(at) + " ";
      at += FRAME_HEADER_SIZE + h.packet_size;
    }
    test::stream in = test::failing_read_stream(log, c.good_bytes);
    char file_header[FILE_HEADER_SIZE];
    if (std::fread(file_header, 1, sizeof file_header, in.get()) != sizeof file_header) {
      EXPECT_TRUE(std::ferror(in.get())) << c.name;
    }
    EXPECT_EQ(walk_log(in.get(), log), expected + "read error") << c.name;
  }
}

TEST(frame_walk, reads_only_when_the_next_frame_is_not_whole) {
  bytes log = build_log({make_frame(0, 1, 10), make_frame(0, 2, 10)});
  test::stream in = test::read_stream(log);
  std::fseek(in.get(), static_cast<long>(FILE_HEADER_SIZE), SEEK_SET);
  frame_walk w;
  start_walk(w, in.get(), FILE_HEADER_SIZE);
  EXPECT_TRUE(walk_reads_next(w));
  ASSERT_EQ(next_frame(w), walk_step::frame);
  // The whole log came with the first read, and its end is known.
  EXPECT_FALSE(walk_reads_next(w));
  const unsigned char* first = w.bytes;
  ASSERT_EQ(next_frame(w), walk_step::frame);
  EXPECT_EQ(w.bytes, first + FRAME_HEADER_SIZE + 10);
  EXPECT_EQ(next_frame(w), walk_step::end);
  EXPECT_FALSE(walk_reads_next(w));
}

// Eight frames of 244 bytes, at 8, 252, 496, 740, 984, 1228, 1472 and
// 1716, each giving its own position; the log ends at 1960.
bytes located_log() {
  std::vector<frame_header> frames;
  for (std::uint32_t i = 0; i < 8; ++i) frames.push_back(make_frame(i % 3, i, 100));
  bytes log = build_log(frames);
  test::locate_frames(log);
  return log;
}

bytes zeroed(bytes log, std::size_t from, std::size_t count) {
  std::fill(log.begin() + static_cast<long>(from), log.begin() + static_cast<long>(from + count), 0);
  return log;
}

bytes inserted(bytes log, std::size_t at, std::size_t count, unsigned char value = 0xA5) {
  log.insert(log.begin() + static_cast<long>(at), count, value);
  return log;
}

bytes removed(bytes log, std::size_t from, std::size_t count) {
  log.erase(log.begin() + static_cast<long>(from), log.begin() + static_cast<long>(from + count));
  return log;
}

// The log with every frame's position field moved on by `by`, as in frames
// cut out of a longer log.
bytes shifted(bytes log, std::uint32_t by) {
  for (std::size_t at = FILE_HEADER_SIZE; at + FRAME_HEADER_SIZE <= log.size();
       at += FRAME_HEADER_SIZE + load_u16le(log.data() + at + frame_field::PACKET_SIZE))
    store_u32le(log.data() + at, load_u32le(log.data() + at) + by);
  return log;
}

// Bytes that are no frame, the same on every run.
bytes noise(std::size_t count) {
  bytes b(count);
  std::uint32_t x = 12345;
  for (unsigned char& c : b) c = static_cast<unsigned char>((x = x * 1103515245 + 12345) >> 24);
  return b;
}

// In a log that gives its frames' positions, a header that does not follow
// the frame before it is damage: the walk skips to the next chain of two
// headers, or to a last frame that gives its own position and ends with
// the file, and says what it skipped.
TEST(frame_walk, skips_damage_to_the_next_chain) {
  const bytes log = located_log();
  const std::string all = "0@8 1@252 2@496 3@740 4@984 5@1228 6@1472 7@1716 ";
  bytes with_noise = log;
  bytes tail = noise(300);
  with_noise.insert(with_noise.end(), tail.begin(), tail.end());
  bytes frame_7_over_noise = zeroed(log, 1472, 244);
  std::copy(tail.begin(), tail.begin() + 244, frame_7_over_noise.begin() + 1472);
  struct {
    const char* name;
    bytes log;
    std::string walked;
  } cases[] = {
      {"no damage", log, all + "end"},
      {"frames cut out of a longer log", shifted(log, 1000000), all + "end"},
      {"the same with its first header zeroed", zeroed(shifted(log, 1000000), 8, 144),
       "skip 244@8 1@252 2@496 3@740 4@984 5@1228 6@1472 7@1716 end"},
      // Frames 2 and 3 are lost; 1 keeps the zeros in its data.
      {"zeros over two headers", zeroed(log, 450, 300),
       "0@8 1@252 skip 488@496 4@984 5@1228 6@1472 7@1716 end"},
      // Every later frame stands 3 bytes after the place it gives.
      {"bytes inserted in a frame's data", inserted(log, 600, 3),
       "0@8 1@252 2@496 skip 3@740 3@743 4@987 5@1231 6@1475 7@1719 end"},
      {"bytes removed across a header", removed(log, 700, 50),
       "0@8 1@252 2@496 skip 194@740 4@934 5@1178 6@1422 7@1666 end"},
      {"the start zeroed", zeroed(log, 0, 100),
       "skip 244@8 1@252 2@496 3@740 4@984 5@1228 6@1472 7@1716 end"},
      {"noise over the last but one frame", frame_7_over_noise,
       "0@8 1@252 2@496 3@740 4@984 5@1228 skip 244@1472 7@1716 end"},
      // A shifted last frame gives a place it does not stand at.
      {"the last frame shifted", inserted(log, 1650, 3),
       "0@8 1@252 2@496 3@740 4@984 5@1228 6@1472 skip 247@1716 end"},
      {"noise after the last frame", with_noise, all + "skip 300@1960 end"},
      {"a short tail after the last frame", bytes(with_noise.begin(), with_noise.begin() + 2103),
       all + "short tail"},
      {"the last frame cut off", bytes(log.begin(), log.end() - 1),
       "0@8 1@252 2@496 3@740 4@984 5@1228 6@1472 cut off 7@1716"},
      {"two damages", zeroed(zeroed(log, 300, 200), 1460, 300),
       "0@8 1@252 skip 244@496 3@740 4@984 5@1228 skip 488@1472 end"},
      // A header whose frame_offset follows is a frame, whatever the rest
      // of it holds: here its packet_size is zeroed.
      {"zeros after a header's frame_offset", zeroed(log, 1500, 250),
       "0@8 1@252 2@496 3@740 4@984 5@1228 0@1472 skip 344@1616 end"},
  };
  for (const auto& c : cases) EXPECT_EQ(walk_log(c.log), c.walked) << c.name;
}

// Logs whose offsets mean nothing, as hand-built ones, are walked by
// packet_size alone, whatever their bytes.
TEST(frame_walk, logs_whose_offsets_mean_nothing_are_walked_as_they_lie) {
  bytes log = build_log({make_frame(0, 1, 100), make_frame(0, 2, 100), make_frame(0, 3, 100)});
  EXPECT_EQ(walk_log(zeroed(log, 490, 100)), "1@8 2@252 0@496 short tail");
  // The first header gives its own position, the second does not.
  bytes first_only = log;
  store_u32le(first_only.data() + 8, 8);
  EXPECT_EQ(walk_log(first_only), "1@8 skip 488@252 end");
}

// Damage found across the blocks the walk reads: the skipped bytes and
// the frames after them are the same wherever the blocks end.
TEST(frame_walk, damage_across_blocks) {
  std::vector<frame_header> frames;
  for (std::uint32_t i = 0; i < 3000; ++i) frames.push_back(make_frame(2, i, 1400));
  bytes log = build_log(frames);
  test::locate_frames(log);
  const std::size_t frame_size = FRAME_HEADER_SIZE + 1400;
  for (std::size_t damage_at : {WALK_BLOCK_SIZE - 100, WALK_BLOCK_SIZE - 1500, 3 * WALK_BLOCK_SIZE}) {
    SCOPED_TRACE(damage_at);
    std::string walked = walk_log(zeroed(log, damage_at, 4096));
    // The first header the zeros touch, and the first after them.
    std::size_t first_lost = (damage_at - FILE_HEADER_SIZE - FRAME_HEADER_SIZE) / frame_size + 1;
    std::size_t first_found = (damage_at + 4096 - FILE_HEADER_SIZE + frame_size - 1) / frame_size;
    std::size_t lost_at = FILE_HEADER_SIZE + first_lost * frame_size;
    std::size_t found_at = FILE_HEADER_SIZE + first_found * frame_size;
    std::string skip = std::to_string(first_lost - 1) + "@" + std::to_string(lost_at - frame_size) +
                       " skip " + std::to_string(found_at - lost_at) + "@" + std::to_string(lost_at) +
                       " " + std::to_string(first_found) + "@" + std::to_string(found_at) + " ";
    EXPECT_NE(walked.find(skip), std::string::npos) << skip;
    EXPECT_EQ(walked.find("skip"), walked.rfind("skip"));
    const std::string last = "2999@" + std::to_string(log.size() - frame_size) + " end";
    EXPECT_EQ(walked.substr(walked.size() - last.size()), last);
  }
}

}  // namespace
}  // namespace logtrim
