/*
 * Escapes UTF-8 text for HTML. entityText walks the bytes and turns the four markup characters
 * into named entities. Each of the seven typographic marks in kMarks becomes the form markEntity
 * picks for the style, and every other byte, including those of other multibyte characters, is
 * copied unchanged.
 */
#include "demo-site/entity_text.h"

#include <array>

namespace nc::demo {
namespace {

struct Mark {
  std::string_view utf8;
  std::string_view name;
  char32_t codePoint;
};

constexpr std::array<Mark, 7> kMarks = {{
    {"“", "ldquo", U'“'},
    {"”", "rdquo", U'”'},
    {"‘", "lsquo", U'‘'},
    {"’", "rsquo", U'’'},
    {"…", "hellip", U'…'},
    {"—", "mdash", U'—'},
    {"·", "middot", U'·'},
}};

// Builds hexadecimal digits by taking four bits at a time from the low end and inserting each in
// front, in upper case: U+2026 gives "&#x2026;", and decimal style gives "&#8230;".
std::string reference(char32_t codePoint, bool hexadecimal) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (!hexadecimal) return "&#" + std::to_string(static_cast<std::uint32_t>(codePoint)) + ";";
  std::string digits;
  for (auto value = static_cast<std::uint32_t>(codePoint); value != 0; value >>= 4) {
    digits.insert(digits.begin(), kHex[value & 15]);
  }
  return "&#x" + digits + ";";
}

std::string markEntity(const Mark& mark, EntityStyle style) {
  switch (style) {
    case EntityStyle::named:
      return "&" + std::string(mark.name) + ";";
    case EntityStyle::decimal:
      return reference(mark.codePoint, false);
    case EntityStyle::hexadecimal:
      return reference(mark.codePoint, true);
    case EntityStyle::literal:
      break;
  }
  // The literal style, and any value the switch does not name, give back the mark's own UTF-8
  // bytes.
  return std::string(mark.utf8);
}

}  // namespace

std::string entityText(std::string_view utf8, EntityStyle style) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const char c = utf8[i];
    // The markup characters are single ASCII bytes, while every mark begins with a non-ASCII byte,
    // so the two checks cannot both match at one position.
    if (c == '&' || c == '<' || c == '>' || c == '"') {
      out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&quot;";
      ++i;
      continue;
    }
    const Mark* mark = nullptr;
    for (const Mark& candidate : kMarks) {
      // A match moves the position past all of the mark's bytes, so a multibyte mark is never
      // split or copied byte by byte.
      if (utf8.substr(i).starts_with(candidate.utf8)) mark = &candidate;
    }
    if (mark != nullptr) {
      out += markEntity(*mark, style);
      i += mark->utf8.size();
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace nc::demo
