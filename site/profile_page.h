// ProfilePage: one fetched page of a site, as a site profile's extractors read it -- the page's
// URL (the base its relative links resolve against), its UTF-8 text (what regular expressions and
// markers search) and its parsed HTML (what CSS selectors, XPath and <meta> tags read).
//
// The text is the page up to its first zero byte, with any bytes that are not UTF-8 read as
// U+FFFD: the way the program has always read the bundled site's pages. A page in another
// encoding is turned into UTF-8 first (html/page_charset.h). A page its reader reads by patterns
// and markers alone may go without its tree (PageTree::none): root() is then the null handle,
// which those take for the whole page, and a selector run on it fails. One thread at a time per
// page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "html/html_document.h"
#include "html/html_node.h"

namespace nc {

enum class PageTree { parsed, none };

class ProfilePage {
 public:
  // The page at `url` (absolute, "https://host/path") holding `utf8`; fails only when the page is
  // over the HTML parser's limits.
  static Result<ProfilePage> parse(std::string url, std::string_view utf8, PageTree tree = PageTree::parsed);

  const std::string& url() const { return url_; }
  const std::string& text() const { return text_; }
  // The document node: the scope that reads the whole page (the null handle without a tree).
  HtmlNode root() const { return document_ ? document_->root() : HtmlNode(); }

 private:
  ProfilePage(std::string url, std::string text, std::optional<HtmlDocument> document)
      : url_(std::move(url)), text_(std::move(text)), document_(std::move(document)) {}

  std::string url_;
  std::string text_;
  std::optional<HtmlDocument> document_;
};

}  // namespace nc
