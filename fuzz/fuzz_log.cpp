// Fuzz target: the input bytes are a log, of the older format or, where its
// file header says so, of the newer (format number 3). Bit 4 of the first
// byte makes it a newer-format log whatever it holds: the file header then
// starts 3, and file version 2 (short headers for channels above 5) or,
// with bit 5 as well, 1. Both passes run over it from a real file, as the
// tool runs them, under several option sets, and so does the depth
// profile; what they print, write and keep is checked against one walk of
// the log: the summary, the copy and the profile must all see its frames,
// and where the log does not give its frames' positions, those are the
// frames that the frame sizes alone step to. The copy must be a consistent
// log of the log's format.
#include <stdio.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ops/cutter.h"
#include "ops/profile.h"
#include "ops/summary.h"
#include "sonarlog/byte_order.h"
#include "sonarlog/channels.h"
#include "sonarlog/frame_header.h"
#include "sonarlog/frame_walk.h"
#include "sonarlog/run_options.h"
#include "support/log_check.h"
#include "support/newer_log_check.h"

namespace logtrim::fuzz {
namespace {

// The log's bytes live in one temporary file, rewritten for each input;
// each input reads it through a fresh stream, since a stream may keep
// serving the previous input's bytes from its buffer after a seek.
int log_fd = -1;
std::FILE* log_file = nullptr;

// The option sets every input is run with. One more set is read from the
// log's own file header, which the passes never interpret, so that the
// fuzzer can steer the range and letters without changing the frames.
const run_options_record FIXED_OPTIONS[] = {
    {},
    {.cut_start = 0, .cut_end = UINT32_MAX},
    {.delete_sidescan = true, .cut_start = 1, .cut_end = 5},
    {.delete_traditional = true, .delete_downscan = true, .delete_sidescan = true,
     .cut_start = 0, .cut_end = UINT32_MAX},
    {.cut_by_time = true, .time_from = 0, .time_to = UINT32_MAX, .time_to_end = true},
    {.delete_sidescan = true, .cut_by_time = true, .time_from = 100, .time_to = 5000},
    // From the start of time to a bound: in the newer format, frames before
    // the first frame's time lie in it.
    {.cut_by_time = true, .time_from = 0, .time_to = 2000},
};

// Bit 3 of the first byte makes the range a span of time. Read from the
// input, before bits 4 and 5 make its file header a newer format's.
run_options_record options_from_file_header(const std::uint8_t* data) {
  run_options_record o;
  o.delete_traditional = data[0] & 1;
  o.delete_downscan = data[0] & 2;
  o.delete_sidescan = data[0] & 4;
  o.cut_by_time = data[0] & 8;
  o.cut_start = o.time_from = load_u16le(data + 2);
  o.cut_end = o.time_to = load_u32le(data + 4);
  return o;
}

// The log's layout, read here apart from the library: a log whose file
// header starts with 3 is of the newer format, every other of the older.
// A file shorter than its header has no frames either way; what bytes it
// has of the header tell the format, as the tool reads them.
struct layout {
  bool newer = false;
  std::uint16_t file_version = 0;
};
layout log_layout;

// The log's bytes: the input, its file header made a newer format's where
// the input asks.
test::bytes log_bytes;

void make_log(const std::uint8_t* data, std::size_t size) {
  log_bytes.assign(data, data + size);
  if (size >= FILE_HEADER_SIZE && (data[0] & 0x10)) {
    store_u16le(log_bytes.data(), NEWER_FORMAT);
    store_u16le(log_bytes.data() + 2, (data[0] & 0x20) ? 1 : SHORT_HEADER_VERSION);
  }
  log_layout = {};
  if (size >= 2 && load_u16le(log_bytes.data()) == NEWER_FORMAT)
    log_layout = {.newer = true,
                  .file_version = static_cast<std::uint16_t>(size >= 4 ? load_u16le(log_bytes.data() + 2) : 0)};
}

// A frame header's fields in the log's layout. A newer-format header is 168
// bytes, or 128 for channels above 5 in file version 2, and gives its
// frame's size; an older one is 144 bytes and gives its data's.
struct frame_view {
  std::uint16_t channel;
  std::uint32_t index;
  std::uint32_t time;
  std::size_t header_size;
  std::size_t size;  // header and data, as the header gives it
};

// The fewest bytes that tell a header's size.
std::size_t header_minimum() {
  return log_layout.newer ? NEWER_HEADER_MINIMUM : FRAME_HEADER_SIZE;
}

// The size of the header at `at`, of which header_minimum bytes are there.
std::size_t header_size_at(const std::uint8_t* at) {
  if (!log_layout.newer) return FRAME_HEADER_SIZE;
  bool short_header = log_layout.file_version == 2 && load_u16le(at + newer_field::CHANNEL) > 5;
  return short_header ? 128 : 168;
}

// The fields of the whole header at `at`.
frame_view view(const std::uint8_t* at) {
  if (!log_layout.newer) {
    namespace fh = frame_field;
    return {load_u16le(at + fh::CHANNEL), load_u32le(at + fh::FRAME_INDEX),
            load_u32le(at + fh::SOUNDING_TIME), FRAME_HEADER_SIZE,
            FRAME_HEADER_SIZE + load_u16le(at + fh::PACKET_SIZE)};
  }
  namespace n = newer_field;
  return {load_u16le(at + n::CHANNEL), load_u32le(at + n::FRAME_INDEX),
          load_u32le(at + n::SOUNDING_TIME), header_size_at(at), load_u16le(at + n::FRAME_SIZE)};
}

// Whether the letters drop the channel: in the newer format channels 7
// and 8 go with P and 9 with S.
bool is_dropped(std::uint16_t channel) {
  if (log_layout.newer && (channel == 7 || channel == 8)) return run_options.delete_traditional;
  if (log_layout.newer && channel == 9) return run_options.delete_sidescan;
  return is_channel_deleted(channel);
}

// What one walk of the log finds: each frame with a whole header, where it
// stands and how large it is (the last may be cut off by the end), and the
// damages it skipped.
struct found_frame {
  std::uint64_t position;
  std::uint64_t size;
  bool whole;
};
struct found_damage {
  std::uint64_t position;
  std::uint64_t bytes;
};
struct walk_found {
  std::vector<found_frame> frames;
  std::vector<found_damage> damages;
  bool locates = false;
};

walk_found walk_found_frames(const std::uint8_t* data, std::size_t size) {
  walk_found found;
  FUZZ_CHECK(fseeko(log_file, static_cast<off_t>(std::min(size, FILE_HEADER_SIZE)), SEEK_SET) == 0);
  std::clearerr(log_file);
  frame_walk w;
  start_walk(w, log_file, std::min(size, FILE_HEADER_SIZE),
             {.newer = log_layout.newer, .file_version = log_layout.file_version});
  walk_step step;
  while ((step = next_frame(w)) == walk_step::frame || step == walk_step::damage ||
         step == walk_step::cut_off) {
    if (step == walk_step::damage) {
      found.damages.push_back({w.damage_position, w.damage_bytes});
      FUZZ_CHECK(w.damage_bytes > 0 && w.damage_position + w.damage_bytes <= size);
      continue;
    }
    found.frames.push_back({w.position, w.size, step == walk_step::frame});
    if (step == walk_step::cut_off) break;
  }
  FUZZ_CHECK(step != walk_step::read_error);
  found.locates = w.locates;
  // A log that does not give its frames' positions is stepped through by
  // the frame sizes alone, from the file header on. A newer-format header
  // that gives a frame smaller than itself cannot be stepped over: the rest
  // of the file is one damage.
  if (!found.locates) {
    std::uint64_t pos = std::min(size, FILE_HEADER_SIZE);
    std::size_t k = 0;
    std::vector<found_damage> damages;
    while (size - pos >= header_minimum() && size - pos >= header_size_at(data + pos)) {
      frame_view v = view(data + pos);
      if (v.size < v.header_size) {
        damages.push_back({pos, size - pos});
        break;
      }
      bool whole = v.size <= size - pos;
      FUZZ_CHECK(k < found.frames.size() && found.frames[k].position == pos &&
                 found.frames[k].size == v.size && found.frames[k].whole == whole);
      ++k;
      if (!whole) break;
      pos += v.size;
    }
    FUZZ_CHECK(k == found.frames.size());
    FUZZ_CHECK(found.damages.size() == damages.size());
    FUZZ_CHECK(damages.empty() || (found.damages[0].position == damages[0].position &&
                                   found.damages[0].bytes == damages[0].bytes));
  }
  return found;
}

// The time origin of a time cut: the time of the first frame found; in
// the newer format the smallest, read as signed, of all frames found.
std::uint32_t time_origin(const std::uint8_t* data, const walk_found& found) {
  if (found.frames.empty()) return 0;
  std::uint32_t origin = view(data + found.frames.front().position).time;
  if (!log_layout.newer) return origin;
  for (const found_frame& f : found.frames) {
    std::uint32_t time = view(data + f.position).time;
    if (static_cast<std::int32_t>(time) < static_cast<std::int32_t>(origin)) origin = time;
  }
  return origin;
}

// The newer format's clock: the first value at offset 40 of a whole frame,
// in file order, that differs from its time at 124.
struct log_clock {
  bool known = false;
  std::uint32_t value = 0;
};

log_clock clock_of(const std::uint8_t* data, const walk_found& found) {
  for (const found_frame& f : found.frames) {
    if (!f.whole) break;
    std::uint32_t clock = load_u32le(data + f.position + newer_field::UNIT_CLOCK);
    if (clock != view(data + f.position).time) return {true, clock};
  }
  return {};
}

bool is_kept(const frame_view& v, std::uint32_t origin) {
  if (is_dropped(v.channel)) return false;
  std::uint32_t at = run_options.cut_by_time ? v.time - origin : v.index;
  std::uint32_t from = run_options.cut_by_time ? run_options.time_from : run_options.cut_start;
  std::uint32_t to = run_options.cut_by_time ? run_options.time_to : run_options.cut_end;
  return at >= from && at <= to;
}

// What the summary must print, as counts: a "size error!" after an empty
// line for every older-format frame found over the buffer, a line for each
// damage, and a three-line report for every channel 0 to 5 that has a
// frame.
void check_summary(const std::uint8_t* data, const walk_found& found, const std::string& printed) {
  std::size_t oversized = 0;
  bool seen[CHANNEL_COUNT] = {};
  for (const found_frame& f : found.frames) {
    frame_view v = view(data + f.position);
    if (!log_layout.newer && v.size - v.header_size > MAX_PACKET_SIZE) ++oversized;
    if (v.channel < CHANNEL_COUNT) seen[v.channel] = true;
  }
  std::size_t channels = 0;
  for (bool s : seen) channels += s;

  std::size_t lines = 0, reports = 0, size_errors = 0, skipped = 0;
  std::size_t start = 0;
  while (start < printed.size()) {
    std::size_t end = printed.find('\n', start);
    FUZZ_CHECK(end != std::string::npos);  // every line is ended
    std::string line = printed.substr(start, end - start);
    ++lines;
    if (line.rfind("=== ", 0) == 0) ++reports;
    if (line == "size error!") ++size_errors;
    if (line.rfind("Skipped ", 0) == 0) ++skipped;
    start = end + 1;
  }
  FUZZ_CHECK(size_errors == oversized);
  FUZZ_CHECK(reports == channels);
  FUZZ_CHECK(skipped == found.damages.size());
  FUZZ_CHECK(lines == 2 * oversized + found.damages.size() + 3 * channels);
}

// In an older-format copy, the fields after the position and order
// fields are copied as read.
void check_older_frame(const std::uint8_t* in_frame, const unsigned char* out_frame,
                       std::size_t size) {
  namespace fh = frame_field;
  FUZZ_CHECK(std::memcmp(out_frame + fh::BLOCK_SIZE, in_frame + fh::BLOCK_SIZE, 2) == 0);
  FUZZ_CHECK(std::memcmp(out_frame + fh::CHANNEL, in_frame + fh::CHANNEL, 4) == 0);
  FUZZ_CHECK(std::memcmp(out_frame + fh::RECORDED_40, in_frame + fh::RECORDED_40,
                         size - fh::RECORDED_40) == 0);
}

// In a newer-format copy, every byte but the position (0), the previous
// size (10), the index (16, checked by the caller), the slots of a header
// that has them (128..151 and 164, checked by the consistency check) and
// the clock of a channel's first kept frame (40) is copied as read.
void check_newer_frame(const std::uint8_t* in_frame, const unsigned char* out_frame,
                       const frame_view& v, bool dated, std::uint32_t clock) {
  namespace n = newer_field;
  bool slotted = newer_header_has_slots(v.header_size, v.channel);
  for (std::size_t i = 0; i < v.size; ++i) {
    bool rewritten = i < 4 || i == 10 || i == 11 || (i >= 16 && i < 20) ||
                     (dated && i >= 40 && i < 44) ||
                     (slotted && ((i >= 128 && i < 152) || (i >= 164 && i < 168)));
    FUZZ_CHECK(rewritten || out_frame[i] == in_frame[i]);
  }
  if (dated) FUZZ_CHECK(load_u32le(out_frame + n::UNIT_CLOCK) == clock);
}

// The copy must be the file header, then each kept whole frame found, with
// only its position and order fields rewritten (and in the newer format
// each channel's first kept frame dated by the log's clock), and nothing
// else; and consistent in itself.
void check_copy(const std::uint8_t* data, std::size_t size, const walk_found& found,
                const test::bytes& copy) {
  std::uint64_t expected_size = FILE_HEADER_SIZE;
  FUZZ_CHECK(copy.size() >= FILE_HEADER_SIZE);
  for (std::size_t i = 0; i < FILE_HEADER_SIZE; ++i)
    FUZZ_CHECK(copy[i] == (i < size ? data[i] : 0));

  std::uint32_t origin = time_origin(data, found);
  log_clock clock = clock_of(data, found);
  // A time cut counts each channel number's frames from its first kept one.
  std::map<std::uint16_t, std::uint32_t> first_kept;
  for (const found_frame& f : found.frames) {
    if (!f.whole) break;  // cut short: left out
    const std::uint8_t* in_frame = data + f.position;
    frame_view v = view(in_frame);
    if (!is_kept(v, origin)) continue;

    FUZZ_CHECK(copy.size() >= expected_size + f.size);
    const unsigned char* out_frame = copy.data() + expected_size;
    auto [first, added] = first_kept.try_emplace(v.channel, v.index);
    std::uint32_t index_origin = run_options.cut_by_time ? first->second : run_options.cut_start;
    std::size_t index_at = log_layout.newer ? newer_field::FRAME_INDEX : frame_field::FRAME_INDEX;
    FUZZ_CHECK(load_u32le(out_frame + index_at) == v.index - index_origin);
    if (log_layout.newer)
      check_newer_frame(in_frame, out_frame, v, added && clock.known, clock.value);
    else
      check_older_frame(in_frame, out_frame, f.size);
    expected_size += f.size;
  }
  FUZZ_CHECK(copy.size() == expected_size);
  if (log_layout.newer)
    FUZZ_CHECK(test::check_newer_copy_consistency(copy).empty());
  else
    FUZZ_CHECK(test::check_log_consistency(copy).empty());
}

// Runs the two passes over the log file as the front end does: the summary
// after the file header, then the copy from the start.
void run_passes(const std::uint8_t* data, std::size_t size, const walk_found& found) {
  clear_captured_stdout();
  FUZZ_CHECK(fseeko(log_file, 0, SEEK_SET) == 0);
  std::clearerr(log_file);
  file_header fh{};
  (void)std::fread(fh.bytes, 1, sizeof fh.bytes, log_file);
  log_facts facts{.format = format_of(fh)};
  FUZZ_CHECK(facts.format.newer == log_layout.newer);
  FUZZ_CHECK(scan_log(log_file, &facts) == 1);
  check_summary(data, found, captured_stdout());

  clear_captured_stdout();
  FUZZ_CHECK(fseeko(log_file, 0, SEEK_SET) == 0);
  std::clearerr(log_file);
  char* copy_data = nullptr;
  std::size_t copy_size = 0;
  std::FILE* out = open_memstream(&copy_data, &copy_size);
  FUZZ_CHECK(out != nullptr);
  FUZZ_CHECK(cut_log(log_file, out) == 1);
  FUZZ_CHECK(captured_stdout().empty());
  test::bytes copy(copy_data, copy_data + copy_size);
  std::free(copy_data);
  check_copy(data, size, found, copy);
}

// The depth profile, with a bucket limit small enough that buckets merge:
// every frame found of channels 0 to 5 is in exactly one bucket of its
// channel, every bucket but the last is of the full width, and no range is
// inverted; the echo of each bucket spans rows within its channel's range,
// from no more frames than the bucket has.
log_profile profile;

void check_profile(const std::uint8_t* data, std::size_t size, const walk_found& found) {
  int max_buckets = 1 + (size > 1 ? data[1] % 7 : 0);
  clear_captured_stdout();
  FUZZ_CHECK(fseeko(log_file, 0, SEEK_SET) == 0);
  std::clearerr(log_file);
  FUZZ_CHECK(profile_log(log_file, max_buckets, profile) == 1);
  FUZZ_CHECK(captured_stdout().empty());

  std::uint64_t frames[CHANNEL_COUNT] = {};
  for (const found_frame& f : found.frames) {
    std::uint16_t channel = view(data + f.position).channel;
    if (channel < CHANNEL_COUNT) ++frames[channel];
  }
  FUZZ_CHECK(profile.damage.count == found.damages.size());
  for (std::size_t c = 0; c < CHANNEL_COUNT; ++c) {
    const channel_profile& p = profile.channels[c];
    FUZZ_CHECK(p.frames == frames[c]);
    FUZZ_CHECK(p.bucket_count <= max_buckets);
    std::uint64_t in_buckets = 0;
    std::uint64_t with_echo = 0;
    for (int b = 0; b < p.bucket_count; ++b) {
      const profile_bucket& k = p.buckets[b];
      FUZZ_CHECK(k.echo.frames <= k.frames);
      with_echo += k.echo.frames;
      if (k.echo.frames > 0) {
        FUZZ_CHECK(k.echo.span.upper < k.echo.span.lower);
        FUZZ_CHECK(k.echo.span.upper >= p.echo_range.upper && k.echo.span.lower <= p.echo_range.lower);
      }
      FUZZ_CHECK(k.frames >= 1 && k.frames <= p.bucket_width);
      FUZZ_CHECK(b == p.bucket_count - 1 || k.frames == p.bucket_width);
      FUZZ_CHECK(k.missing_depth <= k.frames);
      FUZZ_CHECK(std::isnan(k.min_depth) == std::isnan(k.max_depth));
      // A depth above 0 feet but too small for a float in metres is 0 m.
      FUZZ_CHECK(std::isnan(k.min_depth) || (k.min_depth >= 0 && k.min_depth <= k.max_depth));
      FUZZ_CHECK(std::isnan(k.min_speed) || k.min_speed <= k.max_speed);
      in_buckets += k.frames;
    }
    FUZZ_CHECK(in_buckets == frames[c]);
    FUZZ_CHECK(with_echo == p.echo_frames);
    FUZZ_CHECK((channel_echo_fault(p) == echo_fault::none) == (p.echo_frames > 0));
  }
}

}  // namespace
}  // namespace logtrim::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace logtrim::fuzz;
  capture_stdout();
  std::FILE* f = std::tmpfile();
  FUZZ_CHECK(f != nullptr);
  log_fd = fileno(f);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace logtrim;
  using namespace logtrim::fuzz;
  make_log(data, size);
  const std::uint8_t* log = log_bytes.data();
  FUZZ_CHECK(ftruncate(log_fd, 0) == 0);
  FUZZ_CHECK(size == 0 || pwrite(log_fd, log, size, 0) == static_cast<ssize_t>(size));
  log_file = fdopen(dup(log_fd), "rb");
  FUZZ_CHECK(log_file != nullptr);

  const walk_found found = walk_found_frames(log, size);
  for (const run_options_record& o : FIXED_OPTIONS) {
    run_options = o;
    run_passes(log, size, found);
  }
  if (size >= FILE_HEADER_SIZE) {
    run_options = options_from_file_header(data);
    run_passes(log, size, found);
  }
  run_options = {};
  check_profile(log, size, found);
  std::fclose(log_file);
  return 0;
}
