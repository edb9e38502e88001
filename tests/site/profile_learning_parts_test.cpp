// The rules the profile learner is built from, on small hand-made pages where each shows its
// fault: which group of links is a chapter list and in which order, and which repeated lines are
// taken for boilerplate and how exactly their patterns match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/utf8_regex.h"
#include "site/boilerplate_lines.h"
#include "site/book_page_reader.h"
#include "site/chapter_list_finder.h"
#include "site/learn_refusal.h"

namespace nc {
namespace {

constexpr const char* kBookUrl = "https://novel.test/b/7/";

SiteProfile siteOf() {
  SiteProfile site;
  site.origins = {"https://novel.test"};
  return site;
}

std::string links(const std::vector<int>& ids, const std::string& prefix = "") {
  std::string html;
  for (int id : ids)
    html += "<li><a href='" + prefix + std::to_string(id) + ".html'>第" + std::to_string(id) + "章</a></li>";
  return html;
}

std::vector<std::string> urls(const std::vector<int>& ids) {
  std::vector<std::string> all;
  for (int id : ids) all.push_back(std::string(kBookUrl) + std::to_string(id) + ".html");
  return all;
}

TEST(ChapterListFinderTest, FindsTheListInReadingOrderWhateverSurroundsIt) {
  const std::string others = "<ul class='side'>" + links({1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}, "/b/") + "</ul>";
  const struct {
    const char* what;
    std::string body;
    std::vector<int> expected;
  } cases[] = {
      {"ids out of order stay in page order",
       "<ul class='list'>" + links({10, 11, 13, 12, 99, 14}) + "</ul>",
       {10, 11, 13, 12, 99, 14}},
      {"a newest-first block before the list, same markup",
       "<ul class='list'>" + links({14, 13, 12}) + "</ul><ul class='list'>" + links({10, 11, 12, 13, 14}) + "</ul>",
       {10, 11, 12, 13, 14}},
      {"a newest-first block after the list",
       "<ul class='list'>" + links({10, 11, 12, 13}) + "</ul><ul class='list'>" + links({13, 12, 11}) + "</ul>",
       {10, 11, 12, 13}},
      {"newest chapters in the list's own block, before its heading",
       "<dl><dt>最新</dt>" + std::string("<dd><a href='13.html'>13</a></dd><dd><a href='12.html'>12</a></dd>") +
           "<dt>正文</dt><dd><a href='11.html'>11</a></dd><dd><a href='12.html'>12</a></dd>"
           "<dd><a href='13.html'>13</a></dd></dl>",
       {11, 12, 13}},
      {"more links to other books than chapters", "<ul class='list'>" + links({20, 21, 22}) + "</ul>", {20, 21, 22}},
  };
  for (const auto& [what, body, expected] : cases) {
    SCOPED_TRACE(what);
    Result<ProfilePage> page = ProfilePage::parse(kBookUrl, "<html><body>" + body + others + "</body></html>");
    ASSERT_TRUE(page.isOk());
    Result<FoundChapterList> found = findChapterList(siteOf(), *page);
    ASSERT_TRUE(found.isOk()) << found.reason();
    EXPECT_EQ(found->urls, urls(expected));
    SiteProfile profile = siteOf();
    profile.book.chapters = found->list;
    Result<BookPage> read = readBookPage(profile, *page);
    ASSERT_TRUE(read.isOk()) << read.reason();
    EXPECT_EQ(read->chapters.urls, urls(expected));
  }
}

TEST(ChapterListFinderTest, RefusesAPageWithoutRepeatedLinks) {
  Result<ProfilePage> page =
      ProfilePage::parse(kBookUrl, "<html><body><a href='/'>首页</a><a href='/top/'>排行</a></body></html>");
  ASSERT_TRUE(page.isOk());
  Result<FoundChapterList> found = findChapterList(siteOf(), *page);
  ASSERT_FALSE(found.isOk());
  EXPECT_EQ(refusalOf(found.status()), LearnRefusal::noRepeatedLinks);
}

TEST(BoilerplateLinesTest, TakesLinesOfTwoChaptersOrMoreAndMatchesThemWhole) {
  const std::vector<std::vector<std::string>> chapters = {
      {"广告：www.example.com (最快更新)", "……", "第一章的正文。"},
      {"第二章的正文。", "……", "广告：www.example.com (最快更新)"},
      {"第三章的正文。"},
  };
  const std::vector<std::string> repeated = repeatedLines(chapters);
  ASSERT_EQ(repeated, std::vector<std::string>{"广告：www.example.com (最快更新)"});
  const Utf8Regex pattern(wholeLinePattern(repeated.front()));
  ASSERT_TRUE(pattern.valid()) << wholeLinePattern(repeated.front());
  // The pattern has no group: a match gives one empty entry.
  const auto matches = [&](const std::string& line) { return !pattern.firstGroups(ValidUtf8(line)).empty(); };
  EXPECT_TRUE(matches("广告：www.example.com (最快更新)"));
  EXPECT_FALSE(matches("广告：wwwXexample.com (最快更新)"));
  EXPECT_FALSE(matches("他说：广告：www.example.com (最快更新)"));
  EXPECT_TRUE(repeatedLines({chapters.front()}).empty());
}

}  // namespace
}  // namespace nc
