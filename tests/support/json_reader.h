// Reads the page's JSON answers in tests: a small parser into a tree.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace logtrim::test {

struct json_value {
  enum class kind { null, boolean, number, string, array, object } type = kind::null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<json_value> items;
  std::map<std::string, json_value> fields;

  /// The field `key` of an object; a null value when there is none.
  [[nodiscard]] const json_value& operator[](const std::string& key) const;
  /// Item `i` of an array; a null value past its end.
  [[nodiscard]] const json_value& operator[](std::size_t i) const;
  [[nodiscard]] bool is_null() const { return type == kind::null; }
};

/// Parses `text`; a test fails (and a null value comes back) where it is
/// not JSON.
[[nodiscard]] json_value parse_json(const std::string& text);

}  // namespace logtrim::test
