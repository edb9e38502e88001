// Reading one piece of a page the way a site profile's Extractor says: the values a CSS selector
// (or XPath) picks, a regular expression's capture group, the text between two markers, or a
// <meta> tag's content.
//
// A piece is read within a scope: the whole page, or one element of it (a block of chapter links,
// one row of a listing). CSS and XPath select below the scope; regular expressions and markers
// search the page's text for the whole page and the scope's text (markup dropped) for an element;
// a <meta> tag is always the page's. CSS gives the text a reader sees, which a CSS query's own
// pattern may cut down further; a pattern or markers over the page give the source as the page
// writes it, character references and all (as the built-in profile has always read its site). A
// pattern's group 0 or 1 can be read. Failures name the profile key
// (`key`, "chapter.content") and say what is wrong. Pure; the same thread rules as the page.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "html/html_node.h"
#include "site/profile_page.h"
#include "site/site_profile.h"

namespace nc {

// Every value `extractor` finds in `scope`, in page order; none for an unset extractor. Fails only
// when the extractor cannot be run: a selector or pattern that does not compile, a group the
// pattern lacks, an XPath expression past its step bound.
Result<std::vector<std::string>> findPieces(const Extractor& extractor, const ProfilePage& page, HtmlNode scope,
                                            std::string_view key);

// The first value `extractor` finds in `scope`; empty when it finds none or is unset.
Result<std::string> findFirstPiece(const Extractor& extractor, const ProfilePage& page, HtmlNode scope,
                                   std::string_view key);

// The first value, which must be there: finding none fails with what was looked for
// ("book.title: no element matches \"h1\"").
Result<std::string> findRequiredPiece(const Extractor& extractor, const ProfilePage& page, HtmlNode scope,
                                      std::string_view key);

// A piece read into `into`, left empty when the page lacks it.
struct OptionalPiece {
  const Extractor& extractor;
  std::string_view key;
  std::string& into;
};

// Reads each of `pieces` within `scope`; fails at the first that cannot be run.
Status readOptionalPieces(std::initializer_list<OptionalPiece> pieces, const ProfilePage& page, HtmlNode scope);

// The failure of a required piece that `extractor` did not find.
Status missingPiece(const Extractor& extractor, std::string_view key);

// The elements `selector` picks below `scope`, in page order, or why it cannot be run.
Result<std::vector<HtmlNode>> selectElements(const std::string& selector, HtmlNode scope, std::string_view key);

}  // namespace nc
