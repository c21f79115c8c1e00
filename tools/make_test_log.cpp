// make_test_log: writes a generated sonar log of a given size.
//
//   make_test_log [-f 2|3] [-v 1|2] [-s SEED] [-c CHANNELS] [-t START_MS]
//                 [-z] [-u] [-l] OUTPUT SIZE
//
// SIZE is a number of bytes with an optional K, M or G (powers of 1024);
// CHANNELS a comma-separated list of channel numbers (default 0,1,2,5 in
// the older format, the cycle 0,7,8,2,5 in the newer). -f 3 writes the
// newer format (`.sl3`), of file version 2 as recorders write it, or 1
// with -v 1. -t starts the time in ms at START_MS, which may be negative
// (a newer-format log's first times are below 0 in some recordings).
// Older format only: each channel counts its own frames from a seeded
// start: -z starts every channel at 0, as a fresh recording does. -u writes
// a unit without a clock (0xFFFFFFFF at offset 60). -l writes every
// channel at every ping with one shared frame index from 0.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "tools/log_generator.h"

namespace {

const char* const USAGE =
    "Usage: make_test_log [-f 2|3] [-v 1|2] [-s SEED] [-c CHANNELS] [-t START_MS] [-z] [-u] [-l]"
    " OUTPUT SIZE[K|M|G]";

bool parse_u64(const char* text, unsigned long long& value, char* suffix) {
  errno = 0;
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *text == '-') return false;
  *suffix = *end;
  return *end == '\0' || end[1] == '\0';
}

bool parse_size(const char* text, std::uint64_t& size) {
  unsigned long long value = 0;
  char suffix = 0;
  if (!parse_u64(text, value, &suffix)) return false;
  int shift = 0;
  switch (suffix) {
    case '\0': shift = 0; break;
    case 'K': case 'k': shift = 10; break;
    case 'M': case 'm': shift = 20; break;
    case 'G': case 'g': shift = 30; break;
    default: return false;
  }
  if (value > (~0ULL >> shift)) return false;
  size = value << shift;
  return true;
}

// A time in ms from -2^31 to 2^32 - 1, kept as the bits of a u32.
bool parse_start_time(const char* text, std::uint32_t& bits) {
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < INT32_MIN || value > UINT32_MAX)
    return false;
  bits = static_cast<std::uint32_t>(value);
  return true;
}

bool parse_channels(const char* text, std::vector<std::uint16_t>& channels) {
  channels.clear();
  const char* p = text;
  while (*p) {
    char* end = nullptr;
    errno = 0;
    unsigned long c = std::strtoul(p, &end, 10);
    if (errno != 0 || end == p || c > 65535) return false;
    channels.push_back(static_cast<std::uint16_t>(c));
    p = *end == ',' ? end + 1 : end;
    if (*end != ',' && *end != '\0') return false;
  }
  return !channels.empty();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Text mode would turn every "\n" into "\r\n": the lines are the same
  // bytes on every host.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  logtrim::generator_settings settings;
  std::optional<std::uint16_t> file_version;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    unsigned long long seed = 0;
    std::uint32_t start_time = 0;
    char suffix = 0;
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (std::strcmp(argv[i], "-z") == 0) {
      settings.indices_from_zero = true;
    } else if (std::strcmp(argv[i], "-u") == 0) {
      settings.no_unit_clock = true;
    } else if (std::strcmp(argv[i], "-l") == 0) {
      settings.lockstep = true;
    } else if (std::strcmp(argv[i], "-s") == 0 && parse_u64(value, seed, &suffix) &&
               suffix == '\0') {
      settings.seed = seed;
      ++i;
    } else if (std::strcmp(argv[i], "-c") == 0 && parse_channels(value, settings.channels)) {
      ++i;
    } else if (std::strcmp(argv[i], "-f") == 0 &&
               (std::strcmp(value, "2") == 0 || std::strcmp(value, "3") == 0)) {
      settings.format = static_cast<std::uint16_t>(value[0] - '0');
      ++i;
    } else if (std::strcmp(argv[i], "-v") == 0 &&
               (std::strcmp(value, "1") == 0 || std::strcmp(value, "2") == 0)) {
      file_version = static_cast<std::uint16_t>(value[0] - '0');
      ++i;
    } else if (std::strcmp(argv[i], "-t") == 0 && parse_start_time(value, start_time)) {
      settings.start_time_ms = start_time;
      ++i;
    } else {
      std::puts(USAGE);
      return 1;
    }
  }
  // The file version belongs to the newer format; the settings of channel
  // counters and of the unit's clock to the older.
  bool newer = settings.format == logtrim::NEWER_FORMAT;
  bool older_only = settings.indices_from_zero || settings.no_unit_clock || settings.lockstep;
  if (argc - i != 2 || !parse_size(argv[i + 1], settings.size) ||
      (newer ? older_only : file_version.has_value())) {
    std::puts(USAGE);
    return 1;
  }
  settings.file_version = file_version.value_or(logtrim::SHORT_HEADER_VERSION);
  std::FILE* out = std::fopen(argv[i], "wb");
  if (!out) {
    std::printf("Can't create file %s\n", argv[i]);
    return 1;
  }
  static char stream_buffer[1 << 20];
  std::setvbuf(out, stream_buffer, _IOFBF, sizeof stream_buffer);
  int ok = logtrim::write_generated_log(out, settings);
  if (std::fclose(out) != 0) ok = 0;
  if (!ok) {
    std::puts("Write error!");
    return 1;
  }
  return 0;
}
