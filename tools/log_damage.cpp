/*
 * Walks a clean sonar log to learn where each frame lies, then makes damaged copies of it,
 * predicts which frames a recovering reader finds in them, and rebuilds a consistent log from kept
 * frames. read_clean_log fills the clean_log that every other function places damages against.
 * begins_at and ends_at give each damage's span in clean positions, with the start at 0 and the
 * tail at the log's size. found_frames and write_damaged_log rely on check_damages having passed,
 * since both assume the spans neither overlap nor touch. write_damaged_log reads the clean file
 * once, front to back, in order of the damages' positions.
 */
#include "tools/log_damage.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "sonarlog/byte_order.h"
#include "sonarlog/newer_format.h"
#include "tools/seeded_random.h"

namespace logtrim {

namespace {

// The logs are read and written through a buffer of this size.
constexpr std::size_t BLOCK_SIZE = 1 << 16;

const char* kind_name(damage_kind kind) {
  switch (kind) {
    case damage_kind::zero: return "zero";
    case damage_kind::insert: return "insert";
    case damage_kind::remove: return "remove";
    case damage_kind::random: return "random";
    case damage_kind::start: return "start";
    case damage_kind::tail: return "tail";
  }
  // Reached only when `kind` holds a value that none of the enumerators names.
  return "?";
}

// Where a damage begins in the clean log: the start and the tail have
// places of their own.
std::uint64_t begins_at(const damage& d, const clean_log& log) {
  // The start and the tail ignore `d.at` and take their fixed places.
  switch (d.kind) {
    case damage_kind::start: return 0;
    case damage_kind::tail: return log.size;
    default: return d.at;
  }
}

// The clean bytes a damage covers: none for an insertion or the tail,
// which add bytes at one place.
bool adds_bytes(damage_kind kind) {
  return kind == damage_kind::insert || kind == damage_kind::tail;
}

// A removal at 1000 of 50 bytes ends at 1050, while an insertion at 1000 of 50 bytes also ends at
// 1000 because it covers no clean bytes.
std::uint64_t ends_at(const damage& d, const clean_log& log) {
  return begins_at(d, log) + (adds_bytes(d.kind) ? 0 : d.length);
}

// Every message from check_damages names a damage this way, by its kind and its clean begin
// position.
std::string describe(const damage& d, const clean_log& log) {
  return std::string(kind_name(d.kind)) + " at " + std::to_string(begins_at(d, log));
}

// Skips `count` bytes of `in` by reading them. False when the stream ends
// or fails first.
bool skip_bytes(std::FILE* in, std::uint64_t count) {
  // The buffer is static so that 64 KiB need not lie on the stack, and its contents are thrown
  // away.
  static unsigned char sink[BLOCK_SIZE];
  while (count > 0) {
    // Reads at most one block per pass, so skipping 150000 bytes reads 65536, 65536 and then
    // 18928.
    std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof sink));
    if (std::fread(sink, 1, part, in) != part) return false;
    count -= part;
  }
  return true;
}

std::string copy_bytes(std::FILE* in, std::FILE* out, std::uint64_t count) {
  static unsigned char block[BLOCK_SIZE];
  while (count > 0) {
    std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof block));
    if (std::fread(block, 1, part, in) != part)
      return std::ferror(in) ? "read error" : "the log ended before its frames did";
    if (std::fwrite(block, 1, part, out) != part) return "write error";
    count -= part;
  }
  return "";
}

// `count` zero bytes, or seeded random ones.
std::string write_filler(std::FILE* out, std::uint64_t count, bool random, std::uint64_t seed) {
  unsigned char block[BLOCK_SIZE];
  random_source r{seed};
  std::uint64_t bits = 0;
  for (std::uint64_t done = 0; done < count;) {
    auto part = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, sizeof block));
    for (std::size_t i = 0; i < part; ++i, ++done) {
      // A new 64-bit value is drawn every 8 bytes, counted from the filler's start rather than the
      // block's, so the bytes depend only on seed and count; zero filler uses 0.
      if (done % 8 == 0) bits = random ? next_random(r) : 0;
      // Takes byte done%8 of the value, low byte first, so filler byte 10 is bits>>16 of the
      // second draw.
      block[i] = static_cast<unsigned char>(bits >> (8 * (done % 8)));
    }
    if (std::fwrite(block, 1, part, out) != part) return "write error";
  }
  return "";
}

}  // namespace

