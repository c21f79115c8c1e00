// What is wrong with the value of an option: each value parser of the
// command line says which rule a refused value breaks, and these are the
// plain words for it. The tool prints its own one line for a refused value
// ("Wrong cut argument"); the page shows these words beside it.
#pragma once

namespace logtrim {

enum class value_fault {
  none,
  // -c START:END
  start_empty,
  end_empty,
  no_colon,
  separators,
  not_digits,
  out_of_range,
  start_negative,
  end_not_above,
  // -t FROM-TO
  from_empty,
  no_hyphen,
  time_form,
  fraction,
  too_many_fields,
  starts_with_colon,
  sixty,
  too_large,
  to_not_after_from,
  // -d LETTERS
  no_letters,
  not_a_letter,
};

/// The fault's name for the page: "end_not_above", ...
[[nodiscard]] const char* value_fault_code(value_fault fault);

/// The plain words for it: "END must be above START"; "" for none.
[[nodiscard]] const char* value_fault_reason(value_fault fault);

}  // namespace logtrim
