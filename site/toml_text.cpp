/*
 * Turns text into TOML string tokens: a single-quoted literal when nothing in it needs escaping,
 * otherwise a double-quoted basic string escaped one character at a time. Arrays join those tokens
 * on one line.
 */
#include "site/toml_text.h"

#include <algorithm>
#include <cstdio>

namespace nc {
namespace {

constexpr char kDelete = 0x7f;

bool isControl(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == kDelete;
}

std::string escaped(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      break;
  }
  if (!isControl(c)) return std::string(1, c);
  char code[sizeof("\\u0000")];
  std::snprintf(code, sizeof(code), "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
  return code;
}

}  // namespace

std::string tomlString(std::string_view text) {
  // Bytes of 0x80 and above are not control characters here, so UTF-8 text stays in literal form
  // unless it holds a quote.
  const bool literal = std::none_of(text.begin(), text.end(), [](char c) { return c == '\'' || isControl(c); });
  if (literal) return "'" + std::string(text) + "'";
  std::string quoted = "\"";
  for (char c : text) quoted += escaped(c);
  return quoted + "\"";
}

std::string tomlStringArray(const std::vector<std::string>& texts) {
  std::string array = "[";
  // The array holds only "[" until its first element, so size > 1 puts ", " before each later
  // element.
  for (const std::string& text : texts) array += (array.size() > 1 ? ", " : "") + tomlString(text);
  return array + "]";
}

}  // namespace nc