std::string read_clean_log(std::FILE* in, clean_log& log) {
  log = {};
  if (std::fread(log.header.bytes, 1, FILE_HEADER_SIZE, in) != FILE_HEADER_SIZE)
    return std::ferror(in) ? "read error" : "shorter than the file header";
  std::uint16_t format = load_u16le(log.header.bytes + file_field::FORMAT);
  std::uint16_t version = load_u16le(log.header.bytes + file_field::FILE_VERSION);
  if (format != OLDER_FORMAT && format != NEWER_FORMAT)
    return "of format " + std::to_string(format) + ", not 2 or 3";
  bool newer = format == NEWER_FORMAT;
  // In the newer format only the minimal header is read at first, enough for the size, channel and
  // position fields; the older format reads its whole 144 bytes.
  std::size_t wanted = newer ? NEWER_HEADER_MINIMUM : FRAME_HEADER_SIZE;

  std::uint64_t position = FILE_HEADER_SIZE;
  unsigned char head[FRAME_HEADER_SIZE];
  for (;;) {
    std::size_t got = std::fread(head, 1, wanted, in);
    if (std::ferror(in)) return "read error";
    // Nothing read and no error means the file ended exactly at a frame boundary, the only way the
    // walk succeeds.
    if (got == 0) break;
    std::string at = "the frame at " + std::to_string(position);
    if (got < wanted) return at + " is cut off";
    frame_extent f{position, 0, 0};
    if (newer) {
      f.size = load_u16le(head + newer_field::FRAME_SIZE);
      f.header_size = static_cast<std::uint32_t>(
          newer_header_size(version, load_u16le(head + newer_field::CHANNEL)));
      if (f.size < f.header_size)
        return at + " is of " + std::to_string(f.size) + " bytes, less than its header";
    } else {
      f.header_size = FRAME_HEADER_SIZE;
      // An older frame is its header and its packet, so a packet_size of 1920 gives a frame of
      // 2064 bytes.
      f.size = FRAME_HEADER_SIZE + load_u16le(head + frame_field::PACKET_SIZE);
    }
    std::size_t own_position = newer ? newer_field::FRAME_OFFSET : frame_field::FRAME_OFFSET;
    std::uint32_t field = load_u32le(head + own_position);
    // The field has 32 bits, so in a log over 4 GiB it is compared with the position modulo 2^32.
    if (field != static_cast<std::uint32_t>(position))
      return at + " holds " + std::to_string(field) + " as its position";
    // Skips the rest of the frame, less the `got` header bytes already read.
    if (!skip_bytes(in, f.size - got))
      return std::ferror(in) ? "read error" : at + " is cut off";
    log.frames.push_back(f);
    position += f.size;
  }
  // The walk ends only at end of file, so this is both the end of the last frame and the file's
  // size.
  log.size = position;
  return "";
}

bool frame_position(const clean_log& log, std::uint64_t frame, std::uint64_t offset,
                    std::uint64_t& position) {
  if (frame >= log.frames.size() || offset >= log.frames[frame].size) return false;
  position = log.frames[frame].position + offset;
  return true;
}

