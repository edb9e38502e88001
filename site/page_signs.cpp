/*
 * Reads signs off a parsed page by compiling fixed CSS selectors and running them from the page
 * root. Text is counted in the first <body> found, or over the whole page when there is none.
 */
#include "site/page_signs.h"

#include <cctype>

#include "html/css_selector.h"
#include "html/html_text.h"

namespace nc {
namespace {

// A selector that fails to compile or to run counts as matching nothing.
bool selectsAny(const ProfilePage& page, std::string_view selector) {
  Result<CssSelector> compiled = CssSelector::compile(selector);
  if (!compiled.isOk()) return false;
  Result<std::vector<HtmlNode>> found = compiled->select(page.root());
  return found.isOk() && !found->empty();
}

}  // namespace

std::size_t countCharacters(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so each code point is counted once at
    // its lead byte: "a é b" counts 3.
    if ((byte & 0xC0) != 0x80 && std::isspace(byte) == 0) ++count;
  }
  return count;
}

std::size_t visibleCharacters(const ProfilePage& page) {
  Result<CssSelector> body = CssSelector::compile("body");
  if (!body.isOk()) return 0;
  Result<std::vector<HtmlNode>> found = body->select(page.root());
  if (!found.isOk() || found->empty()) return countCharacters(textOf(page.root()));
  return countCharacters(textOf(found->front()));
}

bool hasScripts(const ProfilePage& page) {
  return selectsAny(page, "script");
}

bool looksDrawnByScript(const ProfilePage& page) {
  // Scripts are looked for only when the text falls below the bound.
  return visibleCharacters(page) < kScriptDrawnTextChars && hasScripts(page);
}

bool asksForPassword(const ProfilePage& page) {
  return selectsAny(page, "input[type=password]");
}

}  // namespace nc
