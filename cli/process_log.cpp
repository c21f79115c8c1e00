#include "cli/process_log.h"

#include <sys/types.h>

#include <string>

#include "cli/output_name.h"
#include "cli/platform.h"
#include "ops/cutter.h"
#include "ops/summary.h"
#include "sonarlog/frame_header.h"
#include "sonarlog/frame_walk.h"
#include "sonarlog/run_options.h"

namespace logtrim {

file_stream open_log(const char* path) {
  file_stream log(open_log_file(path));
  if (log) std::setvbuf(log.get(), nullptr, _IONBF, 0);
  return log;
}

// The copy run: rewinds the log after the summary and writes the copy.
run_outcome write_trimmed_copy(std::FILE* log, const char* log_path, const log_facts& facts) {
  // A pipe cannot be read a second time; find out before a copy is created.
  if (fseeko(log, 0, SEEK_SET) != 0) {
    print_outcome(run_outcome::read_error);
    return run_outcome::read_error;
  }
  std::clearerr(log);

  std::string out_name = copy_name(log_path, facts.format);
  // Creating the log itself under another name would destroy it unread.
  std::FILE* out = names_open_file(out_name, log) ? nullptr : create_copy_file(out_name);
  if (!out) {
    print_outcome(run_outcome::cannot_create, out_name);
    return run_outcome::cannot_create;
  }
  // The copy goes out with one write of the kept frames of each block.
  std::setvbuf(out, nullptr, _IONBF, 0);
  run_outcome outcome = copy_log(log, out, &facts);
  print_outcome(outcome);
  if (outcome == run_outcome::done) std::printf("Output file: %s\n", out_name.c_str());
  return outcome;
}

int process_log(const char* log_path) {
  file_stream log = open_log(log_path);
  if (!log) {
    print_outcome(run_outcome::cannot_open, log_path);
    return 0;
  }

  // The file header says nothing the summary needs; a log shorter than it
  // simply has no frames.
  file_header header;
  if (!read_file_header(log.get(), header)) {
    print_outcome(run_outcome::read_error);
    return 0;
  }

  // The summary's walk learns what the copy's needs before it starts.
  log_facts facts{.format = format_of(header)};
  if (!scan_log(log.get(), &facts)) return 0;
  if (run_options.info_only) return 1;
  return write_trimmed_copy(log.get(), log_path, facts) == run_outcome::done ? 1 : 0;
}

}  // namespace logtrim
