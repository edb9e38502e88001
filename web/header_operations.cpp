/*
 * Text helpers for code-page-936 strings, in which a byte from 0x81 to 0xFE starts a two-byte
 * character. Every search walks forward from a known boundary one character at a time, so
 * findText, splitText and the functions built on them never match inside a character. Header
 * helpers split blocks at CRLF and work line by line; the cookie helpers split at "; ", key items
 * by the trimmed text before "=", and mergeCookieText combines extracted Set-Cookie items with the
 * caller's cookies.
 */
#include "web/header_operations.h"

#include <algorithm>
#include <unordered_set>

namespace nc {
namespace {

// The full-width space is two of these bytes; trimText removes only whole pairs.
constexpr char kFullWidthSpaceByte = '\xA1';

// A lead byte in the last position has no trail byte, so the walkers step over it as one byte.
bool isLeadByte(unsigned char byte) {
  return byte >= 0x81 && byte <= 0xFE;
}

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first boundary at or after `from` when walking character by character from `start`, which
// must itself be a character boundary.
std::size_t boundaryAtOrAfter(std::string_view text, std::size_t start, std::size_t from) {
  // A `from` inside a character rounds up: in "\xB0\xA1ab" with `from` 1 the walk steps from 0 to
  // 2 and returns 2.
  std::size_t i = start;
  while (i < from && i < text.size()) {
    i += (isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
  }
  return i;
}

// Searches from `start`, which must be a character boundary; a match only begins on a boundary.
template <typename Equal>
std::size_t findFromBoundary(std::string_view text, std::string_view needle, std::size_t start, Equal equal) {
  // An empty needle matches at once at `start`, even when that is the text's end, since `last`
  // then equals the size.
  if (needle.size() > text.size()) return kNotFound;
  std::size_t last = text.size() - needle.size();
  for (std::size_t i = start; i <= last;) {
    bool match = true;
    for (std::size_t k = 0; k < needle.size(); ++k) {
      if (!equal(text[i + k], needle[k])) {
        match = false;
        break;
      }
    }
    if (match) return i;
    if (i == text.size()) break;
    // Stepping a whole character means a trail byte is never tried as a start: searching A1 A1 in
    // B0 A1 A1 A1 skips offset 1 and finds offset 2.
    i += (isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
  }
  return kNotFound;
}

bool sameByte(char a, char b) {
  return a == b;
}
bool sameLetter(char a, char b) {
  return lowerAscii(a) == lowerAscii(b);
}

// Repeats forward searches, each from the boundary after the previous match's first byte, so
// overlapping matches count; ": " in "a: b: c" is found at 1, then 4, giving 4.
std::size_t findLast(std::string_view text, std::string_view marker) {
  std::size_t found = kNotFound;
  std::size_t at = findFromBoundary(text, marker, 0, sameByte);
  while (at != kNotFound) {
    found = at;
    if (at == text.size()) break;  // an empty marker matches at the very end last
    at = findFromBoundary(text, marker, boundaryAtOrAfter(text, at, at + 1), sameByte);
  }
  return found;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// `from` may equal the size, where only an empty needle is found.
std::size_t findText(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) return kNotFound;
  return findFromBoundary(text, needle, boundaryAtOrAfter(text, 0, from), sameByte);
}

std::size_t findTextIgnoreCase(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) return kNotFound;
  return findFromBoundary(text, needle, boundaryAtOrAfter(text, 0, from), sameLetter);
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (!sameLetter(text[i], prefix[i])) return false;
  }
  return true;
}

std::vector<Text> splitText(std::string_view text, std::string_view separator) {
  std::vector<Text> pieces;
  if (text.empty()) return pieces;
  // Without this the loop would never advance, since an empty separator matches where it starts.
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  // Each search starts where the last separator ended, a boundary, so the walk is one pass.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t at = findFromBoundary(text, separator, start, sameByte);
    if (at == kNotFound) {
      pieces.emplace_back(text.substr(start));
      break;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  return pieces;
}

Text joinText(const std::vector<Text>& pieces, std::string_view separator) {
  Text joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) joined += Text(separator);
    joined += pieces[i];
  }
  return joined;
}

// Only blanks and whole A1 A1 pairs are removed; tabs and line breaks stay.
Text trimText(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end) {
    if (text[begin] == ' ') {
      ++begin;
    } else if (begin + 1 < end && text[begin] == kFullWidthSpaceByte && text[begin + 1] == kFullWidthSpaceByte) {
      begin += 2;
    } else {
      break;
    }
  }
  while (end > begin) {
    if (text[end - 1] == ' ') {
      --end;
    } else if (end - begin >= 2 && text[end - 1] == kFullWidthSpaceByte && text[end - 2] == kFullWidthSpaceByte) {
      end -= 2;
    } else {
      break;
    }
  }
  return Text(text.substr(begin, end - begin));
}

Text capitaliseFirst(std::string_view text) {
  Text result(text);
  if (!result.empty() && result[0] >= 'a' && result[0] <= 'z') result[0] = static_cast<char>(result[0] - 'a' + 'A');
  return result;
}

