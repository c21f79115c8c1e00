// The command line: options into `run_options`, and the log's path.
#pragma once

#include "cli/value_fault.h"
#include "sonarlog/run_outcome.h"

namespace logtrim {

/// What the arguments ask for.
struct parsed_args {
  /// done: a log to process, at `log_path`; usage: no log named; or the
  /// option whose value was refused (wrong_cut, wrong_time, wrong_letters).
  run_outcome outcome = run_outcome::done;
  const char* log_path = nullptr;
  /// Why the value was refused.
  value_fault fault = value_fault::none;
};

/// Reads the arguments (argv[1] to argv[argc - 1]) into `run_options`,
/// printing nothing.
[[nodiscard]] parsed_args read_args(int argc, const char* const* argv);

/// Reads the arguments into `run_options`. Returns -1 with `log_path` set
/// when a log is to be processed; otherwise prints the usage line or the
/// argument error and returns the exit status.
[[nodiscard]] int parse_args(int argc, const char* const* argv, const char** log_path);

}  // namespace logtrim
