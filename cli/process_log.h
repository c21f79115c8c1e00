// The run for the one log named on the command line.
#pragma once

#include <cstdio>
#include <memory>

#include "sonarlog/log_facts.h"
#include "sonarlog/run_outcome.h"

namespace logtrim {

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_stream = std::unique_ptr<std::FILE, file_closer>;

/// Opens the log at `path` for the passes, or null when it cannot be opened
/// (nothing printed). The walk reads the log in large blocks straight into
/// its own buffer, so the stream keeps no buffer of its own.
[[nodiscard]] file_stream open_log(const char* path);

/// Opens the log, prints its summary and, unless the run is summary-only,
/// writes the trimmed copy and prints its name. Returns 1 on success and 0
/// after printing what failed.
[[nodiscard]] int process_log(const char* log_path);

/// The copy run alone, on the log open as `log` (named `log_path`): writes
/// the trimmed copy under its name and prints it, or prints what failed.
/// `facts`: what the summary's walk learned of the log (its format at
/// least).
[[nodiscard]] run_outcome write_trimmed_copy(std::FILE* log, const char* log_path,
                                             const log_facts& facts);

}  // namespace logtrim
