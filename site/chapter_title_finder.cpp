#include "site/chapter_title_finder.h"

#include <algorithm>

#include "html/html_text.h"
#include "script/utf8_regex.h"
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

// Whether `extractor` gives every sample's link text.
bool namesEverySample(const Extractor& extractor, const std::vector<ChapterSample>& samples) {
  return std::all_of(samples.begin(), samples.end(), [&](const ChapterSample& sample) {
    Result<std::string> title = findFirstPiece(extractor, sample.pages.front(), sample.pages.front().root(), "");
    return title.isOk() && !title->empty() && *title == sample.linkTitle;
  });
}

void addOnce(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

std::vector<std::string> cssCandidates(const ChapterSample& first) {
  std::vector<std::string> candidates = {"h1", "h2", "h3"};
  for (const HtmlNode& element : bodyElements(first.pages.front())) {
    if (textOf(element) != first.linkTitle) continue;
    for (std::string& selector : selectorCandidates(element)) addOnce(candidates, std::move(selector));
  }
  return candidates;
}

// Selectors of the first sample's elements that show its title with a part mark after it.
std::vector<std::string> partMarkedCandidates(const ChapterSample& first) {
  const Utf8Regex partMarkOnly(std::string("^\\s*") + kPartMark + "\\s*$");
  std::vector<std::string> candidates;
  for (const HtmlNode& element : bodyElements(first.pages.front())) {
    const std::string text = textOf(element);
    if (!text.starts_with(first.linkTitle) || text.size() == first.linkTitle.size()) continue;
    const std::string rest = text.substr(first.linkTitle.size());
    if (partMarkOnly.firstGroups(ValidUtf8(rest)).empty()) continue;
    for (std::string& selector : selectorCandidates(element)) addOnce(candidates, std::move(selector));
  }
  return candidates;
}

}  // namespace

FoundTitle findChapterTitle(const std::vector<ChapterSample>& samples) {
  if (samples.empty()) return {std::monostate{}, "chapter title: no chapter read"};
  for (const std::string& selector : cssCandidates(samples.front())) {
    const CssQuery query{selector, ""};
    if (namesEverySample(query, samples)) return {query, "chapter title: the element " + selector};
  }
  // The title, then the part mark where the chapter is split (a chapter on one page shows none).
  const std::string withoutPart = std::string("^\\s*(.*?)\\s*(?:") + kPartMark + ")?\\s*$";
  for (const std::string& selector : partMarkedCandidates(samples.front())) {
    const CssQuery query{selector, "", withoutPart};
    if (namesEverySample(query, samples)) {
      return {query, "chapter title: the element " + selector + ", without the part it shows"};
    }
  }
  return {std::monostate{}, "chapter title: no element names the chapters as the list does"};
}

}  // namespace nc
