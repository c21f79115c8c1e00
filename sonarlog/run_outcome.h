// How a run, or a step of it, ended, and the line the tool prints for it.
// The tool prints these lines; the page shows the same words beside the
// outcome's name.
#pragma once

#include <string>

namespace logtrim {

enum class run_outcome {
  done,
  usage,          ///< no log named: the usage line, exit status 0
  wrong_letters,  ///< the value of -d is refused
  wrong_cut,      ///< the value of -c is refused
  wrong_time,     ///< the value of -t is refused
  cannot_open,    ///< the log cannot be opened
  cannot_create,  ///< the copy cannot be created
  read_error,     ///< a read of the log failed
  write_error,    ///< a write of the copy failed
};

inline constexpr const char* USAGE_LINE = "Usage: logtrim [-o start:end -d [PDS]] file";

/// The outcome's name for the page: "write_error", "cannot_open", ...
[[nodiscard]] const char* outcome_code(run_outcome outcome);

/// The line the tool prints for the outcome, without its newline; `name`
/// is the file's name in "Can't open file NAME" and "Can't create file
/// NAME". "" for done.
[[nodiscard]] std::string outcome_message(run_outcome outcome, const std::string& name = "");

/// Prints that line, for every outcome but done.
void print_outcome(run_outcome outcome, const std::string& name = "");

/// The exit status of a run that ends so: 0 for done and usage, else 1.
[[nodiscard]] int exit_status(run_outcome outcome);

}  // namespace logtrim
