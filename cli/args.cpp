#include "cli/args.h"

#include <cctype>
#include <cstdint>

#include "cli/cut_range.h"
#include "cli/time_span.h"
#include "sonarlog/channels.h"
#include "sonarlog/run_options.h"

namespace logtrim {

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The first word of `text` must be made of the letters P, D and S in any
// case; each adds its channel group to `dropped`.
value_fault parse_delete_letters(const char* text, dropped_groups& dropped) {
  const char* p = text;
  while (is_blank(*p)) ++p;
  if (*p == '\0') return value_fault::no_letters;
  for (; *p != '\0' && !is_blank(*p); ++p) {
    switch (lower(*p)) {
      case 'p':
        dropped.traditional = true;
        break;
      case 'd':
        dropped.downscan = true;
        break;
      case 's':
        dropped.sidescan = true;
        break;
      default:
        return value_fault::not_a_letter;
    }
  }
  return value_fault::none;
}

// Reads the value of one option into run_options: the letters add up, a
// range or a span of time replaces the one before.
value_fault read_value(char option, const char* text) {
  run_options_record& o = run_options;
  value_fault fault = value_fault::none;
  if (option == 'd') {
    dropped_groups dropped = run_dropped_groups();
    // The letters before a wrong one stay set, as they are read.
    fault = parse_delete_letters(text, dropped);
    o.delete_traditional = dropped.traditional;
    o.delete_downscan = dropped.downscan;
    o.delete_sidescan = dropped.sidescan;
  } else if (option == 'c') {
    cut_range range;
    fault = parse_cut_range(text, range);
    if (fault == value_fault::none) {
      o.cut_start = range.start;
      o.cut_end = range.end;
      o.cut_by_time = false;
    }
  } else {
    time_span span;
    fault = parse_time_span(text, span);
    if (fault == value_fault::none) {
      o.time_from = span.from;
      o.time_to = span.to;
      o.time_to_end = span.to_end;
      o.cut_by_time = true;
    }
  }
  return fault;
}

run_outcome refusal_of(char option) {
  return option == 'd' ? run_outcome::wrong_letters
         : option == 'c' ? run_outcome::wrong_cut
                         : run_outcome::wrong_time;
}

}  // namespace

parsed_args read_args(int argc, const char* const* argv) {
  if (argc <= 1) return {.outcome = run_outcome::usage};
  // A lone argument is the log's path, whatever it looks like.
  if (argc == 2) {
    run_options.info_only = true;
    return {.log_path = argv[1]};
  }
  run_options.info_only = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-') return {.log_path = arg};
    // Only the second character names the option: -d, -D and -delete are
    // one option, and a value glued to it is not read.
    char option = lower(arg[1]);
    if (option != 'd' && option != 'c' && option != 't') continue;
    if (i + 1 >= argc) {
      // -c last is skipped; -d or -t last has no value.
      if (option == 'c') continue;
      return {.outcome = refusal_of(option),
              .fault = option == 'd' ? value_fault::no_letters : value_fault::from_empty};
    }
    if (value_fault fault = read_value(option, argv[++i]); fault != value_fault::none)
      return {.outcome = refusal_of(option), .fault = fault};
  }
  return {.outcome = run_outcome::usage};
}

int parse_args(int argc, const char* const* argv, const char** log_path) {
  parsed_args parsed = read_args(argc, argv);
  if (parsed.outcome == run_outcome::done) {
    *log_path = parsed.log_path;
    return -1;
  }
  print_outcome(parsed.outcome);
  return exit_status(parsed.outcome);
}

}  // namespace logtrim
