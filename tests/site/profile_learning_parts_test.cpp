// The rules the profile learner is built from, on small hand-made pages where each shows its
// fault: which group of links is a chapter list and in which order, which repeated lines are
// taken for boilerplate and how exactly their patterns match, which elements of a listing are its
// book rows and what each row shows, and how a listing's pages follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/utf8_regex.h"
#include "site/boilerplate_lines.h"
#include "site/book_page_reader.h"
#include "site/chapter_list_finder.h"
#include "site/learn_refusal.h"
#include "site/listing_page_reader.h"
#include "site/listing_paging_finder.h"
#include "site/listing_rows_finder.h"

namespace nc {
namespace {

constexpr const char* kBookUrl = "https://novel.test/b/7/";

// A profile with only the test origin set, so links on novel.test count as the site's own and
// links elsewhere do not.
SiteProfile siteOf() {
  SiteProfile site;
  site.origins = {"https://novel.test"};
  return site;
}

// Builds one list item per id, e.g. links({3}, "/b/") gives "<li><a
// href='/b/3.html'>第3章</a></li>"; with no prefix the href stays relative to the page's directory.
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
  // Each case gives a body, a label for the trace, and the chapter ids in the order they must be
  // returned. Duplicates such as a newest-first block, or a "最新" run inside the same <dl>, must be
  // passed over in favour of the run that reads forwards.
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
  // Each case is checked twice: once by the finder's own URLs, and once by installing the rule it
  // learned into a fresh profile and reading the page through readBookPage.
  for (const auto& [what, body, expected] : cases) {
    SCOPED_TRACE(what);
    Result<ProfilePage> page = ProfilePage::parse(kBookUrl, "<html><body>" + body + others + "</body></html>");
    ASSERT_TRUE(page.isOk());
    Result<FoundChapterList> found = findChapterList(siteOf(), *page);
    ASSERT_TRUE(found.isOk()) << found.reason();
    EXPECT_EQ(found->urls, urls(expected));
    // The learned rule must reproduce exactly what the finder reported. If found->list and
    // found->urls ever disagree, this second check fails even when the first passes.
    SiteProfile profile = siteOf();
    profile.book.chapters = found->list;
    Result<BookPage> read = readBookPage(profile, *page);
    ASSERT_TRUE(read.isOk()) << read.reason();
    EXPECT_EQ(read->chapters.urls, urls(expected));
  }
}

// Two distinct links with nothing repeated: the finder must refuse with noRepeatedLinks rather
// than return a one-item list.
TEST(ChapterListFinderTest, RefusesAPageWithoutRepeatedLinks) {
  Result<ProfilePage> page =
      ProfilePage::parse(kBookUrl, "<html><body><a href='/'>首页</a><a href='/top/'>排行</a></body></html>");
  ASSERT_TRUE(page.isOk());
  Result<FoundChapterList> found = findChapterList(siteOf(), *page);
  ASSERT_FALSE(found.isOk());
  EXPECT_EQ(refusalOf(found.status()), LearnRefusal::noRepeatedLinks);
}

// The advert line appears in the first two chapters and "……" does too, yet only the advert is
// expected back; the third chapter shares no line with the others.
TEST(BoilerplateLinesTest, TakesLinesOfTwoChaptersOrMoreAndMatchesThemWhole) {
  const std::vector<std::vector<std::string>> chapters = {
      {"广告：www.example.com (最快更新)", "……", "第一章的正文。"},
      {"第二章的正文。", "……", "广告：www.example.com (最快更新)"},
      {"第三章的正文。"},
  };
  const std::vector<std::string> repeated = repeatedLines(chapters);
  ASSERT_EQ(repeated, std::vector<std::string>{"广告：www.example.com (最快更新)"});
  // The assert prints the generated pattern on failure, so a pattern that does not compile shows
  // what was built.
  const Utf8Regex pattern(wholeLinePattern(repeated.front()));
  ASSERT_TRUE(pattern.valid()) << wholeLinePattern(repeated.front());
  // The pattern has no group: a match gives one empty entry.
  const auto matches = [&](const std::string& line) { return !pattern.firstGroups(ValidUtf8(line)).empty(); };
  EXPECT_TRUE(matches("广告：www.example.com (最快更新)"));
  // The line differs from the repeated one only where it had a '.', so this fails to match only if
  // the dot in the source line was taken literally rather than as any character.
  EXPECT_FALSE(matches("广告：wwwXexample.com (最快更新)"));
  // The same text after a prefix must not match: the pattern has to be anchored at the start of
  // the line, not found anywhere inside it.
  EXPECT_FALSE(matches("他说：广告：www.example.com (最快更新)"));
  // With a single chapter no line can appear in two chapters, so the result is empty.
  EXPECT_TRUE(repeatedLines({chapters.front()}).empty());
}

constexpr const char* kListingUrl = "https://novel.test/top/1.html";

// Parses `body` inside html/body at `url`; a failed parse is recorded as a test failure here.
ProfilePage listingPage(const std::string& body, const char* url = kListingUrl) {
  Result<ProfilePage> page = ProfilePage::parse(url, "<html><body>" + body + "</body></html>");
  EXPECT_TRUE(page.isOk());
  return std::move(page).value();
}

// A table row with three cells: the title linked to /b/N/, a latest-chapter link to /b/N/9.html,
// and the author as bare text in the third cell.
std::string tableRow(int id, const std::string& author) {
  const std::string book = std::to_string(id);
  return "<tr><td class='c'><a href='/b/" + book + "/'>书" + book + "</a></td><td class='c'><a href='/b/" + book +
         "/9.html'>最新章</a></td><td class='c'>" + author + "</td></tr>";
}

// A card with two links to the same /b/N/ (cover image, then title), the author after the label
// "作者：", and an introduction in a desc div.
std::string cardRow(int id, const std::string& author) {
  const std::string book = std::to_string(id);
  return "<div class='card'><a href='/b/" + book + "/'><img src='/c/" + book + ".png'></a><a href='/b/" + book +
         "/'>书" + book + "</a><span>作者：" + author + "</span><div class='desc'>这本书讲的是一个很长很长的故事" +
         book + "。</div></div>";
}

TEST(ListingRowsFinderTest, FindsEachBooksRowAndWhatItShows) {
  const std::vector<ListingRow> expected = {{"https://novel.test/b/7/", "书7", "甲", ""},
                                            {"https://novel.test/b/8/", "书8", "乙", ""}};
  const struct {
    const char* what;
    std::string body;
    // The book already known to be on the listing. In the card case it is /b/1/, which is not
    // among the rows, so rows must be found by the shape of the book link alone.
    ListedBook book;
    std::vector<ListingRow> rows;
  } cases[] = {
      {"a table with a heading row and the author in a bare column, the book listed",
       "<table><tr><th>书名</th><th>最新</th><th>作者</th></tr>" + tableRow(7, "甲") + tableRow(8, "乙") + "</table>",
       {"https://novel.test/b/7/", "书7", "甲", ""},
       expected},
      {"cards with a cover link, the author after a label and an introduction, another book of the site",
       "<div class='list'>" + cardRow(7, "甲") + cardRow(8, "乙") + "</div>",
       {"https://novel.test/b/1/", "", "", ""},
       {{"https://novel.test/b/7/", "书7", "甲", "这本书讲的是一个很长很长的故事7。"},
        {"https://novel.test/b/8/", "书8", "乙", "这本书讲的是一个很长很长的故事8。"}}},
  };
  for (const auto& [what, body, book, rows] : cases) {
    SCOPED_TRACE(what);
    // A lone /b/9/ link outside any row is added to every page; it shares the book-link shape, and
    // the expected count of two rows shows it must not be read as a row.
    const ProfilePage page = listingPage(body + "<a href='/b/9/'>推荐</a>");
    Result<FoundListingRows> found = findListingRows(siteOf(), page, book);
    ASSERT_TRUE(found.isOk()) << found.reason();
    // The learned listing rule is installed into a fresh profile and read back, so what is checked
    // is what a saved profile would read.
    Result<HtmlListingPage> read = readListingPage(withHtmlListing(siteOf(), found->listing), page);
    ASSERT_TRUE(read.isOk()) << read.reason();
    // The sizes are asserted before the indexed loop below, so the loop never reads past either
    // vector.
    ASSERT_EQ(read->rows.size(), rows.size());
    for (std::size_t at = 0; at < rows.size(); ++at) {
      EXPECT_EQ(read->rows[at].url, rows[at].url);
      EXPECT_EQ(read->rows[at].title, rows[at].title);
      EXPECT_EQ(read->rows[at].author, rows[at].author);
      EXPECT_EQ(read->rows[at].intro, rows[at].intro);
    }
  }
}

// One book link, one paging link and one chapter link, none repeated in a row-like element, so
// there is nothing to take as a listing.
TEST(ListingRowsFinderTest, RefusesAPageWithoutRepeatedRows) {
  const ProfilePage page = listingPage(
      "<h1>本周推荐</h1><a href='/b/7/'>书7</a><a href='/top/2.html'>下一页</a><a href='/b/7/1.html'>一</a>");
  Result<FoundListingRows> found = findListingRows(siteOf(), page, {"https://novel.test/b/7/", "", "", ""});
  ASSERT_FALSE(found.isOk());
  EXPECT_EQ(refusalOf(found.status()), LearnRefusal::noRepeatedLinks);
  // The reason shows the book's link shape with its digits masked: /b/7/ becomes /b/#/.
  EXPECT_NE(found.reason().find("no repeated rows with links like the book's (/b/#/)"), std::string::npos);
}

TEST(ListingPagingFinderTest, FollowsANextLinkElseThePageNumber) {
  const struct {
    const char* what;
    std::string pager;
    const char* url;
    ListingPaging paging;
    std::string listing;
    int firstPage;
    std::string secondPage;
  } cases[] = {
      {"a next link", "<a href='/top/1.html'>1</a><a href='/top/2.html'>2</a><a href='/top/2.html'>下一页</a>",
       kListingUrl, ListingPaging::nextLink, kListingUrl, 1, "https://novel.test/top/2.html"},
      {"numbers only", "<a href='/top/1.html'>1</a><a href='/top/3.html'>3</a><a href='/top/2.html'>2</a>", kListingUrl,
       ListingPaging::byNumber, "https://novel.test/top/{page}.html", 1, "https://novel.test/top/2.html"},
      {"numbers from 0 in the query", "<a href='?sort=2&p=1'>2</a><a href='?sort=2&p=2'>3</a>",
       "https://novel.test/top/?sort=2&p=0", ListingPaging::byNumber, "https://novel.test/top/?sort=2&p={page}", 0,
       "https://novel.test/top/?sort=2&p=1"},
      {"a next link to another listing", "<a href='/new/2.html'>下一页</a>", kListingUrl, ListingPaging::nextLink,
       kListingUrl, 1, ""},
  };
  // In the number cases, the page number in the URL becomes "{page}" in the listing template.
  // firstPage is the number on the page being read: 1 for /top/1.html and 0 for p=0, where the
  // pager's link labelled 2 goes to p=1. A next link to another path (/new/2.html) still guesses
  // nextLink, but gives no second page.
  for (const auto& [what, pager, url, paging, listing, firstPage, secondPage] : cases) {
    SCOPED_TRACE(what);
    // "{page}" is passed in as the placeholder written into the guessed template.
    const ListingPagingGuess guess = guessListingPaging(listingPage(pager, url), "{page}");
    EXPECT_EQ(guess.paging, paging);
    EXPECT_EQ(guess.listing, listing);
    EXPECT_EQ(guess.firstPage, firstPage);
    EXPECT_EQ(guess.secondPage, secondPage);
  }
}

}  // namespace
}  // namespace nc
