#include "cli/cut_range.h"

#include <cctype>
#include <cstring>
#include <string>

namespace logtrim {

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_blank(const std::string& s) {
  for (char c : s)
    if (!is_blank(c)) return false;
  return true;
}

// A digit, one of the marks people write between thousands, and a digit:
// "1,000", "1.000", "1'000", "1 000".
bool has_separator(const std::string& s) {
  for (std::size_t i = 1; i + 1 < s.size(); ++i)
    if (is_digit(s[i - 1]) && s[i] != '\0' && std::strchr(",.'_ ", s[i]) && is_digit(s[i + 1]))
      return true;
  return false;
}

enum class number { read, malformed, out_of_range };

// Reads a number as "%d" does: blanks, an optional sign, digits, within the
// signed 32-bit range. `rest` is what follows the digits.
number read_number(const std::string& s, std::int64_t& value, std::string& rest) {
  std::size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i == s.size() || !is_digit(s[i])) return number::malformed;
  // Past 2^31 the number only has to stay too large.
  constexpr std::int64_t LIMIT = std::int64_t{INT32_MAX} + 1;
  std::int64_t magnitude = 0;
  for (; i < s.size() && is_digit(s[i]); ++i)
    if (magnitude <= LIMIT) magnitude = magnitude * 10 + (s[i] - '0');
  rest = s.substr(i);
  value = negative ? -magnitude : magnitude;
  if (magnitude > LIMIT || value > INT32_MAX) return number::out_of_range;
  return number::read;
}

}  // namespace

value_fault parse_cut_range(const char* text_in, cut_range& range) {
  const std::string text = text_in;
  std::size_t colon = text.find(':');
  if (colon == std::string::npos)
    return all_blank(text) ? value_fault::start_empty : value_fault::no_colon;
  // The first number must end at the first colon: nothing may stand between.
  std::string start = text.substr(0, colon);
  std::string end = text.substr(colon + 1);
  if (all_blank(start)) return value_fault::start_empty;
  if (all_blank(end)) return value_fault::end_empty;

  std::int64_t first = 0;
  std::int64_t last = 0;
  std::string start_rest;
  std::string end_rest;
  number start_read = read_number(start, first, start_rest);
  number end_read = read_number(end, last, end_rest);
  // Anything after END is not read.
  if (start_read == number::read && start_rest.empty() && end_read == number::read &&
      static_cast<std::uint32_t>(first) < static_cast<std::uint32_t>(last)) {
    range = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)};
    return value_fault::none;
  }

  if (has_separator(start) || has_separator(end)) return value_fault::separators;
  if (start_read == number::malformed || end_read == number::malformed ||
      (start_read == number::read && !start_rest.empty()) ||
      (end_read == number::read && !all_blank(end_rest)))
    return value_fault::not_digits;
  if (start_read == number::out_of_range || end_read == number::out_of_range)
    return value_fault::out_of_range;
  if (first < 0) return value_fault::start_negative;
  return value_fault::end_not_above;
}

}  // namespace logtrim
