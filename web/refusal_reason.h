// Why the tool refuses a range or a span of time, in plain words for the
// page's user, beside the tool's own "Wrong cut argument" or "Wrong time
// argument". The tool's parser decides; these only explain its refusals.
#pragma once

#include <string>

namespace logtrim {

/// Why the -c value "START:END" is refused: "" when the tool accepts it.
[[nodiscard]] std::string cut_refusal_reason(const char* value);

/// Why the -t value "FROM-TO" is refused: "" when the tool accepts it.
[[nodiscard]] std::string time_refusal_reason(const char* value);

}  // namespace logtrim
