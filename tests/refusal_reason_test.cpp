// The plain reasons for refused ranges and spans of time, which the page
// shows beside the tool's own line: the one parser of each value gives
// them, and the tool refuses exactly the values that have one.
#include <gtest/gtest.h>

#include <string>

#include "cli/args.h"
#include "cli/cut_range.h"
#include "cli/time_span.h"
#include "sonarlog/run_options.h"

namespace logtrim {
namespace {

// Whether the tool takes `value` after `option`; where it does not, it
// prints `refusal` and nothing else.
bool tool_accepts(const char* option, const std::string& value, const std::string& refusal) {
  // parse_args is given the count 4, which must match the entries here; the log path follows the
  // value as on a real command line.
  const char* argv[] = {"logtrim", option, value.c_str(), "trip.sl2"};
  const char* log_path = nullptr;
  // Stdout is captured so the refusal line parse_args prints can be compared.
  testing::internal::CaptureStdout();
  int status = parse_args(4, argv, &log_path);
  std::string printed = testing::internal::GetCapturedStdout();
  // Whatever parse_args set in run_options is cleared so it cannot carry into the next case or
  // test.
  run_options = {};
  // A negative status counts as accepted and must print nothing; any other status must print
  // exactly the refusal line.
  EXPECT_EQ(printed, status < 0 ? "" : refusal);
  return status < 0;
}

std::string cut_refusal_reason(const char* value) {
  cut_range range;
  // An empty string from value_fault_reason stands for a value with no fault.
  return value_fault_reason(parse_cut_range(value, range));
}

std::string time_refusal_reason(const char* value) {
  time_span span;
  return value_fault_reason(parse_time_span(value, span));
}

TEST(cut_refusal_reason, names_what_is_wrong_where_the_tool_refuses) {
  const std::string after = "END must be above START";
  const std::string separators = "numbers without separators";
  const std::string digits = "whole numbers in digits alone, as 1000";
  const std::string range =
      "numbers from -2147483648 to 2147483647; END -1 keeps everything from START on";
  const std::string end_empty = "END empty: type -1 to keep everything from START on";
  const std::string start_empty = "START empty: type 0 to start at the first frame";
  // An empty reason marks a value the tool must accept. "-2147483648:5" fits a 32-bit int and so
  // gets the START reason, while "0:2147483648" is one past the largest int and gets the range
  // reason.
  const struct {
    const char* value;
    std::string reason;
  } cases[] = {
      {"100:200", ""}, {"0:-1", ""}, {"5:-1", ""}, {"-2:-1", ""}, {"1: 5", ""},
      // What the tool reads of these is 0:1, which it accepts.
      {"0:1e3", ""}, {"0:1,000", ""},
      {"500:100", after}, {"100:100", after}, {"5:-3", ""}, {"-1:-2", "START must be 0 or above"},
      {"-5:10", "START must be 0 or above"},
      {"1,000:2000", separators}, {"100:1,000", separators}, {"1.000:2000", separators},
      {"1 000:2000", separators}, {"1'000:2000", separators},
      {"1e3:5000", digits}, {"5:1e3", digits}, {"abc:5", digits}, {"1 :5", digits},
      {"+-5:10", digits}, {"5:x", digits},
      {"0:2147483648", range}, {"-2147483649:5", range}, {"99999999999:5", range},
      {"-2147483648:5", "START must be 0 or above"}, {"0:2147483647", ""},
      {"100:", end_empty}, {"100: ", end_empty}, {":100", start_empty}, {"", start_empty},
      {"5", "START and END: two numbers with a colon between them"},
  };
  // Each value is checked twice, so the reason text and the tool's refusal cannot disagree: a
  // reason is expected exactly where the tool refuses.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(cut_refusal_reason(c.value), c.reason);
    // -c is the option that takes the cut range.
    EXPECT_EQ(tool_accepts("-c", c.value, "Wrong cut argument\n"), c.reason.empty());
  }
}

TEST(time_refusal_reason, names_what_is_wrong_where_the_tool_refuses) {
  const std::string form = "times in digits, as 90, 1:30 or 1:05:00, without blanks or other signs";
  const std::string sixty = "minutes and seconds after a colon are two digits, 00 to 59";
  const std::string point = "one to three digits after the point, as 10:00.5";
  // 0-4294967.295 is accepted because 4294967.295 s is 4294967295 ms, the largest 32-bit count;
  // 1193:02:47.295 is the same time, since 1193*3600 + 2*60 + 47 = 4294967.
  const std::string largest = "times up to 1193:02:47.295, the largest the log's clock counts";
  const std::string from_empty = "FROM empty: type 0 to start at the log's start";
  // "1:00-60" is refused because both ends come to 60 seconds, while "90.5-", whose TO is empty,
  // is accepted.
  const struct {
    const char* value;
    std::string reason;
  } cases[] = {
      {"10:00-25:30", ""}, {"90.5-", ""}, {"0-1:05:00", ""}, {"0-4294967.295", ""},
      {"500-100", "TO must be after FROM"}, {"100-100", "TO must be after FROM"},
      {"1:00-60", "TO must be after FROM"},
      {"-100", from_empty}, {"", from_empty},
      {"1:5-2:00", sixty}, {"1:60-2:00", sixty}, {"0-1:2:03", sixty}, {"1:005-", sixty},
      {"1,5-3", form}, {"1 -3", form}, {"0- 3", form}, {"5-10-20", form}, {"+5-10", form},
      {"1:00:00:00-", "at most hours, minutes and seconds, as 1:05:00"},
      {"1.2345-", point}, {"1.-", point}, {"1.5:00-", point},
      {":30-1:00", "a time starts with a number, as 0:30"},
      {"4294968-", largest}, {"0-4294967.296", largest}, {"1193:02:48-", largest},
      {"10", "FROM and TO: two times with a hyphen between them"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(time_refusal_reason(c.value), c.reason);
    // -t is the option that takes the time span.
    EXPECT_EQ(tool_accepts("-t", c.value, "Wrong time argument\n"), c.reason.empty());
  }
}

}  // namespace
}  // namespace logtrim
