/*
 * Recognises "next page" links and turns one into a profile key that reproduces the wanted next
 * pages. readsAsNext judges an anchor by its text with decorations stripped, by its rel, or by its
 * id and class. firstNextAnchor returns the first such anchor in page order that resolves
 * elsewhere and passes the caller's filter. keysFor lists candidate keys for that anchor, and
 * nextLinkExtractor keeps the first one that gives exactly the wanted URL on every page.
 * disabledNextLinkExtractor covers a last page whose next link does not resolve.
 */
#include "site/next_link_finder.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "html/html_text.h"
#include "site/element_locator.h"
#include "site/page_extractor.h"
#include "site/page_link.h"

namespace nc {
namespace {

// What a "next page" link says, its white space, brackets and arrows taken out, lower case.
constexpr std::array<std::string_view, 8> kNextWords = {"下一页", "下页", "下一頁",   "下頁",
                                                        "后页",   "next", "nextpage", "后一页"};
constexpr std::array<std::string_view, 14> kDecorations = {"»",  "›",  "→", ">", "<",  "[",  "]",
                                                           "【", "】", "(", ")", "（", "）", " "};

std::string lowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string withoutDecorations(std::string text) {
  // Each mark is erased wherever it occurs, and the search resumes at the erase point because the
  // text closes up there; "[ Next » ]" becomes "Next".
  for (std::string_view mark : kDecorations) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
      text.erase(at, mark.size());
  }
  return text;
}

bool readsAsNext(const HtmlNode& anchor) {
  const std::string text = textOf(anchor);
  const std::string word = lowerAscii(withoutDecorations(text));
  if (std::find(kNextWords.begin(), kNextWords.end(), word) != kNextWords.end()) return true;
  // A text made only of decorations counts only when it held » or ›. A bare ">" strips to empty
  // but is not taken, while "»" is.
  if (word.empty() && (text.find("»") != std::string::npos || text.find("›") != std::string::npos)) return true;
  if (lowerAscii(anchor.attribute("rel")) == "next") return true;
  // This is a substring test, so a class "pagenext" or an id "next-btn" counts.
  return lowerAscii(anchor.attribute("id") + " " + anchor.attribute("class")).find("next") != std::string::npos;
}

struct NextAnchor {
  HtmlNode anchor;
  std::string url;
};

std::optional<NextAnchor> firstNextAnchor(const ProfilePage& page, const NextLinkFilter& accept) {
  Result<std::vector<HtmlNode>> anchors = selectElements("a[href]", page.root(), "next");
  if (!anchors.isOk()) return std::nullopt;
  for (const HtmlNode& anchor : *anchors) {
    if (!readsAsNext(anchor)) continue;
    Result<std::string> url = resolveLink(page.url(), anchor.attribute("href"));
    // A link back to the page itself is skipped, so a current-page marker never counts as next.
    if (url.isOk() && *url != page.url() && accept(*url)) return NextAnchor{anchor, std::move(url).value()};
  }
  return std::nullopt;
}

// Classes that say how a link stands now rather than what it is: a key must not depend on them.
constexpr std::array<std::string_view, 5> kStateClasses = {".disabled", ".active", ".current", ".selected", ".on"};

bool namesState(const std::string& selector) {
  return std::any_of(kStateClasses.begin(), kStateClasses.end(), [&](std::string_view state) {
    // A state class counts only when it ends the selector or is followed by a space, '.' or '>'.
    // So ".on" inside "a.online" is followed by 'l' and ignored, while "a.on" matches.
    for (std::size_t at = selector.find(state); at != std::string::npos; at = selector.find(state, at + 1)) {
      const std::size_t end = at + state.size();
      if (end == selector.size() || selector[end] == ' ' || selector[end] == '.' || selector[end] == '>') return true;
    }
    return false;
  });
}

// Keys that may pick `anchor`: its CSS selectors, then XPath by its text within its nearest
// ancestor with an id or a class, then by its rel.
std::vector<Extractor> keysFor(const HtmlNode& anchor) {
  std::vector<Extractor> keys;
  for (const std::string& selector : selectorCandidates(anchor)) {
    // Selectors that name a state class are dropped, because on another page the link may not
    // carry that class.
    if (!namesState(selector)) keys.emplace_back(CssQuery{selector, "href"});
  }
  const std::string byText = "//a[normalize-space(.)=" + xpathLiteral(textOf(anchor)) + "]";
  // Only the nearest ancestor with an id or class scopes the text XPath, and the walk stops at a
  // non-element parent such as the document.
  for (HtmlNode above = anchor.parent(); !above.isNull() && above.isElement(); above = above.parent()) {
    if (!above.attribute("id").empty() || !above.attribute("class").empty()) {
      keys.emplace_back(CssQuery{xpathOf(above) + byText, "href"});
      break;
    }
  }
  // The page-wide text XPath comes after the scoped one. The rel selector comes last and is added
  // only when the anchor has rel="next".
  keys.emplace_back(CssQuery{byText, "href"});
  if (lowerAscii(anchor.attribute("rel")) == "next") keys.emplace_back(CssQuery{"a[rel=next]", "href"});
  return keys;
}

bool givesWanted(const SiteProfile& site, const Extractor& key, const std::vector<const ProfilePage*>& pages,
                 const std::vector<std::string>& wanted, std::string_view name) {
  // pages and wanted pair by index, so wanted must be at least as long as pages. Any read failure
  // or any different URL rejects the key.
  for (std::size_t at = 0; at < pages.size(); ++at) {
    Result<std::string> next = findFollowedLink(site, key, *pages[at], name);
    if (!next.isOk() || *next != wanted[at]) return false;
  }
  return true;
}

// A "next" link that leads nowhere yet ("javascript:;" on a list's last page).
bool isDisabled(const ProfilePage& page, const HtmlNode& anchor) {
  // An href that does not resolve, such as a script link, marks the link as disabled.
  return !resolveLink(page.url(), anchor.attribute("href")).isOk();
}

}  // namespace

std::optional<Extractor> disabledNextLinkExtractor(const ProfilePage& page, std::string_view key) {
  Result<std::vector<HtmlNode>> anchors = selectElements("a[href]", page.root(), key);
  if (!anchors.isOk()) return std::nullopt;
  for (const HtmlNode& anchor : *anchors) {
    if (!readsAsNext(anchor) || !isDisabled(page, anchor)) continue;
    for (const Extractor& candidate : keysFor(anchor)) {
      Result<std::string> first = findFirstPiece(candidate, page, page.root(), key);
      // The raw href is compared because it does not resolve; the candidate must pick this anchor
      // first on the page.
      if (first.isOk() && *first == anchor.attribute("href")) return candidate;
    }
  }
  return std::nullopt;
}

std::string findNextLink(const ProfilePage& page, const NextLinkFilter& accept) {
  const std::optional<NextAnchor> found = firstNextAnchor(page, accept);
  return found ? found->url : std::string();
}

std::optional<Extractor> nextLinkExtractor(const SiteProfile& site, const std::vector<const ProfilePage*>& pages,
                                           const std::vector<std::string>& wanted, const NextLinkFilter& accept,
                                           std::string_view key) {
  for (const ProfilePage* page : pages) {
    // Every candidate comes from one anchor: the one on the first page that has a next link, with
    // pages lacking one skipped.
    const std::optional<NextAnchor> found = firstNextAnchor(*page, accept);
    if (!found) continue;
    for (const Extractor& candidate : keysFor(found->anchor)) {
      if (givesWanted(site, candidate, pages, wanted, key)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace nc
