// damage_log: writes a damaged copy of a clean sonar log (either format)
// and prints how many frames a recovering reader finds in it.
//
//   damage_log [-l] IN OUT DAMAGE [DAMAGE ...]
//
// Each DAMAGE is a kind and its numbers:
//   zero AT [LENGTH]            LENGTH zero bytes from AT (default 100)
//   random AT [LENGTH [SEED]]   LENGTH random bytes over those from AT (100)
//   insert AT [LENGTH [SEED]]   LENGTH random bytes put in before AT (1)
//   remove AT [LENGTH]          the LENGTH bytes from AT taken out (100)
//   start [LENGTH]              the first LENGTH bytes zeroed (100)
//   tail [LENGTH [SEED]]        LENGTH random bytes after the last frame (200)
// AT is a byte position in IN, or fN+OFFSET: OFFSET bytes into frame N of
// IN, counting frames from 0 (fN alone is the frame's first byte). SEED
// (default 1) draws the random bytes, the same on every host. Positions
// are 64-bit: logs over 4 GiB are damaged anywhere.
//
// Prints the number of frames found (tools/log_damage.h says which), and
// with -l each found frame as its position in OUT and its size, a line
// each, for scripts. Damages must not overlap; found frames are exact when
// they lie at least two frames apart.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/log_damage.h"

namespace {

const char* const USAGE =
    "Usage: damage_log [-l] IN OUT DAMAGE [DAMAGE ...]\n"
    "DAMAGE: zero AT [LENGTH] | random AT [LENGTH [SEED]] | insert AT [LENGTH [SEED]]\n"
    "      | remove AT [LENGTH] | start [LENGTH] | tail [LENGTH [SEED]]\n"
    "AT: a byte position, or fN+OFFSET for OFFSET bytes into frame N (from 0)";

struct stream_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool parse_u64(const char* text, std::uint64_t& value) {
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  value = v;
  return true;
}

// A place as written: a position, or a frame and an offset into it, which
// the clean log's walk turns into a position.
struct place {
  bool in_frame = false;
  std::uint64_t frame = 0;
  std::uint64_t offset = 0;  ///< the position, where not in a frame
};

bool parse_place(const char* text, place& p) {
  if (text[0] != 'f') return parse_u64(text, p.offset);
  p.in_frame = true;
  std::string frame(text + 1);
  std::size_t plus = frame.find('+');
  if (plus != std::string::npos && !parse_u64(frame.c_str() + plus + 1, p.offset)) return false;
  return parse_u64(frame.substr(0, plus).c_str(), p.frame);
}

struct damage_words {
  logtrim::damage damage;
  place at;
};

struct kind_form {
  const char* name;
  logtrim::damage_kind kind;
  bool has_at;
  bool has_seed;
  std::uint64_t default_length;
};

const kind_form KINDS[] = {
    {"zero", logtrim::damage_kind::zero, true, false, 100},
    {"random", logtrim::damage_kind::random, true, true, 100},
    {"insert", logtrim::damage_kind::insert, true, true, 1},
    {"remove", logtrim::damage_kind::remove, true, false, 100},
    {"start", logtrim::damage_kind::start, false, false, 100},
    {"tail", logtrim::damage_kind::tail, false, true, 200},
};

const kind_form* kind_named(const char* word) {
  for (const kind_form& k : KINDS)
    if (std::strcmp(word, k.name) == 0) return &k;
  return nullptr;
}

// Reads the damages from argv[i] on; false on anything else.
bool parse_damages(int argc, char** argv, int i, std::vector<damage_words>& damages) {
  while (i < argc) {
    const kind_form* kind = kind_named(argv[i++]);
    if (!kind) return false;
    damage_words d;
    d.damage.kind = kind->kind;
    d.damage.length = kind->default_length;
    if (kind->has_at && (i >= argc || !parse_place(argv[i++], d.at))) return false;
    // Then up to LENGTH and SEED, as far as the words are numbers.
    std::uint64_t* numbers[] = {&d.damage.length, kind->has_seed ? &d.damage.seed : nullptr};
    for (std::uint64_t* number : numbers)
      if (number && i < argc && !kind_named(argv[i]) && parse_u64(argv[i], *number)) ++i;
    if (i < argc && !kind_named(argv[i])) return false;
    damages.push_back(d);
  }
  return !damages.empty();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Text mode would turn every "\n" into "\r\n": the lines are the same
  // bytes on every host.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  bool list = argc > 1 && std::strcmp(argv[1], "-l") == 0;
  int i = list ? 2 : 1;
  std::vector<damage_words> words;
  if (argc - i < 3 || !parse_damages(argc, argv, i + 2, words)) {
    std::puts(USAGE);
    return 1;
  }
  const char* in_name = argv[i];
  const char* out_name = argv[i + 1];
  std::error_code ec;
  if (std::filesystem::equivalent(in_name, out_name, ec)) {
    std::printf("%s and %s are the same file\n", in_name, out_name);
    return 1;
  }

  std::unique_ptr<std::FILE, stream_closer> in(std::fopen(in_name, "rb"));
  if (!in) {
    std::printf("Can't open file %s\n", in_name);
    return 1;
  }
  logtrim::clean_log log;
  std::string fault = logtrim::read_clean_log(in.get(), log);
  if (!fault.empty()) {
    std::printf("%s is not a clean log: %s\n", in_name, fault.c_str());
    return 1;
  }
  std::vector<logtrim::damage> damages;
  for (damage_words& w : words) {
    if (w.at.in_frame &&
        !logtrim::frame_position(log, w.at.frame, w.at.offset, w.damage.at)) {
      std::printf("%s has no byte %" PRIu64 " in frame %" PRIu64 "\n", in_name, w.at.offset,
                  w.at.frame);
      return 1;
    }
    if (!w.at.in_frame) w.damage.at = w.at.offset;
    damages.push_back(w.damage);
  }
  fault = logtrim::check_damages(log, damages);
  if (!fault.empty()) {
    std::printf("Damages that do not fit: %s\n", fault.c_str());
    return 1;
  }

  std::rewind(in.get());
  std::FILE* out = std::fopen(out_name, "wb");
  if (!out) {
    std::printf("Can't create file %s\n", out_name);
    return 1;
  }
  fault = logtrim::write_damaged_log(in.get(), out, log, damages);
  if (std::fclose(out) != 0 && fault.empty()) fault = "write error";
  if (!fault.empty()) {
    std::printf("%s: %s\n", out_name, fault.c_str());
    return 1;
  }

  std::vector<logtrim::found_frame> found = logtrim::found_frames(log, damages);
  std::printf("%" PRIu64 "\n", static_cast<std::uint64_t>(found.size()));
  if (list)
    for (const logtrim::found_frame& f : found)
      std::printf("%" PRIu64 " %" PRIu32 "\n", f.position, f.size);
  return 0;
}
