#include "download/site_pages.h"

#include <string_view>

#include "download/text_between.h"
#include "script/regex_object.h"
#include "script/utf8_regex.h"
#include "text/code_page.h"
#include "text/valid_utf8.h"

namespace nc {
namespace {

constexpr AsciiLiteral kLinkPattern{"<a href =\"(.*?)\">"};
constexpr AsciiLiteral kParagraphPattern{"<br /><br />(.*?)<br /><br />"};
constexpr AsciiLiteral kTitleStart{"<span class=\"title\">"};
constexpr AsciiLiteral kTitleEnd{"</span>"};
constexpr AsciiLiteral kParagraphSeparator{"\r\n\r\n"};
// The index page names its latest chapter as content="第1234章".
constexpr std::string_view kChapterTotalStart = "content=\"第";
constexpr std::string_view kChapterTotalEnd = "章";

// Group 1 of every match of `pattern` (not case-sensitive, multi-line, global).
std::vector<Text> allFirstGroups(TextRef pattern, const Text& subject) {
  RegexObject regex;
  regex.execute(pattern, subject);
  const int count = regex.matchCount();
  std::vector<Text> groups;
  groups.reserve(static_cast<std::size_t>(count));
  for (int match = 1; match <= count; ++match) groups.push_back(regex.subMatchText(match, 1));
  return groups;
}

// textBetween's rule over UTF-8: the first start marker, then the first end marker at or after
// its end. Both markers are ASCII, so a match always starts and ends between characters.
std::string_view utf8Between(std::string_view text, std::string_view start, std::string_view end) {
  const std::size_t startAt = text.find(start);
  if (startAt == std::string_view::npos) return {};
  const std::size_t contentAt = startAt + start.size();
  const std::size_t endAt = text.find(end, contentAt);
  if (endAt == std::string_view::npos) return {};
  return text.substr(contentAt, endAt - contentAt);
}

}  // namespace

IndexPage readIndexPage(const Text& page) {
  IndexPage index;
  index.chapterTotal = textBetween(page, utf8ToText(kChapterTotalStart), utf8ToText(kChapterTotalEnd));
  index.chapterLinks = allFirstGroups(kLinkPattern, page);
  return index;
}

IndexPage readIndexPageUtf8(std::string_view utf8Page) {
  // Compiled once and shared by every thread; never destroyed (see readChapterPageUtf8).
  static const Utf8Regex& linkRegex = *new Utf8Regex(kLinkPattern.text);
  const ValidUtf8 page(utf8Page.substr(0, utf8Page.find('\0')));
  IndexPage index;
  index.chapterTotal = utf8ToText(utf8Between(page.view(), kChapterTotalStart, kChapterTotalEnd));
  const std::vector<std::string_view> links = linkRegex.firstGroups(page);
  index.chapterLinks.reserve(links.size());
  for (std::string_view link : links) index.chapterLinks.push_back(utf8ToText(link));
  return index;
}

ChapterPage readChapterPage(const Text& page) {
  ChapterPage chapter;
  chapter.title = textBetween(page, kTitleStart, kTitleEnd);
  chapter.paragraphs = allFirstGroups(kParagraphPattern, page);
  return chapter;
}

Text chapterFileContent(const std::vector<Text>& paragraphs) {
  std::size_t size = 0;
  for (const Text& paragraph : paragraphs) size += kParagraphSeparator.text.size() + paragraph.size();
  Text content;
  content.reserve(size);
  for (const Text& paragraph : paragraphs) {
    content += kParagraphSeparator;
    content += paragraph;
  }
  return content;
}

ChapterText readChapterPageUtf8(std::string_view utf8Page) {
  // Compiled once and shared by every thread; never destroyed, so a download still running
  // while the process exits does not find it gone.
  static const Utf8Regex& paragraphRegex = *new Utf8Regex(kParagraphPattern.text);
  const ValidUtf8 page(utf8Page.substr(0, utf8Page.find('\0')));
  const std::vector<std::string_view> paragraphs = paragraphRegex.firstGroups(page);

  ChapterText chapter;
  chapter.title = utf8Between(page.view(), kTitleStart.text, kTitleEnd.text);
  chapter.paragraphCount = paragraphs.size();
  std::size_t size = 0;
  for (std::string_view paragraph : paragraphs) size += kParagraphSeparator.text.size() + paragraph.size();
  chapter.text.reserve(size);
  for (std::string_view paragraph : paragraphs) {
    chapter.text += kParagraphSeparator.text;
    chapter.text += paragraph;
  }
  return chapter;
}

}  // namespace nc
