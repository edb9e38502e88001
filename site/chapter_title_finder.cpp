#include "site/chapter_title_finder.h"

#include <algorithm>

#include "html/html_document.h"
#include "html/html_text.h"
#include "script/utf8_regex.h"
#include "site/content_block_finder.h"
#include "site/element_locator.h"
#include "site/page_extractor.h"

namespace nc {
namespace {

// What a heading adds after the title for the part of the chapter it shows: "（1/2）", "(2/3)".
constexpr const char* kPartMark = "[（(\\[【]\\s*\\d+\\s*[/／]\\s*\\d+\\s*[）)\\]】]";

std::vector<HtmlNode> bodyElements(const ProfilePage& page) {
  Result<std::vector<HtmlNode>> found = selectElements("body *", page.root(), "chapter.title");
  return found.isOk() ? std::move(found).value() : std::vector<HtmlNode>();
}

// Whether `extractor` gives every sample's link text (decoded when it reads the source).
bool namesEverySample(const Extractor& extractor, const std::vector<ChapterSample>& samples) {
  const bool readsSource = std::holds_alternative<RegexQuery>(extractor);
  return std::all_of(samples.begin(), samples.end(), [&](const ChapterSample& sample) {
    Result<std::string> title = findFirstPiece(extractor, sample.pages.front(), sample.pages.front().root(), "");
    return title.isOk() && !title->empty() && (readsSource ? sourceText(*title) : *title) == sample.linkTitle;
  });
}

std::vector<std::string> cssCandidates(const ChapterSample& first) {
  std::vector<std::string> candidates = {"h1", "h2", "h3"};
  for (const HtmlNode& element : bodyElements(first.pages.front())) {
    if (textOf(element) != first.linkTitle) continue;
    for (std::string& selector : selectorCandidates(element)) {
      if (std::find(candidates.begin(), candidates.end(), selector) == candidates.end())
        candidates.push_back(std::move(selector));
    }
  }
  return candidates;
}

// Patterns for the headings of the first sample that show its title with a part mark after it.
std::vector<RegexQuery> partMarkedCandidates(const ChapterSample& first) {
  const Utf8Regex partMarkOnly(std::string("^\\s*") + kPartMark + "\\s*$");
  std::vector<RegexQuery> candidates;
  for (const HtmlNode& element : bodyElements(first.pages.front())) {
    const std::string text = textOf(element);
    if (!text.starts_with(first.linkTitle) || text.size() == first.linkTitle.size()) continue;
    const std::string rest = text.substr(first.linkTitle.size());
    if (partMarkOnly.firstGroups(ValidUtf8(rest)).empty()) continue;
    const std::string tag(element.name());
    const std::string body = ">\\s*(.*?)\\s*(?:" + std::string(kPartMark) + ")?\\s*</" + tag + ">";
    const std::string classes = element.attribute("class");
    if (!classes.empty() && classes.find_first_of("\"\\^$.|?*+()[]{}") == std::string::npos)
      candidates.push_back(RegexQuery{"<" + tag + "\\b[^>]*class=\"" + classes + "\"[^>]*" + body, 1});
    candidates.push_back(RegexQuery{"<" + tag + "\\b[^>]*" + body, 1});
  }
  return candidates;
}

}  // namespace

std::string sourceText(const std::string& source) {
  Result<HtmlDocument> document = HtmlDocument::parse("<p>" + source + "</p>");
  return document.isOk() ? textOf(document->root()) : source;
}

FoundTitle findChapterTitle(const std::vector<ChapterSample>& samples) {
  if (samples.empty()) return {std::monostate{}, "chapter title: no chapter read"};
  for (const std::string& selector : cssCandidates(samples.front())) {
    const CssQuery query{selector, ""};
    if (namesEverySample(query, samples)) return {query, "chapter title: the element " + selector};
  }
  for (const RegexQuery& query : partMarkedCandidates(samples.front())) {
    if (namesEverySample(query, samples)) {
      return {query, "chapter title: a heading that adds the part it shows, read from the page source"};
    }
  }
  return {std::monostate{}, "chapter title: no element names the chapters as the list does"};
}

}  // namespace nc
