/*
 * Finds the content selector by counting each page's text runs for the nearest enclosing element
 * that is neither inline nor skipped, leaving out, when there are several samples, any text that
 * recurs in two samples or more. pageTexts builds each page's per-container totals, sorted most
 * first. findContentBlock turns the top kContainersPerPage containers of each page into selector
 * candidates through selectorCandidates. textHeld then scores each candidate over every page, and
 * the highest sum wins. A candidate scores zero unless, on every page, it picks exactly one
 * element with counted text.
 */
#include "site/content_block_finder.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "site/element_locator.h"
#include "site/learn_refusal.h"
#include "site/page_extractor.h"
#include "site/page_signs.h"

namespace nc {
namespace {

// A page whose chapter text sits in its fifth-richest container or lower gives no candidate from
// that page; other pages may still supply the right selector.
constexpr std::size_t kContainersPerPage = 4;  // the richest elements of each page give candidates
// Elements whose text is never a chapter's.
constexpr std::array<std::string_view, 12> kSkipped = {"a",      "button", "head",     "noscript", "option", "script",
                                                       "select", "style",  "template", "textarea", "title",  "label"};
// Elements whose text counts for the element around them.
constexpr std::array<std::string_view, 16> kInline = {"abbr",  "b",    "big",    "br",  "cite", "em", "font",  "i", "p",
                                                      "small", "span", "strong", "sub", "sup",  "u",  "center"};

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// One trimmed, non-empty text node and the element it counts for.
struct TextRun {
  HtmlNode container;
  std::string text;
};

// Walks depth-first, passing the current container down. Skipped elements are not entered, so link
// or script text never counts. Inline elements keep the current container, and any other element
// becomes the container of its subtree. For <div><p>One</p><b>Two</b></div>, both runs count for
// the div. Text met before any element has a null container and is dropped.
void collectRuns(const HtmlNode& node, HtmlNode container, std::vector<TextRun>& runs) {
  for (HtmlNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (child.kind() == HtmlNodeKind::text) {
      std::string text = trimmedText(child.text());
      if (!text.empty() && !container.isNull()) runs.push_back(TextRun{container, std::move(text)});
    } else if (child.isElement() && !isOneOf(child.name(), kSkipped)) {
      collectRuns(child, isOneOf(child.name(), kInline) ? container : child, runs);
    }
  }
}

struct PageText {
  const ProfilePage* page = nullptr;
  // A vector rather than a map, so that the stable sort keeps first-seen order among equal totals.
  std::vector<std::pair<HtmlNode, std::size_t>> ownText;  // characters by container, most first
};

// Each page's text by container, text found in two samples or more left out.
std::vector<PageText> pageTexts(const std::vector<ChapterSample>& samples) {
  // One entry per page, pushed in step with `pages`, so runs[at] belongs to pages[at].
  std::vector<std::vector<TextRun>> runs;
  // Keyed by exact trimmed text, holding sample indices, so text repeated on several pages of one
  // chapter still counts as one sample.
  std::map<std::string, std::set<std::size_t>> samplesOfText;
  std::vector<PageText> pages;
  for (std::size_t sample = 0; sample < samples.size(); ++sample) {
    for (const ProfilePage& page : samples[sample].pages) {
      runs.emplace_back();
      collectRuns(page.root(), HtmlNode(), runs.back());
      for (const TextRun& run : runs.back()) samplesOfText[run.text].insert(sample);
      pages.push_back(PageText{&page, {}});
    }
  }
  for (std::size_t at = 0; at < pages.size(); ++at) {
    auto& totals = pages[at].ownText;
    for (const TextRun& run : runs[at]) {
      // A footer line met in samples 0 and 2 has a set of size 2 and is skipped on every page,
      // including pages of other samples.
      if (samples.size() > 1 && samplesOfText[run.text].size() > 1) continue;
      auto found = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == run.container; });
      if (found == totals.end()) found = totals.insert(totals.end(), {run.container, 0});
      found->second += countCharacters(run.text);
    }
    std::stable_sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  }
  return pages;
}

// The text `selector` holds over every page: the sum, or 0 when on some page it does not pick one
// element with text of its own.
std::size_t textHeld(const std::string& selector, const std::vector<PageText>& pages) {
  std::size_t total = 0;
  for (const PageText& page : pages) {
    Result<std::vector<HtmlNode>> picked = selectElements(selector, page.page->root(), "chapter.content");
    // A selector that fails, or that picks no element or several on any page, disqualifies the
    // candidate outright.
    if (!picked.isOk() || picked->size() != 1) return 0;
    const HtmlNode element = picked->front();
    const auto found =
        std::find_if(page.ownText.begin(), page.ownText.end(), [&](const auto& t) { return t.first == element; });
    // An element picked on a page but holding no counted text there, for example only repeated
    // text, also disqualifies the candidate.
    if (found == page.ownText.end() || found->second == 0) return 0;
    total += found->second;
  }
  return total;
}

}  // namespace

// Strips ASCII white space and the multibyte sequences of kWideSpaces from both ends, one at a
// time, until neither end starts or ends with one.
std::string trimmedText(std::string_view text) {
  constexpr std::array<std::string_view, 3> kWideSpaces = {"\xC2\xA0", "\xE3\x80\x80", "\xEF\xBB\xBF"};
  // Returns the byte length of one space at the chosen end, or 0. On an empty text it returns 0,
  // so an all-space text ends up empty.
  const auto edgeSpace = [&](bool atEnd) -> std::size_t {
    if (text.empty()) return 0;
    const char c = atEnd ? text.back() : text.front();
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') return 1;
    for (std::string_view space : kWideSpaces) {
      if (atEnd ? text.ends_with(space) : text.starts_with(space)) return space.size();
    }
    return 0;
  };
  while (std::size_t length = edgeSpace(false)) text.remove_prefix(length);
  while (std::size_t length = edgeSpace(true)) text.remove_suffix(length);
  return std::string(text);
}

Result<FoundContent> findContentBlock(const std::vector<ChapterSample>& samples) {
  const std::vector<PageText> pages = pageTexts(samples);
  std::vector<std::string> candidates;
  for (const PageText& page : pages) {
    for (std::size_t rank = 0; rank < page.ownText.size() && rank < kContainersPerPage; ++rank) {
      for (std::string& selector : selectorCandidates(page.ownText[rank].first)) {
        // Duplicates are dropped in first-seen order, and that order settles ties below.
        if (std::find(candidates.begin(), candidates.end(), selector) == candidates.end())
          candidates.push_back(std::move(selector));
      }
    }
  }
  std::string best;
  std::size_t most = 0;
  for (const std::string& selector : candidates) {
    const std::size_t held = textHeld(selector, pages);
    // Only a strictly greater total replaces the best, so the earlier candidate wins a tie. While
    // every candidate scores 0, best stays empty.
    if (held > most) {
      best = selector;
      most = held;
    }
  }
  // Empty when every candidate held no text on some page, or when there were no candidates at all
  // (no samples, or pages without counted text).
  if (best.empty()) {
    return refusal(LearnRefusal::samplesDisagree, "the chapters disagree: no block holds text on every page of the " +
                                                      std::to_string(samples.size()) + " chapters read");
  }
  return FoundContent{best, "\"" + best + "\" holds " + std::to_string(most) + " characters over " +
                                std::to_string(pages.size()) + " pages of " + std::to_string(samples.size()) +
                                " chapters"};
}

}  // namespace nc
