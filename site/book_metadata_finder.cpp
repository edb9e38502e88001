/*
 * Chooses extractors for a book page's title, author, introduction and cover. For each piece it
 * tries sources in a fixed order and keeps the first one that yields a nonempty piece on this very
 * page. Each find function appends one note naming the winning source or saying none was found.
 * findBookMetadata must run the title first, because the cover search compares image alt text with
 * the title's extracted text; the cover host is then derived from the cover link.
 */
#include "site/book_metadata_finder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>

#include "html/html_text.h"
#include "site/element_locator.h"
#include "site/page_extractor.h"
#include "site/page_link.h"
#include "site/page_signs.h"
#include "site/url_shape.h"

namespace nc {
namespace {

// An element named like an intro must hold at least this many characters of text, so a short label
// that merely carries an intro class is skipped.
constexpr std::size_t kMinIntroChars = 10;
// Cover words are looked for on the image itself and on at most this many element ancestors.
constexpr int kCoverAncestors = 3;
constexpr std::array<std::string_view, 6> kIntroWords = {"intro", "desc", "synopsis", "summary", "jianjie", "brief"};
constexpr std::array<std::string_view, 4> kCoverWords = {"cover", "fmimg", "bookimg", "pic"};

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string lowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// An extraction failure is folded into an empty string, so callers treat an error and finding
// nothing alike.
std::string pieceOf(const Extractor& extractor, const ProfilePage& page) {
  Result<std::string> piece = findFirstPiece(extractor, page, page.root(), "book");
  return piece.isOk() ? std::move(piece).value() : std::string();
}

// The first of `tags` the page fills.
std::optional<MetaTag> filledMeta(const ProfilePage& page, std::initializer_list<const char*> tags) {
  // Each name is tried by actually extracting it, so a tag that is present but empty falls through
  // to the next name.
  for (const char* name : tags) {
    if (!pieceOf(MetaTag{name}, page).empty()) return MetaTag{name};
  }
  return std::nullopt;
}

// Plain substring search on the lowercased id and class joined by a space, so "book-intro" and
// "introText" both match "intro", and "pic" matches "picture" too.
bool namesOneOf(const HtmlNode& element, const auto& words) {
  const std::string names = lowerAscii(element.attribute("id") + " " + element.attribute("class"));
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return names.find(word) != std::string::npos; });
}

std::vector<HtmlNode> elements(const ProfilePage& page, const std::string& selector) {
  Result<std::vector<HtmlNode>> found = selectElements(selector, page.root(), "book");
  return found.isOk() ? std::move(found).value() : std::vector<HtmlNode>();
}

// The first selector of `element` that picks it first on the page, read by `attribute`.
std::optional<CssQuery> selectorPicking(const ProfilePage& page, const HtmlNode& element,
                                        const std::string& attribute) {
  // A candidate is accepted only when the page's first match for it is this very element; the
  // attribute is carried into the query as given.
  for (const std::string& selector : selectorCandidates(element)) {
    const std::vector<HtmlNode> found = elements(page, selector);
    if (!found.empty() && found.front() == element) return CssQuery{selector, attribute};
  }
  return std::nullopt;
}

Extractor findTitle(const ProfilePage& page, std::vector<std::string>& notes) {
  if (auto meta = filledMeta(page, {"og:novel:book_name", "og:title"})) {
    notes.push_back("title: <meta> " + meta->name);
    return *meta;
  }
  const std::string pageTitle = pieceOf(CssQuery{"title", ""}, page);
  const std::string heading = pieceOf(CssQuery{"h1", ""}, page);
  // The h1 is used only when the title contains its text (title "Foo_Site", h1 "Foo"); an h1 the
  // title lacks is passed over.
  if (!heading.empty() && pageTitle.find(heading) != std::string::npos) {
    notes.push_back("title: the first <h1>, which the page's <title> repeats");
    return CssQuery{"h1", ""};
  }
  // A name inside 《》 in the title is tried first. Then comes the title text up to the first '_' or
  // '|', trimmed: "<title> Foo _ Site</title>" gives "Foo".
  for (const char* pattern : {"<title>[^<《]*《([^》<]+)》", "<title>\\s*([^_|<]+?)\\s*(?:[_|]|</title>)"}) {
    const RegexQuery query{pattern, 1};
    if (!pieceOf(query, page).empty()) {
      notes.push_back("title: from the page's <title>");
      return query;
    }
  }
  notes.push_back("title: not found");
  return std::monostate{};
}

