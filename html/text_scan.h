// Small helpers the module's hand-written readers share (selectors, XPath names, charset
// declarations, text layout): HTML white space, case folding of ASCII letters only (never locale
// dependent), and character positions for messages. Pure; safe from any thread. Internal to html/.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace nc {

// HTML's (and CSS's) white space: space, tab, line feed, carriage return, form feed.
inline constexpr std::string_view kHtmlSpaces = " \t\n\r\f";

inline bool isHtmlSpace(char c) {
  return kHtmlSpaces.find(c) != std::string_view::npos;
}

inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string asciiLowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), asciiLower);
  return out;
}

inline std::string asciiUppered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
  return out;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// Whether `c` continues a UTF-8 sequence rather than starting a character.
inline bool isUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The 1-based position, counted in characters, of the byte at `offset` in UTF-8 `text`.
inline std::size_t characterPosition(std::string_view text, std::size_t offset) {
  std::string_view before = text.substr(0, std::min(offset, text.size()));
  return 1 + static_cast<std::size_t>(
                 std::count_if(before.begin(), before.end(), [](char c) { return !isUtf8Continuation(c); }));
}

}  // namespace nc
