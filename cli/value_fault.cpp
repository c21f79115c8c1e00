/*
 * Gives each value_fault two strings: a code that names the fault for the page, and a reason in
 * plain words. words_of holds the only table. value_fault_code and value_fault_reason each look up
 * the pair and return one of its members. The strings are literals, so the returned pointers stay
 * valid for the whole run.
 */
#include "cli/value_fault.h"

namespace logtrim {

namespace {

struct fault_words {
  const char* code;
  const char* reason;
};

fault_words words_of(value_fault fault) {
  switch (fault) {
    // none has a code but an empty reason, since no value was refused.
    case value_fault::none: return {"none", ""};
    case value_fault::start_empty:
      return {"start_empty", "START empty: type 0 to start at the first frame"};
    case value_fault::end_empty:
      // END -1 works because parse_cut_range stores it as 4294967295, which lies above any START.
      return {"end_empty", "END empty: type -1 to keep everything from START on"};
    case value_fault::no_colon:
      return {"no_colon", "START and END: two numbers with a colon between them"};
    case value_fault::separators: return {"separators", "numbers without separators"};
    case value_fault::not_digits:
      return {"not_digits", "whole numbers in digits alone, as 1000"};
    case value_fault::out_of_range:
      // These bounds are the signed 32-bit range that read_number in cli/cut_range.cpp enforces.
      return {"out_of_range",
              "numbers from -2147483648 to 2147483647; END -1 keeps everything from START on"};
    case value_fault::start_negative: return {"start_negative", "START must be 0 or above"};
    case value_fault::end_not_above: return {"end_not_above", "END must be above START"};
    case value_fault::from_empty:
      return {"from_empty", "FROM empty: type 0 to start at the log's start"};
    case value_fault::no_hyphen:
      return {"no_hyphen", "FROM and TO: two times with a hyphen between them"};
    case value_fault::time_form:
      return {"time_form",
              "times in digits, as 90, 1:30 or 1:05:00, without blanks or other signs"};
    case value_fault::fraction:
      return {"fraction", "one to three digits after the point, as 10:00.5"};
    case value_fault::too_many_fields:
      return {"too_many_fields", "at most hours, minutes and seconds, as 1:05:00"};
    case value_fault::starts_with_colon:
      return {"starts_with_colon", "a time starts with a number, as 0:30"};
    case value_fault::sixty:
      return {"sixty", "minutes and seconds after a colon are two digits, 00 to 59"};
    case value_fault::too_large:
      // 1193:02:47.295 is 4294967295 ms, the largest time parse_time_span accepts.
      return {"too_large", "times up to 1193:02:47.295, the largest the log's clock counts"};
    case value_fault::to_not_after_from: return {"to_not_after_from", "TO must be after FROM"};
    case value_fault::no_letters:
      return {"no_letters", "LETTERS empty: P, D or S, as ps"};
    case value_fault::not_a_letter:
      return {"not_a_letter", "the letters P, D and S alone, in any case"};
  }
  // This is reached only for a value outside the enumerators, such as one cast from an integer;
  // both strings are then empty.
  return {"", ""};
}

}  // namespace

const char* value_fault_code(value_fault fault) { return words_of(fault).code; }

const char* value_fault_reason(value_fault fault) { return words_of(fault).reason; }

}  // namespace logtrim