Extractor findAuthor(const ProfilePage& page, std::vector<std::string>& notes) {
  if (auto meta = filledMeta(page, {"og:novel:author", "author"})) {
    notes.push_back("author: <meta> " + meta->name);
    return *meta;
  }
  const CssQuery microdata{"[itemprop=author]", ""};
  if (!pieceOf(microdata, page).empty()) {
    notes.push_back("author: the element marked itemprop=author");
    return microdata;
  }
  // Tags between the colon and the name are skipped: "作者：<a href=x>Name</a>" yields "Name". The
  // colon may be full-width or ASCII, and the name must start with neither a space nor '<'.
  const RegexQuery words{"作\\s*者\\s*[：:]\\s*(?:<[^>]+>\\s*)*([^<\\s][^<]*?)\\s*<", 1};
  if (!pieceOf(words, page).empty()) {
    notes.push_back("author: the text after 作者：");
    return words;
  }
  notes.push_back("author: not found");
  return std::monostate{};
}

Extractor findIntro(const ProfilePage& page, std::vector<std::string>& notes) {
  if (auto meta = filledMeta(page, {"og:description"})) {
    notes.push_back("intro: <meta> " + meta->name);
    return *meta;
  }
  const CssQuery microdata{"[itemprop=description]", ""};
  if (!pieceOf(microdata, page).empty()) {
    notes.push_back("intro: the element marked itemprop=description");
    return microdata;
  }
  // Skips meta elements, elements whose id or class lacks an intro word, and elements whose text
  // is shorter than kMinIntroChars. The first remaining element that some selector picks out wins.
  for (const HtmlNode& element : elements(page, "body *")) {
    if (element.name() == "meta" || !namesOneOf(element, kIntroWords)) continue;
    if (countCharacters(textOf(element)) < kMinIntroChars) continue;
    if (auto selector = selectorPicking(page, element, "")) {
      notes.push_back("intro: the element " + selector->selector);
      return *selector;
    }
  }
  // The plain description meta ranks below a marked intro element, so it is tried only after the
  // markup scan.
  if (auto meta = filledMeta(page, {"description"})) {
    notes.push_back("intro: <meta> description");
    return *meta;
  }
  notes.push_back("intro: not found");
  return std::monostate{};
}

// An image counts as a cover when its alt equals the found title, or when a cover word appears on
// it or on one of its nearest element ancestors. The ancestor walk stops at a null or non-element
// parent.
bool looksLikeCover(const HtmlNode& image, const std::string& title) {
  if (!title.empty() && image.attribute("alt") == title) return true;
  if (namesOneOf(image, kCoverWords)) return true;
  HtmlNode above = image.parent();
  for (int level = 0; level < kCoverAncestors && !above.isNull() && above.isElement();
       ++level, above = above.parent()) {
    if (namesOneOf(above, kCoverWords)) return true;
  }
  return false;
}

Extractor findCover(const ProfilePage& page, const std::string& title, std::vector<std::string>& notes) {
  if (auto meta = filledMeta(page, {"og:image"})) {
    notes.push_back("cover: <meta> og:image");
    return *meta;
  }
  for (const HtmlNode& image : elements(page, "img[src]")) {
    if (!looksLikeCover(image, title)) continue;
    if (auto selector = selectorPicking(page, image, "src")) {
      notes.push_back("cover: the picture " + selector->selector);
      return *selector;
    }
  }
  notes.push_back("cover: not found");
  return std::monostate{};
}

// Yields host[:port] only when the resolved cover lies on another origin than the page. An empty
// link, a link that fails to resolve, or a same-origin link gives an empty string.
std::string coverHostOf(const ProfilePage& page, const Extractor& cover) {
  const std::string link = pieceOf(cover, page);
  if (link.empty()) return {};
  Result<std::string> url = resolveLink(page.url(), link);
  if (!url.isOk()) return {};
  const std::string origin = originOfUrl(*url);
  if (origin.empty() || origin == originOfUrl(page.url())) return {};
  // Cuts the scheme and its "://" from the origin.
  return origin.substr(origin.find("://") + 3);
}

}  // namespace

FoundBookMetadata findBookMetadata(const ProfilePage& page) {
  FoundBookMetadata found;
  found.title = findTitle(page, found.notes);
  found.author = findAuthor(page, found.notes);
  found.intro = findIntro(page, found.notes);
  // The cover search gets the title's extracted text, not its extractor. An unfound title gives an
  // empty string, which looksLikeCover ignores.
  found.cover = findCover(page, pieceOf(found.title, page), found.notes);
  found.coverHost = coverHostOf(page, found.cover);
  return found;
}

}  // namespace nc
