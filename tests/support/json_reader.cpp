/*
 * A small recursive-descent JSON reader for the tests: one cursor walks the text while read_value
 * picks objects, arrays, strings, booleans, null or numbers by the first character. An error only
 * sets a flag, which stops the list loops. parse_json turns a failed or unfinished read into a
 * test failure and an empty value. Missing keys and out-of-range indices give a shared empty
 * value.
 */
#include "support/json_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace logtrim::test {

namespace {

// Lookups that find nothing return a reference to this default value, so chained lookups keep
// yielding it.
const json_value NOTHING;

struct reader {
  const std::string& text;
  std::size_t at = 0;
  // Once set, the flag is never cleared.
  bool failed = false;
};

void skip_blanks(reader& r) {
  while (r.at < r.text.size() && std::isspace(static_cast<unsigned char>(r.text[r.at]))) ++r.at;
}

bool take(reader& r, char c) {
  skip_blanks(r);
  if (r.at < r.text.size() && r.text[r.at] == c) {
    ++r.at;
    return true;
  }
  return false;
}

std::string read_string(reader& r) {
  std::string out;
  if (!take(r, '"')) {
    r.failed = true;
    return out;
  }
  while (r.at < r.text.size() && r.text[r.at] != '"') {
    char c = r.text[r.at++];
    if (c != '\\') {
      out += c;
      continue;
    }
    char e = r.at < r.text.size() ? r.text[r.at++] : '\0';
    if (e == 'u' && r.at + 4 <= r.text.size()) {
      // The answers escape control characters alone.
      out += static_cast<char>(std::strtol(r.text.substr(r.at, 4).c_str(), nullptr, 16));
      r.at += 4;
    } else {
      // Any other escape keeps its character, so \" gives a quote.
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
  }
  if (!take(r, '"')) r.failed = true;
  return out;
}

json_value read_value(reader& r) {
  json_value v;
  skip_blanks(r);
  if (r.at >= r.text.size()) {
    r.failed = true;
    return v;
  }
  char c = r.text[r.at];
  if (c == '{') {
    ++r.at;
    v.type = json_value::kind::object;
    if (take(r, '}')) return v;
    do {
      std::string key = read_string(r);
      if (!take(r, ':')) r.failed = true;
      // A repeated key overwrites the earlier value.
      v.fields[key] = read_value(r);
    } while (!r.failed && take(r, ','));
    if (!take(r, '}')) r.failed = true;
  } else if (c == '[') {
    ++r.at;
    v.type = json_value::kind::array;
    if (take(r, ']')) return v;
    do v.items.push_back(read_value(r));
    while (!r.failed && take(r, ','));
    if (!take(r, ']')) r.failed = true;
  } else if (c == '"') {
    v.type = json_value::kind::string;
    v.text = read_string(r);
  } else if (r.text.compare(r.at, 4, "true") == 0 || r.text.compare(r.at, 5, "false") == 0) {
    v.type = json_value::kind::boolean;
    v.boolean = c == 't';
    r.at += v.boolean ? 4 : 5;
  } else if (r.text.compare(r.at, 4, "null") == 0) {
    r.at += 4;
  } else {
    char* end = nullptr;
    v.type = json_value::kind::number;
    v.number = std::strtod(r.text.c_str() + r.at, &end);
    // If strtod consumed nothing, end equals the start and the cursor stays put.
    if (end == r.text.c_str() + r.at) r.failed = true;
    r.at = static_cast<std::size_t>(end - r.text.c_str());
  }
  return v;
}

}  // namespace

const json_value& json_value::operator[](const std::string& key) const {
  auto found = fields.find(key);
  return found == fields.end() ? NOTHING : found->second;
}

const json_value& json_value::operator[](std::size_t i) const {
  return i < items.size() ? items[i] : NOTHING;
}

json_value parse_json(const std::string& text) {
  reader r{text};
  json_value v = read_value(r);
  skip_blanks(r);
  // Only blanks may follow the value.
  if (r.failed || r.at != text.size()) {
    ADD_FAILURE() << "not JSON: " << text;
    return {};
  }
  return v;
}

}  // namespace logtrim::test
