/*
 * Maps each run_outcome to its name for the page, the line the tool prints and the exit status.
 * print_outcome builds on outcome_message and prints nothing for done. Usage exits 0 like done,
 * and every other outcome exits 1.
 */
#include "sonarlog/run_outcome.h"

#include <cstdio>

namespace logtrim {

const char* outcome_code(run_outcome outcome) {
  switch (outcome) {
    case run_outcome::done: return "done";
    case run_outcome::usage: return "usage";
    case run_outcome::wrong_letters: return "wrong_letters";
    case run_outcome::wrong_cut: return "wrong_cut";
    case run_outcome::wrong_time: return "wrong_time";
    case run_outcome::cannot_open: return "cannot_open";
    case run_outcome::cannot_create: return "cannot_create";
    case run_outcome::read_error: return "read_error";
    case run_outcome::write_error: return "write_error";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer, which then
  // gets an empty name.
  return "";
}

std::string outcome_message(run_outcome outcome, const std::string& name) {
  switch (outcome) {
    case run_outcome::done: return "";
    case run_outcome::usage: return USAGE_LINE;
    case run_outcome::wrong_letters: return "Wrong delete channel argument";
    case run_outcome::wrong_cut: return "Wrong cut argument";
    case run_outcome::wrong_time: return "Wrong time argument";
    case run_outcome::cannot_open: return "Can't open file " + name;
    case run_outcome::cannot_create: return "Can't create file " + name;
    case run_outcome::read_error: return "Read error!";
    case run_outcome::write_error: return "Write error!";
  }
  return "";
}

void print_outcome(run_outcome outcome, const std::string& name) {
  if (outcome == run_outcome::done) return;
  // puts adds the newline that outcome_message leaves off, so cannot_open with name "a.sl2" prints
  // "Can't open file a.sl2" on its own line.
  std::puts(outcome_message(outcome, name).c_str());
}

int exit_status(run_outcome outcome) {
  return outcome == run_outcome::done || outcome == run_outcome::usage ? 0 : 1;
}

}  // namespace logtrim
