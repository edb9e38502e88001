// CssSelector: a compiled selector that picks nodes out of an HtmlDocument, written the way users
// of other downloaders write them.
//
// CSS: type `div`, universal `*`, `#id`, `.class` (several), attribute tests `[a]`, `[a=v]`,
// `[a~=v]`, `[a|=v]`, `[a^=v]`, `[a$=v]`, `[a*=v]` (value bare or quoted), descendant (space)
// and child (`>`) combinators, groups (`,`). Matching takes one pass over the scope's elements
// whatever the selector, so a page with a million links selects in time proportional to its size.
// XPath: a text that starts with `/`, `./` or `(` is an XPath 1.0 expression evaluated by libxml2
// with the scope as context node; it must give nodes (elements, text, attributes), and its
// evaluation is bounded in node visits. libxml2 2.9 joins the results of one step taken from many
// nodes in quadratic time that this bound does not see (//li/following-sibling::li on a list of
// thousands runs for seconds): prefer CSS, which has no such case.
//
// Immutable once compiled; copies share the compiled form; safe to use from several threads at
// once (each on its own document, or on one document used by one thread at a time).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "html/html_document.h"
#include "html/html_node.h"

namespace nc {

class CssSelector {
 public:
  // The compiled `text`, or why it is not a selector: a syntax error names its 1-based position.
  static Result<CssSelector> compile(std::string_view text);

  // The nodes below `scope` (not `scope` itself) that the selector picks, in document order, each
  // once. CSS takes `scope`'s ancestors into account, as the DOM's querySelectorAll does. Fails
  // only for an XPath expression that runs past its step bound.
  Result<std::vector<HtmlNode>> select(const HtmlNode& scope) const;
  // The same over the whole document.
  Result<std::vector<HtmlNode>> select(const HtmlDocument& document) const;

  // The text it was compiled from.
  const std::string& text() const { return text_; }
  bool isXPath() const;

 private:
  struct Compiled;
  CssSelector(std::string text, std::shared_ptr<const Compiled> compiled);

  std::string text_;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace nc