std::string check_damages(const clean_log& log, const std::vector<damage>& damages) {
  for (const damage& d : damages) {
    if (d.length == 0) return describe(d, log) + ": no bytes";
    std::uint64_t at = begins_at(d, log);
    // Insertions and the tail may begin at the log's end, while the other kinds must end by it;
    // subtracting from log.size avoids overflowing `at + length`.
    bool fits = adds_bytes(d.kind) ? at <= log.size : at <= log.size && d.length <= log.size - at;
    if (!fits)
      return describe(d, log) + " of " + std::to_string(d.length) +
             " bytes: past the log's end at " + std::to_string(log.size);
  }
  std::vector<const damage*> order;
  for (const damage& d : damages) order.push_back(&d);
  // Once the damages are sorted by begin and then end, a damage that overlaps a later one also
  // overlaps its next neighbour, so checking pairs of neighbours is enough.
  std::sort(order.begin(), order.end(), [&](const damage* a, const damage* b) {
    return std::pair(begins_at(*a, log), ends_at(*a, log)) <
           std::pair(begins_at(*b, log), ends_at(*b, log));
  });
  for (std::size_t i = 1; i < order.size(); ++i) {
    const damage& a = *order[i - 1];
    const damage& b = *order[i];
    // Bytes put in where another damage begins or ends would belong to
    // neither; so they may not touch.
    bool touching = adds_bytes(a.kind) || adds_bytes(b.kind);
    std::uint64_t end = ends_at(a, log);
    std::uint64_t next = begins_at(b, log);
    // With a zero damage of 10 bytes at 100 ending at 110, an insertion at 110 is refused for
    // touching it, while a removal at 110 passes.
    if (next < end || (touching && next == end))
      return describe(a, log) + " and " + describe(b, log) + " overlap";
  }
  return "";
}

// For each frame, sums what was inserted at or before its position and what was removed wholly
// before it, giving its shift.
std::vector<found_frame> found_frames(const clean_log& log, const std::vector<damage>& damages) {
  std::vector<found_frame> found;
  for (const frame_extent& f : log.frames) {
    std::uint64_t header_end = f.position + f.header_size;
    bool touched = false;
    std::uint64_t added = 0;
    std::uint64_t taken = 0;
    for (const damage& d : damages) {
      std::uint64_t from = begins_at(d, log);
      std::uint64_t to = ends_at(d, log);
      switch (d.kind) {
        case damage_kind::insert:
          // Inserted before the header shifts it; inside, it splits it.
          touched |= from > f.position && from < header_end;
          // An insertion exactly at the frame's position lands before the header and shifts it
          // without touching it.
          if (from <= f.position) added += d.length;
          break;
        case damage_kind::remove:
          touched |= from < header_end && to > f.position;
          if (to <= f.position) taken += d.length;
          break;
        // The tail lies after every frame, so it neither touches nor shifts any of them.
        case damage_kind::tail:
          break;
        default:
          // Zero, random and start overwrite bytes in place, so they can touch a header but never
          // shift it.
          touched |= from < header_end && to > f.position;
          break;
      }
    }
    // With 20 bytes inserted at 500 and 8 bytes removed at 900, a frame at 2000 is found at 2012.
    if (!touched) found.push_back({f.position + added - taken, f.size, f.position});
  }
  return found;
}

std::string write_damaged_log(std::FILE* clean, std::FILE* out, const clean_log& log,
                              const std::vector<damage>& damages) {
  std::vector<const damage*> order;
  for (const damage& d : damages) order.push_back(&d);
  std::sort(order.begin(), order.end(), [&](const damage* a, const damage* b) {
    // check_damages leaves no two damages with the same begin, so ordering by begin alone is
    // total.
    return begins_at(*a, log) < begins_at(*b, log);
  });
  std::uint64_t done = 0;  // clean bytes read so far
  for (const damage* d : order) {
    std::uint64_t at = begins_at(*d, log);
    // `at` is never below `done`, because the checked damages are disjoint and sorted.
    std::string failed = copy_bytes(clean, out, at - done);
    if (!failed.empty()) return failed;
    done = at;
    bool covers = !adds_bytes(d->kind);
    // Clean bytes under an overwrite or removal are read and dropped, which keeps the input
    // aligned with `done`.
    if (covers && !skip_bytes(clean, d->length))
      return std::ferror(clean) ? "read error" : "the log ended before its frames did";
    if (covers) done += d->length;
    if (d->kind != damage_kind::remove) {
      // Zero and start write zero bytes, while insert, random and tail write seeded random ones.
      bool random = d->kind != damage_kind::zero && d->kind != damage_kind::start;
      failed = write_filler(out, d->length, random, d->seed);
      if (!failed.empty()) return failed;
    }
  }
  // Copies what follows the last damage; after a tail, `done` equals the size and nothing is
  // copied.
  return copy_bytes(clean, out, log.size - done);
}

