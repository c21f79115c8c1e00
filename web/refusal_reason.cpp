/*
 * Explains in plain words why the tool refuses a -c range or a -t span. Each public function first
 * checks whether the value is accepted and returns "" if so. Otherwise it tests possible causes in
 * a fixed order and returns the first one that matches. The cut check reads its numbers with
 * read_number. The time checks call parse_time_span and then use time_form_reason to find which
 * single time is badly formed.
 */
#include "web/refusal_reason.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "cli/time_span.h"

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
  // Starting at 1 and stopping one short of the end keeps s[i-1] and s[i+1] in bounds, so strings
  // under three characters never match. The '\0' test is needed because strchr also finds the
  // terminator.
  for (std::size_t i = 1; i + 1 < s.size(); ++i)
    if (is_digit(s[i - 1]) && s[i] != '\0' && std::strchr(",.'_ ", s[i]) && is_digit(s[i + 1]))
      return true;
  return false;
}

enum class number { read, malformed, out_of_range };

// Reads a number as the tool's -c does: blanks, an optional sign, digits,
// within the signed 32-bit range. `rest` is what follows the digits.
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

// Why one time of -t is refused, or "" when the tool reads it.
std::string time_form_reason(const std::string& time) {
  time_span span;
  // Appending "-" makes a span with an empty TO, so the tool's own parser judges this one time
  // alone.
  if (parse_time_span((time + "-").c_str(), span)) return "";
  if (time.find_first_not_of("0123456789:.") != std::string::npos)
    return "times in digits, as 90, 1:30 or 1:05:00, without blanks or other signs";
  std::size_t point = time.find('.');
  std::string fields = time.substr(0, point);
  if (point != std::string::npos) {
    std::string fraction = time.substr(point + 1);
    if (fraction.empty() || fraction.size() > 3 || fraction.find_first_not_of("0123456789") !=
                                                       std::string::npos)
      return "one to three digits after the point, as 10:00.5";
  }
  std::size_t colons = 0;
  for (char c : fields) colons += c == ':';
  if (colons > 2) return "at most hours, minutes and seconds, as 1:05:00";
  if (fields.empty() || fields[0] == ':') return "a time starts with a number, as 0:30";
  for (std::size_t colon = fields.find(':'); colon != std::string::npos;
       colon = fields.find(':', colon + 1)) {
    // When there is no next colon, the npos arithmetic wraps and takes the rest of the string. For
    // example, "1:5" yields "5", which is refused for having one digit.
    std::string field = fields.substr(colon + 1, fields.find(':', colon + 1) - colon - 1);
    if (field.size() != 2 || field[0] > '5')
      return "minutes and seconds after a colon are two digits, 00 to 59";
  }
  // The form passed every check but the parser still refused it, so the time is taken as too
  // large.
  return "times up to 1193:02:47.295, the largest the log's clock counts";
}

}  // namespace

std::string cut_refusal_reason(const char* value) {
  const std::string text = value;
  const std::string start_empty = "START empty: type 0 to start at the first frame";
  std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    // With no colon, blank text counts as an empty START.
    if (all_blank(text)) return start_empty;
    return "START and END: two numbers with a colon between them";
  }
  std::string start = text.substr(0, colon);
  std::string end = text.substr(colon + 1);
  if (all_blank(start)) return start_empty;
  if (all_blank(end)) return "END empty: type -1 to keep everything from START on";

  std::int64_t first = 0;
  std::int64_t last = 0;
  std::string start_rest;
  std::string end_rest;
  // The acceptance test compares as unsigned 32-bit. END -1 becomes 4294967295, which is above
  // every START from 0. A negative START such as -5 becomes 4294967291 and fails.
  number start_read = read_number(start, first, start_rest);
  number end_read = read_number(end, last, end_rest);
  // The colon must follow START at once; anything after END is not read.
  if (start_read == number::read && start_rest.empty() && end_read == number::read &&
      static_cast<std::uint32_t>(first) < static_cast<std::uint32_t>(last))
    return "";

  if (has_separator(start) || has_separator(end)) return "numbers without separators";
  // A blank tail after END is not counted as malformed here.
  if (start_read == number::malformed || end_read == number::malformed ||
      (start_read == number::read && !start_rest.empty()) ||
      (end_read == number::read && !all_blank(end_rest)))
    return "whole numbers in digits alone, as 1000";
  if (start_read == number::out_of_range || end_read == number::out_of_range)
    return "numbers from -2147483648 to 2147483647; END -1 keeps everything from START on";
  // From here on both numbers were read in range, so the only causes left are the order of START
  // and END.
  if (first < 0) return "START must be 0 or above";
  return "END must be above START";
}

std::string time_refusal_reason(const char* value) {
  time_span span;
  if (parse_time_span(value, span)) return "";
  const std::string text = value;
  std::size_t dash = text.find('-');
  std::string from = text.substr(0, dash);
  // FROM is checked before the hyphen, so an empty value or one starting with "-" reports FROM
  // empty.
  if (from.empty()) return "FROM empty: type 0 to start at the log's start";
  if (dash == std::string::npos) return "FROM and TO: two times with a hyphen between them";
  std::string to = text.substr(dash + 1);
  // FROM is checked before TO, and the first bad one is reported. An empty TO is skipped because
  // the tool allows it.
  for (const std::string& time : {from, to}) {
    if (time.empty()) continue;
    std::string why = time_form_reason(time);
    if (!why.empty()) return why;
  }
  // Both times are well formed, so the refusal comes from their order.
  return "TO must be after FROM";
}

}  // namespace logtrim
