// The value of -c: a range of frame indices, START:END.
#pragma once

#include <cstdint>

#include "cli/value_fault.h"

namespace logtrim {

/// An inclusive range of frame indices, compared unsigned.
struct cut_range {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

/// Reads "START:END" as "%d:%d" reads it: white space may precede each
/// number, the colon follows the first number directly, anything after the
/// second number is not read. Each number lies in the signed 32-bit range
/// and is stored in two's complement; START must lie below END compared
/// unsigned, so that -1 as END means "to the last frame". Sets `range` and
/// returns none, or returns what is wrong.
[[nodiscard]] value_fault parse_cut_range(const char* text, cut_range& range);

}  // namespace logtrim
