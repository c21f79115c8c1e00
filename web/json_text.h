// JSON text of the page's answers: the library hands the page numbers and
// names as data, never text for the page to pick apart.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace logtrim::json {

/// A string, quoted and escaped.
[[nodiscard]] std::string quoted(std::string_view text);

/// A number as JSON writes it, exactly enough to read back the same
/// double; "null" for NaN and the infinities, which JSON lacks.
[[nodiscard]] std::string number(double value);

[[nodiscard]] std::string boolean(bool value);

/// {"key": value, ...}, each value already JSON text.
[[nodiscard]] std::string object(std::initializer_list<std::pair<std::string_view, std::string>> fields);
[[nodiscard]] std::string object(const std::vector<std::pair<std::string, std::string>>& fields);

/// [item, ...], each item already JSON text.
[[nodiscard]] std::string array(const std::vector<std::string>& items);

}  // namespace logtrim::json
