/*
 * Implements textBetween: both markers first get the quote marker replaced, then the start marker
 * is searched from the given position and the end marker from just past it. The search is either a
 * plain byte search or an ASCII-caseless one through findFrom.
 */
#include "download/text_between.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "text/code_page.h"

namespace nc {
namespace {

constexpr char kQuote = '"';
// Written in a marker where a double quote is meant.
constexpr std::string_view kQuoteMarker = "#引号";

Text replaceQuoteMarker(std::string_view marker) {
  static const Text quoteMarker = utf8ToText(kQuoteMarker);
  Text result(marker);
  // Searching again from at + 1 steps past the double quote just written, so each marker
  // occurrence in the original is replaced once and the scan goes on from there.
  for (std::size_t at = result.find(quoteMarker); at != Text::npos; at = result.find(quoteMarker, at + 1)) {
    result.replace(at, quoteMarker.size(), 1, kQuote);
  }
  return result;
}

bool sameAsciiCaseless(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

std::size_t findFrom(std::string_view text, std::string_view needle, std::size_t from, bool ignoreCase) {
  // A start past the end gives npos here, before std::search could be handed an iterator beyond
  // text.end().
  if (from > text.size()) return std::string_view::npos;
  if (!ignoreCase) return text.find(needle, from);
  const auto found = std::search(text.begin() + from, text.end(), needle.begin(), needle.end(), sameAsciiCaseless);
  return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

}  // namespace

Text textBetween(const Text& text, TextRef startMarker, TextRef endMarker, std::size_t startPosition, bool ignoreCase) {
  const Text start = replaceQuoteMarker(startMarker);
  const Text end = replaceQuoteMarker(endMarker);
  // Without this, an empty start marker would be found at once at `from`, and an empty end marker
  // right after it.
  if (start.empty() || end.empty()) return {};
  // Positions count from 1, so 0 and 1 both search from index 0. For example, startPosition 5
  // starts the search at index 4.
  const std::size_t from = startPosition == 0 ? 0 : startPosition - 1;
  const std::size_t startAt = findFrom(text, start, from, ignoreCase);
  if (startAt == std::string_view::npos) return {};
  const std::size_t contentAt = startAt + start.size();
  // The end marker is looked for only after the whole start marker, so the two never overlap. For
  // example, in "<b>x</b>" the start "<b>" is at 0, contentAt is 3, "</b>" is found at 4, and the
  // result is "x".
  const std::size_t endAt = findFrom(text, end, contentAt, ignoreCase);
  if (endAt == std::string_view::npos) return {};
  return Text(text.substr(contentAt, endAt - contentAt));
}

}  // namespace nc