std::vector<unsigned char> log_of_frames(const file_header& header,
                                         const std::vector<std::vector<unsigned char>>& frames) {
  std::vector<unsigned char> log(header.bytes, header.bytes + FILE_HEADER_SIZE);
  bool newer = load_u16le(header.bytes + file_field::FORMAT) == NEWER_FORMAT;
  std::uint16_t version = load_u16le(header.bytes + file_field::FILE_VERSION);
  namespace n = newer_field;
  namespace o = frame_field;

  // The recording's Unix time: the first unit's clock that is not the
  // frame's own time in ms.
  bool has_clock = false;
  std::uint32_t clock = 0;
  for (const std::vector<unsigned char>& f : frames) {
    // Frames too short to hold the time are passed over, and the older format has no clock to
    // find.
    if (!newer || f.size() < n::SOUNDING_TIME + 4) continue;
    std::uint32_t value = load_u32le(f.data() + n::UNIT_CLOCK);
    if (value != load_u32le(f.data() + n::SOUNDING_TIME)) {
      has_clock = true;
      clock = value;
      break;
    }
  }

  // One slot per channel, plus a last one, at CHANNEL_COUNT, for the 3D side-scan channel.
  std::uint32_t latest[NEWER_SLOT_COUNT] = {};
  std::uint16_t previous_size = 0;
  std::vector<bool> seen(0x10000);
  for (const std::vector<unsigned char>& f : frames) {
    std::size_t at = log.size();
    auto here = static_cast<std::uint32_t>(at);
    log.insert(log.end(), f.begin(), f.end());
    // `h` is taken after the insert because the insert may move the vector's storage.
    unsigned char* h = log.data() + at;
    if (newer) {
      // A frame shorter than the header is kept as bytes but not rewritten, and it leaves
      // `previous_size` unchanged.
      if (f.size() < NEWER_SHORT_HEADER_SIZE) continue;
      std::uint16_t channel = load_u16le(h + n::CHANNEL);
      // The slot is updated before it is stored, so a frame's own channel slot holds its own
      // position.
      if (channel < CHANNEL_COUNT) latest[channel] = here;
      if (channel == SIDESCAN_3D_CHANNEL) latest[CHANNEL_COUNT] = here;
      store_u32le(h + n::FRAME_OFFSET, here);
      store_u16le(h + n::PREVIOUS_FRAME_SIZE, previous_size);
      // Only each channel's first frame receives the clock, and only when one was found.
      if (!seen[channel] && has_clock) store_u32le(h + n::UNIT_CLOCK, clock);
      seen[channel] = true;
      bool slotted = newer_header_has_slots(newer_header_size(version, channel), channel) &&
                     f.size() >= NEWER_HEADER_SIZE;
      if (slotted) {
        for (std::size_t k = 0; k < CHANNEL_COUNT; ++k)
          store_u32le(h + n::LAST_FRAME_OFFSET + 4 * k, latest[k]);
        store_u32le(h + n::LAST_3D_FRAME_OFFSET, latest[CHANNEL_COUNT]);
      }
      // The next frame's previous size comes from this frame's size field, not from the count of
      // bytes copied.
      previous_size = load_u16le(h + n::FRAME_SIZE);
    } else {
      if (f.size() < FRAME_HEADER_SIZE) continue;
      std::uint16_t channel = load_u16le(h + o::CHANNEL);
      if (channel < CHANNEL_COUNT) latest[channel] = here;
      store_u32le(h + o::FRAME_OFFSET, here);
      for (std::size_t k = 0; k < CHANNEL_COUNT; ++k)
        store_u32le(h + o::LAST_FRAME_OFFSET + 4 * k, latest[k]);
      store_u16le(h + o::PREVIOUS_BLOCK_SIZE, previous_size);
      // As in the newer format, the recorded block size is passed on rather than the frame's byte
      // count.
      previous_size = load_u16le(h + o::BLOCK_SIZE);
    }
  }
  return log;
}

}  // namespace logtrim
