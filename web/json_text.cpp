/*
 * Builds JSON text by joining strings: quoted, number and boolean encode single values, and object
 * and array wrap pieces that are already JSON, so callers nest them by passing one call's result
 * into another. Nothing is parsed or checked.
 */
#include "web/json_text.h"

#include <cmath>
#include <cstdio>

namespace logtrim::json {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  // Whole numbers up to 2^53 as integers; the rest with the 17 digits that
  // give back the same double.
  if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0)
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string boolean(bool value) { return value ? "true" : "false"; }

// Shared by both object overloads; any range of pairs whose key converts to string_view works.
template <typename Fields>
std::string object_of(const Fields& fields) {
  std::string out = "{";
  for (const auto& [key, value] : fields) {
    // A size above 1 means a field already follows the brace, so each field but the first gets a
    // comma.
    if (out.size() > 1) out += ',';
    out += quoted(key) + ":" + value;
  }
  return out + "}";
}

std::string object(std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  return object_of(fields);
}

std::string object(const std::vector<std::pair<std::string, std::string>>& fields) {
  return object_of(fields);
}

std::string array(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const std::string& item : items) {
    if (out.size() > 1) out += ',';
    out += item;
  }
  return out + "]";
}

}  // namespace logtrim::json
