/*
 * Chooses one of two engines when a selector is compiled and keeps that choice inside one shared,
 * immutable Compiled value. compile sends text that looks like XPath to XPathQuery and any other
 * text to parseSelectorList and CssMatcher, and it keeps the original text. select unwraps the
 * scope to its libxml2 node, runs whichever engine the variant holds and wraps the nodes it
 * returns back into HtmlNode handles.
 */
#include "html/css_selector.h"

#include <utility>
#include <variant>

#include "html/css_grammar.h"
#include "html/css_matcher.h"
#include "html/libxml_access.h"
#include "html/text_scan.h"
#include "html/xpath_query.h"

namespace nc {

struct CssSelector::Compiled {
  std::variant<CssMatcher, XPathQuery> matcher;
};

namespace {

bool looksLikeXPath(std::string_view text) {
  // Leading HTML white space is ignored, so " //a" counts as XPath. A text of white space only
  // goes the CSS way and fails there with "expected a selector".
  std::size_t start = text.find_first_not_of(kHtmlSpaces);
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  return text.starts_with('/') || text.starts_with("./") || text.starts_with('(');
}

std::vector<HtmlNode> handlesOf(const std::vector<xmlNode*>& nodes) {
  std::vector<HtmlNode> handles;
  handles.reserve(nodes.size());
  for (xmlNode* node : nodes) handles.push_back(HtmlNodeAccess::wrap(node));
  return handles;
}

}  // namespace

CssSelector::CssSelector(std::string text, std::shared_ptr<const Compiled> compiled)
    : text_(std::move(text)), compiled_(std::move(compiled)) {}

Result<CssSelector> CssSelector::compile(std::string_view text) {
  if (looksLikeXPath(text)) {
    Result<XPathQuery> query = XPathQuery::compile(text);
    if (!query.isOk()) return query.status();
    // A compile failure from either engine is returned unchanged.
    return CssSelector(std::string(text), std::make_shared<const Compiled>(Compiled{std::move(query).value()}));
  }
  Result<std::vector<CompoundSelector>> compounds = parseSelectorList(text);
  if (!compounds.isOk()) return compounds.status();
  return CssSelector(std::string(text),
                     std::make_shared<const Compiled>(Compiled{CssMatcher(std::move(compounds).value())}));
}

Result<std::vector<HtmlNode>> CssSelector::select(const HtmlNode& scope) const {
  xmlNode* node = HtmlNodeAccess::xml(scope);
  // A handle with no node selects nothing instead of failing.
  if (node == nullptr) return std::vector<HtmlNode>();
  if (const auto* query = std::get_if<XPathQuery>(&compiled_->matcher)) {
    Result<std::vector<xmlNode*>> nodes = query->evaluate(node);
    if (!nodes.isOk()) return nodes.status();
    return handlesOf(*nodes);
  }
  return handlesOf(std::get<CssMatcher>(compiled_->matcher).select(node));
}

Result<std::vector<HtmlNode>> CssSelector::select(const HtmlDocument& document) const {
  return select(document.root());
}

bool CssSelector::isXPath() const {
  return std::holds_alternative<XPathQuery>(compiled_->matcher);
}

}  // namespace nc
