// check_copy: checks that COPY is a copy of LOG as `logtrim -c 0:-1` writes
// it, or with -t as `logtrim -t` writes a span of FROM_MS to TO_MS
// milliseconds since the log's start; or with -l tells what LOG holds.
//
//   check_copy [-t FROM_MS TO_MS] LOG COPY
//   check_copy -l LOG
//
// Every selected frame of LOG must be in COPY, in order, with the same data
// and the same header bytes except the fields that describe COPY itself
// (tools/copy_check.h lists them for each format). The frames of LOG are
// those the tool's walk finds, past damage too. Prints one line saying what
// was checked, or the first fault, and exits with 0 or 1. Made for logs
// larger than 4 GiB: nothing is held whole.
//
// -l prints what the tool's walk finds in LOG: its file header, its frames
// per channel and their indices, its times and clock, damage, a cut-off
// last frame and a short tail (outline_text in tools/copy_check.h).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/copy_check.h"

namespace {

bool parse_ms(const char* text, std::uint32_t& ms) {
  char* end = nullptr;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || *text == '-' || value > 0xFFFFFFFFu) return false;
  ms = static_cast<std::uint32_t>(value);
  return true;
}

// Prints the outline of the log at `path`.
int outline(const char* path) {
  std::FILE* log = std::fopen(path, "rb");
  if (!log) {
    std::printf("check_copy: can't open %s\n", path);
    return 1;
  }
  logtrim::log_outline outline;
  std::string fault = logtrim::outline_log(log, outline);
  std::fclose(log);
  if (!fault.empty()) {
    std::printf("check_copy: %s: %s\n", path, fault.c_str());
    return 1;
  }
  std::fputs(logtrim::outline_text(outline).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "-l") == 0) return outline(argv[2]);
  logtrim::copy_selection selection;
  int first = 1;
  if (argc == 6 && std::strcmp(argv[1], "-t") == 0) {
    selection.by_time = parse_ms(argv[2], selection.from_ms) &&
                        parse_ms(argv[3], selection.to_ms);
    if (!selection.by_time) argc = 0;
    first = 4;
  }
  if (argc - first != 2) {
    std::puts("Usage: check_copy [-t FROM_MS TO_MS] LOG COPY\n       check_copy -l LOG");
    return 1;
  }
  std::FILE* log = std::fopen(argv[first], "rb");
  std::FILE* copy = std::fopen(argv[first + 1], "rb");
  if (!log || !copy) {
    std::printf("check_copy: can't open %s\n", log ? argv[first + 1] : argv[first]);
    return 1;
  }
  static char log_buffer[1 << 20];
  static char copy_buffer[1 << 20];
  std::setvbuf(log, log_buffer, _IOFBF, sizeof log_buffer);
  std::setvbuf(copy, copy_buffer, _IOFBF, sizeof copy_buffer);
  logtrim::copy_report report;
  std::string fault = logtrim::check_copy(log, copy, selection, report);
  std::fclose(log);
  std::fclose(copy);
  if (!fault.empty()) {
    std::printf("check_copy: %s\n", fault.c_str());
    return 1;
  }
  std::printf("check_copy: %" PRIu64 " of %" PRIu64 " frames, %" PRIu64
              " of them past 4 GiB, copy of %" PRIu64
              " bytes: data and copied header bytes identical, positions "
              "stored as their low 32 bits\n",
              report.copied_frames, report.log_frames, report.frames_past_4_gib,
              report.copy_bytes);
  return 0;
}