// The colon is found on a character boundary; lines without one, including empty ones, are
// dropped.
Text normaliseHeaders(std::string_view headerBlock) {
  std::vector<Text> kept;
  for (const Text& line : splitText(headerBlock, kCrlf)) {
    std::size_t colon = findText(line, ":");
    if (colon == kNotFound) continue;
    std::vector<Text> nameParts = splitText(std::string_view(line).substr(0, colon), "-");
    for (Text& part : nameParts) part = capitaliseFirst(part);
    Text name = joinText(nameParts, "-");
    // The rebuilt name is never longer than the text before the colon but can be shorter, since a
    // trailing dash yields no last piece: "x-: v" gives name "X", and the rest "-: v" restores the
    // dash.
    kept.push_back(name + line.substr(std::min(name.size(), line.size())));
  }
  return joinText(kept, kCrlf);
}

Text textAfterLast(std::string_view text, std::string_view marker) {
  std::size_t at = findLast(text, marker);
  if (at == kNotFound) return {};
  return Text(text.substr(at + marker.size()));
}

// The prefix test is case-sensitive and the first line starting with `name` decides: "Location-Id:
// 5" for "Location" gives empty text, since it lacks "Location: ", and later lines are not looked
// at.
Text headerValue(std::string_view headerBlock, std::string_view name) {
  for (const Text& line : splitText(headerBlock, kCrlf)) {
    if (startsWith(line, name)) return textAfterLast(line, Text(name) + ": ");
  }
  return {};
}

Text headerLineName(std::string_view line) {
  std::size_t colon = line.find(':');
  return colon == std::string_view::npos ? Text() : trimText(line.substr(0, colon));
}

Text headerLineValue(std::string_view line) {
  std::size_t colon = line.find(':');
  return colon == std::string_view::npos ? Text() : trimText(line.substr(colon + 1));
}

// Each item is the trimmed text between the prefix and the first ";" after it; a line without ";"
// gives nothing. "Set-Cookie: sid=42; Path=/" yields "sid=42".
Text extractSetCookies(const std::vector<Text>& lines) {
  static constexpr std::string_view kSetCookie = "set-cookie:";
  Text result;
  for (const Text& line : lines) {
    if (!startsWithIgnoreCase(line, kSetCookie)) continue;
    std::size_t semicolon = findText(line, ";", kSetCookie.size());
    if (semicolon == kNotFound) continue;
    Text cookie = trimText(std::string_view(line).substr(kSetCookie.size(), semicolon - kSetCookie.size()));
    if (!result.empty()) result += "; ";
    result += cookie;
  }
  return result;
}

Text cookieName(std::string_view item) {
  std::size_t equals = findText(item, "=");
  return trimText(equals == kNotFound ? item : item.substr(0, equals));
}

bool hasCookieNamed(const std::vector<Text>& items, std::string_view name) {
  for (const Text& item : items) {
    if (cookieName(item) == name) return true;
  }
  return false;
}

int indexOfItem(const std::vector<Text>& items, std::string_view text) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<int>(i) + 1;
  }
  return -1;
}

// The first occurrence of each exact piece is kept, in order; "a; b; a" with "; " gives "a; b".
// The final resize drops the separator after the last piece.
Text removeDuplicateItems(std::string_view text, std::string_view separator) {
  std::unordered_set<Text> kept;  // answers indexOfItem over the kept pieces in constant time
  Text result;
  for (const Text& piece : splitText(text, separator)) {
    if (!kept.insert(piece).second) continue;
    result += piece;
    result += Text(separator);
  }
  result.resize(result.size() >= separator.size() ? result.size() - separator.size() : 0);
  return result;
}

Text mergeCookieText(Text& oldCookies, Text& newCookies) {
  static constexpr std::string_view kItemSeparator = "; ";
  static constexpr std::string_view kDeletedSuffix = "=deleted";
  for (Text* cookies : {&oldCookies, &newCookies}) {
    *cookies = trimText(*cookies);
    // A trailing ";" becomes "; " so that splitting treats it as a separator: "a=1;" yields the
    // item "a=1" instead of "a=1;".
    if (!cookies->empty() && cookies->back() == ';') *cookies += ' ';
  }
  std::vector<Text> working = splitText(newCookies, kItemSeparator);
  // The names in the working list, kept beside it so that hasCookieNamed is one look-up.
  std::unordered_set<Text> workingNames;
  for (const Text& item : working) workingNames.insert(cookieName(item));
  for (const Text& item : splitText(oldCookies, kItemSeparator)) {
    // New items come first and an old item is kept only when its name is still free, so new values
    // win: old "a=1; b=2" with new "b=3" gives "b=3; a=1".
    if (workingNames.insert(cookieName(item)).second) working.push_back(item);
  }
  Text result;
  for (const Text& item : working) {
    // A new "b=deleted" claims the name b before the old value is seen, so both go: old "b=2; a=1"
    // with it gives "a=1".
    if (endsWith(item, kDeletedSuffix)) continue;
    result += item;
    result += Text(kItemSeparator);
  }
  result.resize(result.size() >= kItemSeparator.size() ? result.size() - kItemSeparator.size() : 0);
  // Removes only items repeated byte for byte; two new items with one name but different values
  // both remain.
  result = removeDuplicateItems(result, kItemSeparator);
  oldCookies = result;
  return result;
}

}  // namespace nc
