#include "download/site_pages.h"

#include <string_view>

#include "download/text_between.h"
#include "script/regex_object.h"
#include "text/code_page.h"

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

}  // namespace

IndexPage readIndexPage(const Text& page) {
  IndexPage index;
  index.chapterTotal =
      textBetween(page, utf8ToText(kChapterTotalStart), utf8ToText(kChapterTotalEnd));
  index.chapterLinks = allFirstGroups(kLinkPattern, page);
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

}  // namespace nc
