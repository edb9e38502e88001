/*
 * Tests the UTF-8 page readers against fixed HTML pages. readChapterPageUtf8 must give each case's
 * expected title, joined paragraph text and paragraph count. It must also match readChapterPage
 * run on the code page 936 conversion of the same bytes, and readIndexPageUtf8 must likewise match
 * readIndexPage. The cases cover characters code page 936 lacks, invalid UTF-8, zero bytes, line
 * breaks, marker case, missing markers and long pages. A final test reads every case from four
 * threads at once.
 */
#include "download/site_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::string_view_literals;

// Each run of invalid UTF-8 in a case is expected to read as this replacement character.
constexpr std::string_view kReplacement = "\uFFFD";

// A chapter page as the site serves it: `title` in its title span, `body` in the content.
std::string page(std::string_view title, std::string_view body) {
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>小说</title></head>\n<body>\n"
      "<div class=\"bookname\"><span class=\"title\">";
  html += title;
  html += "</span></div>\n<div id=\"content\">\n";
  html += body;
  html += "\n</div>\n</body></html>\n";
  return html;
}

// Wraps text in two pairs of br markers, so two adjacent paragraph calls leave four markers
// between the texts.
std::string paragraph(std::string_view text) {
  return "<br /><br />" + std::string(text) + "<br /><br />\n";
}

struct PageCase {
  const char* name;
  std::string page;
  std::string title;                    // UTF-8
  std::vector<std::string> paragraphs;  // UTF-8, in page order
};

std::vector<PageCase> pageCases() {
  // The expected values encode the reading rules. A paragraph is the text between two br pairs and
  // holds no line feed. A marker used to close one paragraph cannot open the next, so in 甲, 乙, 丙
  // separated by single pairs, 乙 is skipped. br markers match in any case, but the title span
  // matches only in lower case. A zero byte ends the page, so a title cut short by one has no end
  // and reads empty. Only the first title span counts.
  std::vector<PageCase> cases = {
      {"ordinary Chinese chapter",
       page("第1章 开始", paragraph("　　夜色深沉，他站在城墙上。") + paragraph("　　“走吧。”她说。")),
       "第1章 开始",
       {"　　夜色深沉，他站在城墙上。", "　　“走吧。”她说。"}},
      {"characters code page 936 lacks",
       page("第2章 😀", paragraph("𠀀字😀") + paragraph("€•™")),
       "第2章 😀",
       {"𠀀字😀", "€•™"}},
      {"invalid bytes inside a paragraph and the title",
       page("\xff题", paragraph("甲\xff乙\xe4\xb8")),
       std::string(kReplacement) + "题",
       {"甲" + std::string(kReplacement) + "乙" + std::string(kReplacement)}},
      {"invalid bytes between paragraphs",
       page("题", "<br /><br />甲<br /><br />\xc0\x80\xed\xa0\x80<br /><br />乙<br /><br />"),
       "题",
       {"甲", "乙"}},
      {"a zero byte ends the page", page("题", paragraph("甲") + std::string("\0"sv) + paragraph("乙")), "题", {"甲"}},
      {"a zero byte inside the title leaves it without an end", page("题\0"sv, paragraph("甲")), "", {}},
      {"paragraph markers in any case",
       page("题", "<BR /><Br />甲<br /><bR />\n<BR /><BR />乙<BR /><BR />"),
       "题",
       {"甲", "乙"}},
      {"title markers in their own case only", "<SPAN class=\"title\">题</SPAN>" + paragraph("甲"), "", {"甲"}},
      {"a line feed ends a would-be paragraph", page("题", paragraph("甲\n乙")), "题", {}},
      {"a carriage return does not", page("题", paragraph("甲\r乙")), "题", {"甲\r乙"}},
      {"no title", paragraph("甲") + paragraph("乙"), "", {"甲", "乙"}},
      {"title without its end", "<span class=\"title\">题" + paragraph("甲"), "", {"甲"}},
      {"first title span only", "</span><span class=\"title\">一</span><span class=\"title\">二</span>", "一", {}},
      {"no paragraphs", page("第3章", "这一章还没有内容"), "第3章", {}},
      {"an empty paragraph still counts", page("题", "<br /><br /><br /><br />"), "题", {""}},
      {"adjacent paragraphs share no marker",
       page("题", "<br /><br />甲<br /><br />乙<br /><br />丙<br /><br />"),
       "题",
       {"甲", "丙"}},
      {"empty page", "", "", {}},
  };
  // A long page, past RegexObject's offset checkpoints, full of characters code page 936 lacks.
  PageCase longPage{"long page", "", "第4章", {}};
  std::string body;
  for (int i = 0; i < 300; ++i) {
    // Each paragraph is pushed to the expected list and appended to the body in the same step, so
    // both keep the same order.
    longPage.paragraphs.push_back("　　第" + std::to_string(i) + "段😀𠀀，“对话”。\xef\xbf\xbd");
    body += paragraph(longPage.paragraphs.back());
  }
  longPage.page = page("第4章", body);
  cases.push_back(std::move(longPage));
  return cases;
}

