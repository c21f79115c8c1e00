// The run for the one log named on the command line.
#pragma once

#include <cstdio>

namespace logtrim {

/// Opens the log, prints its summary and, unless the run is summary-only,
/// writes the trimmed copy and prints its name. Returns 1 on success and 0
/// after printing what failed.
[[nodiscard]] int process_log(const char* log_path);

/// The copy run alone, on the log open as `log` (named `log_path`): writes
/// the trimmed copy under its name and prints it. Returns 1, or 0 after
/// printing what failed.
[[nodiscard]] int write_trimmed_copy(std::FILE* log, const char* log_path);

}  // namespace logtrim
