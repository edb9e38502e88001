/*
 * Runs profile keys against a page. findPieces dispatches on the extractor's kind. CSS queries
 * select nodes below the scope and may cut each value with a regex; regex and marker queries
 * search the page's text or the scope element's text; meta queries read the page's meta tags.
 * findFirstPiece and findRequiredPiece both take the first piece and differ only when there is
 * none: the first gives an empty string, the second a failure worded by missingPiece. Every
 * failure message starts with the key.
 */
#include "site/page_extractor.h"

#include <optional>
#include <type_traits>
#include <utility>

#include "html/html_text.h"
#include "site/compiled_patterns.h"
#include "text/valid_utf8.h"

namespace nc {
namespace {

Status failure(std::string_view key, const std::string& what) {
  return Status::failure(std::string(key) + ": " + what);
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// What regular expressions and markers search: the page's text, or an element's without markup
// (kept in `elementText`).
std::string_view searchedText(const ProfilePage& page, HtmlNode scope, std::string& elementText) {
  // A null scope or the document node means the whole page's text. An element's text is copied
  // into elementText, which the caller keeps alive for as long as the returned view is used.
  if (scope.isNull() || scope.kind() == HtmlNodeKind::document) return page.text();
  elementText = std::string(ValidUtf8(scope.text()).view());
  return elementText;
}

// The value of one selected node: an element's text or attribute, a text or attribute node's text.
std::string nodeValue(const HtmlNode& node, const std::string& attribute) {
  // Non-element nodes ignore `attribute`.
  if (!node.isElement()) return node.kind() == HtmlNodeKind::text ? textOf(node) : node.text();
  return attribute.empty() ? textOf(node) : node.attribute(attribute);
}

// Whether `pattern` (which compiles) has capture group `group`: a reference to a group the
// pattern lacks does not compile. The \E ends a \Q quote the pattern leaves open and the line
// break a comment of extended mode.
bool hasGroup(const std::string& pattern, int group) {
  // Example: for "a(b)c" and group 1, the test pattern "(?:a(b)c\E\n)|\g{1}" compiles; asking for
  // group 2 does not.
  return compiledRegex("(?:" + pattern + "\\E\n)|\\g{" + std::to_string(group) + "}").valid();
}

// `pattern` as an expression whose group 1 is what it gives: the pattern itself when it has a
// group, else the pattern in one.
Utf8Regex firstGroupOrMatch(const std::string& pattern) {
  // For example, "\d+" becomes "(\d+\E)", so its whole match comes back as group 1.
  return hasGroup(pattern, 1) ? compiledRegex(pattern) : compiledRegex("(" + pattern + "\\E)");
}

Result<std::vector<std::string>> cssPieces(const CssQuery& query, HtmlNode scope, std::string_view key) {
  std::optional<Utf8Regex> cut;
  if (!query.pattern.empty()) {
    // The raw pattern is checked before any wrapping, so an invalid pattern is reported exactly as
    // written.
    if (!compiledRegex(query.pattern).valid()) {
      return failure(key, "not a valid regular expression: " + quoted(query.pattern));
    }
    cut = firstGroupOrMatch(query.pattern);
  }
  Result<std::vector<HtmlNode>> nodes = selectElements(query.selector, scope, key);
  if (!nodes.isOk()) return nodes.status();
  std::vector<std::string> pieces;
  for (const HtmlNode& node : *nodes) {
    // An element without the wanted attribute is skipped rather than read as empty.
    if (node.isElement() && !query.attribute.empty() && !node.hasAttribute(query.attribute)) continue;
    std::string value = nodeValue(node, query.attribute);
    if (!cut) {
      pieces.push_back(std::move(value));
      continue;
    }
    const ValidUtf8 subject(value);
    const std::vector<std::string_view> matches = cut->firstGroups(subject);
    // Values the pattern does not match are dropped, so there can be fewer pieces than nodes.
    if (!matches.empty()) pieces.emplace_back(matches.front());
  }
  return pieces;
}

Result<std::vector<std::string>> regexPieces(const RegexQuery& query, std::string_view text, std::string_view key) {
  const Utf8Regex regex = compiledRegex(query.pattern);
  if (!regex.valid()) return failure(key, "not a valid regular expression: " + quoted(query.pattern));
  // The group's existence is checked before the limit to 0 or 1, so a missing group is reported as
  // missing.
  if (query.group != 0 && !hasGroup(query.pattern, query.group)) {
    return failure(key, "the pattern " + quoted(query.pattern) + " has no group " + std::to_string(query.group));
  }
  // The regular expressions hand out group 1; the whole match is group 1 of the pattern in a group.
  if (query.group > 1) return failure(key, "only group 0 or 1 of a pattern can be read");
  const Utf8Regex wanted = query.group == 0 ? compiledRegex("(" + query.pattern + "\\E)") : regex;
  std::vector<std::string> pieces;
  for (std::string_view piece : wanted.firstGroups(ValidUtf8(text))) pieces.emplace_back(piece);
  return pieces;
}

std::vector<std::string> betweenPieces(const BetweenMarkers& markers, std::string_view text) {
  // Only the first start marker and the first end marker after it count, so there is at most one
  // piece. An empty end marker is found at `from` and yields an empty piece.
  const std::size_t start = text.find(markers.start);
  if (start == std::string_view::npos) return {};
  const std::size_t from = start + markers.start.size();
  const std::size_t end = text.find(markers.end, from);
  if (end == std::string_view::npos) return {};
  return {std::string(text.substr(from, end - from))};
}

Result<std::vector<std::string>> metaPieces(const MetaTag& tag, const ProfilePage& page, std::string_view key) {
  // The scope is ignored: the whole page's meta tags are searched, and the first whose property or
  // name equals the tag's name wins.
  Result<std::vector<HtmlNode>> metas = selectElements("meta", page.root(), key);
  if (!metas.isOk()) return metas.status();
  for (const HtmlNode& meta : *metas) {
    if (meta.attribute("property") == tag.name || meta.attribute("name") == tag.name) {
      return std::vector<std::string>{meta.attribute("content")};
    }
  }
  return std::vector<std::string>{};
}

}  // namespace

Result<std::vector<HtmlNode>> selectElements(const std::string& selector, HtmlNode scope, std::string_view key) {
  if (scope.isNull()) return failure(key, "the page was read without its HTML tree");
  Result<CssSelector> compiled = compiledSelector(selector);
  if (!compiled.isOk()) return failure(key, "not a selector: " + quoted(selector) + ": " + compiled.reason());
  Result<std::vector<HtmlNode>> nodes = compiled->select(scope);
  if (!nodes.isOk()) return failure(key, nodes.reason());
  return nodes;
}

Result<std::vector<std::string>> findPieces(const Extractor& extractor, const ProfilePage& page, HtmlNode scope,
                                            std::string_view key) {
  // Declared outside the visitor so that the view searchedText returns stays valid until the
  // pieces are built.
  std::string elementText;
  return std::visit(
      [&](const auto& query) -> Result<std::vector<std::string>> {
        using Query = std::decay_t<decltype(query)>;
        if constexpr (std::is_same_v<Query, CssQuery>) {
          return cssPieces(query, scope, key);
        } else if constexpr (std::is_same_v<Query, RegexQuery>) {
          return regexPieces(query, searchedText(page, scope, elementText), key);
        } else if constexpr (std::is_same_v<Query, BetweenMarkers>) {
          return betweenPieces(query, searchedText(page, scope, elementText));
        } else if constexpr (std::is_same_v<Query, MetaTag>) {
          return metaPieces(query, page, key);
        } else {
          // Any other alternative, such as an unset extractor, reads as no pieces.
          return std::vector<std::string>{};
        }
      },
      extractor);
}

Result<std::string> findFirstPiece(const Extractor& extractor, const ProfilePage& page, HtmlNode scope,
                                   std::string_view key) {
  Result<std::vector<std::string>> pieces = findPieces(extractor, page, scope, key);
  if (!pieces.isOk()) return pieces.status();
  // An empty list becomes an empty string, not a failure.
  return pieces->empty() ? std::string() : std::move(pieces->front());
}

Result<std::string> findRequiredPiece(const Extractor& extractor, const ProfilePage& page, HtmlNode scope,
                                      std::string_view key) {
  Result<std::vector<std::string>> pieces = findPieces(extractor, page, scope, key);
  if (!pieces.isOk()) return pieces.status();
  if (pieces->empty()) return missingPiece(extractor, key);
  return std::move(pieces->front());
}

Status readOptionalPieces(std::initializer_list<OptionalPiece> pieces, const ProfilePage& page, HtmlNode scope) {
  // Pieces are read and written in order. The first failure stops the loop, leaving earlier
  // targets set and later ones untouched.
  for (const OptionalPiece& piece : pieces) {
    Result<std::string> found = findFirstPiece(piece.extractor, page, scope, piece.key);
    if (!found.isOk()) return found.status();
    piece.into = std::move(found).value();
  }
  return Status::ok();
}

Status missingPiece(const Extractor& extractor, std::string_view key) {
  // Each kind gets its own wording, and an extractor of none of these kinds is reported as "not
  // set".
  if (const auto* css = std::get_if<CssQuery>(&extractor)) {
    std::string what = "no element matches " + quoted(css->selector);
    if (!css->attribute.empty()) what += " with attribute " + quoted(css->attribute);
    if (!css->pattern.empty()) what += " whose value the pattern " + quoted(css->pattern) + " matches";
    return failure(key, what);
  }
  if (const auto* regex = std::get_if<RegexQuery>(&extractor)) {
    return failure(key, "the pattern " + quoted(regex->pattern) + " matches nothing");
  }
  if (const auto* markers = std::get_if<BetweenMarkers>(&extractor)) {
    return failure(key, "no text between " + quoted(markers->start) + " and " + quoted(markers->end));
  }
  if (const auto* meta = std::get_if<MetaTag>(&extractor)) return failure(key, "no <meta> tag " + quoted(meta->name));
  return failure(key, "not set");
}

}  // namespace nc