// Builds the expected chapter text by putting CR LF CR LF before each paragraph. For example,
// {"甲","乙"} gives "\r\n\r\n甲\r\n\r\n乙", and no paragraphs gives an empty string.
std::string fileContent(const std::vector<std::string>& paragraphs) {
  std::string content;
  for (const std::string& text : paragraphs) content += "\r\n\r\n" + text;
  return content;
}

TEST(SitePagesTest, ChapterPageReadsLosslesslyInUtf8) {
  for (const PageCase& c : pageCases()) {
    const ChapterText chapter = readChapterPageUtf8(c.page);
    EXPECT_EQ(chapter.title, c.title) << c.name;
    EXPECT_EQ(chapter.text, fileContent(c.paragraphs)) << c.name;
    EXPECT_EQ(chapter.paragraphCount, c.paragraphs.size()) << c.name;
  }
}

// In code page 936 the UTF-8 reading gives byte for byte what the code page 936 reading gives.
TEST(SitePagesTest, ChapterPageInUtf8AgreesWithCodePageReading) {
  for (const PageCase& c : pageCases()) {
    const ChapterText chapter = readChapterPageUtf8(c.page);
    // The reference converts the whole page to code page 936 before reading it. The UTF-8 result
    // is therefore converted the same way before the two are compared.
    const ChapterPage reference = readChapterPage(utf8ToText(c.page));
    EXPECT_EQ(utf8ToText(chapter.text), chapterFileContent(reference.paragraphs)) << c.name;
    EXPECT_EQ(utf8ToText(chapter.title), reference.title) << c.name;
    EXPECT_EQ(chapter.paragraphCount, reference.paragraphs.size()) << c.name;
  }
}

// An index page read from its UTF-8 bytes gives what the code page 936 reading gives: the
// latest chapter's number and every link, in order.
TEST(SitePagesTest, IndexPageInUtf8AgreesWithCodePageReading) {
  // Every link uses the same "href =" form, with a space before the equals sign.
  auto link = [](std::string_view path) { return "<dd><a href =\"" + std::string(path) + "\">章</a></dd>\n"; };
  std::string manyLinks = "<meta property=\"og:novel:latest_chapter_name\" content=\"第2000章 终\">\n";
  // 2000 links, enough to pass the offset checkpoints.
  for (int i = 1; i <= 2000; ++i) manyLinks += link("/book/7/" + std::to_string(i) + ".html");
  struct IndexCase {
    const char* name;
    std::string page;
    std::size_t links;
  };
  const IndexCase cases[] = {
      {"ordinary index", "content=\"第12章 开始\">" + link("/book/1/1.html") + link("/book/1/2.html"), 2},
      {"long index, past the offset checkpoints", manyLinks, 2000},
      {"links with Chinese, characters code page 936 lacks and invalid bytes",
       "content=\"第3章\">" + link("/书/😀/1.html") + link("/b/\xff\xfe.html") + link("/𠀀"), 3},
      {"tags in any case", "<A HREF =\"/a\"><a href =\"/b\">", 2},
      {"a zero byte ends the page", link("/a") + std::string("\0"sv) + link("/b"), 1},
      {"a line feed ends a would-be link", "<a href =\"/a\n/b\">" + link("/c"), 1},
      {"no chapter number, no links", "<html>content=\"第</html>", 0},
      {"empty page", "", 0},
  };
  for (const IndexCase& c : cases) {
    const IndexPage index = readIndexPageUtf8(c.page);
    const IndexPage reference = readIndexPage(utf8ToText(c.page));
    EXPECT_EQ(index.chapterTotal, reference.chapterTotal) << c.name;
    EXPECT_EQ(index.chapterLinks, reference.chapterLinks) << c.name;
    EXPECT_EQ(index.chapterLinks.size(), c.links) << c.name;
  }
  // chapterTotal is the digits between content="第 and 章 in the meta tag, here 2000.
  EXPECT_EQ(readIndexPageUtf8(manyLinks).chapterTotal, "2000");
}

TEST(SitePagesTest, ChapterPagesReadFromManyThreadsAtOnce) {
  const std::vector<PageCase> cases = pageCases();
  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  // Each thread counts mismatches in its own element, so the counters need no lock and are read
  // only after every join.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t]() {
      for (int round = 0; round < kRounds; ++round) {
        for (const PageCase& c : cases) {
          const ChapterText chapter = readChapterPageUtf8(c.page);
          // paragraphCount is not compared here; only title and text are.
          if (chapter.title != c.title || chapter.text != fileContent(c.paragraphs)) ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << t;
}

}  // namespace
}  // namespace nc
