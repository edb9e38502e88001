// Crawling a category as a site profile says: each HTML fixture site's listing over all its pages
// gives the books the site lists; a JSON listing by number ends at its empty page; paging that
// loops or runs on stops at a page read before or at the page limit; bounds, failures and a stop.
#include "catalogue/profile_catalogue_crawl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "demo-site/html_site.h"
#include "demo-site/novel_site_server.h"
#include "site/profile_toml.h"
#include "tests/download/fake_site.h"
#include "tests/support/fixture_site_profiles.h"

namespace nc {
namespace {

// A book row as "url|title|author|intro", as the site sent it.
std::vector<std::string> rowTexts(const BookList& books) {
  // Reads each cell as UTF-8, so rows compare as the site sent them and not in the code page.
  std::vector<std::string> texts;
  for (std::size_t row = 0; row < books.rowCount(); ++row) {
    texts.push_back(books.utf8Cell(row, kColumnUrl) + "|" + books.utf8Cell(row, kColumnTitle) + "|" +
                    books.utf8Cell(row, kColumnAuthor) + "|" + books.utf8Cell(row, kColumnIntro));
  }
  return texts;
}

// Runs once for each shape in demo::kSiteShapes.
class FixtureSiteCrawlTest : public ::testing::TestWithParam<demo::SiteShape> {};

// The demo server serves 3 pages of 2 books per category. The expected pages and rows come from
// the server's own library for category 1, in listing order, so the crawl must return every book
// in the order the site lists it.
TEST_P(FixtureSiteCrawlTest, ACategoryGivesEveryBookOfEveryPageAsTheSiteListsIt) {
  demo::SiteOptions options;
  // Port 0 lets the system choose a free port; origin() reports the one in use.
  options.port = 0;
  options.shape = GetParam();
  options.content.pagesPerCategory = 3;
  options.content.booksPerPage = 2;
  options.content.chaptersPerBook = 2;
  demo::NovelSiteServer server(options);
  ASSERT_TRUE(server.start());
  const demo::HtmlSite& site = *server.htmlSite();
  // The fixture profile text for this shape, pointed at the running server, must parse before the
  // crawl can start.
  Result<SiteProfile> profile = readProfile(fixtures::fixtureProfileText(GetParam(), server.origin()));
  ASSERT_TRUE(profile.isOk()) << profile.reason();

  ProfileCrawlOptions crawl;
  crawl.profile = std::move(profile).value();
  std::vector<std::string> pages;
  // Records each page's URL as it is read, so both the order and the count of pages are checked.
  crawl.onPage = [&pages](const ProfileCrawlPage& page) { pages.push_back(page.url); };
  BookList books;
  const ProfileCrawlResult result = crawlProfileCategory(books, crawl);

  std::vector<std::string> expectedPages, expectedRows;
  for (int page = 1; page <= options.content.pagesPerCategory; ++page) {
    expectedPages.push_back(server.origin() + site.categoryPath(1, page));
    for (int bookId : site.library().listingPage(1, page)) {
      const demo::LibraryBook book = *site.library().book(bookId);
      const std::string intro = GetParam() == demo::SiteShape::classic ? "" : book.intro;  // its listing has none
      expectedRows.push_back(server.origin() + site.bookPath(bookId) + "|" + book.title + "|" + book.author + "|" +
                             intro);
    }
  }
  EXPECT_EQ(result.crawl.end, CrawlEnd::listingEnded) << result.crawl.failure;
  EXPECT_EQ(pages, expectedPages);
  EXPECT_EQ(rowTexts(books), expectedRows);
  EXPECT_EQ(result.crawl.linksRefused, 0u) << result.crawl.refusal;
}

// Each instance is named after its shape.
INSTANTIATE_TEST_SUITE_P(Shapes, FixtureSiteCrawlTest, ::testing::ValuesIn(demo::kSiteShapes),
                         [](const ::testing::TestParamInfo<demo::SiteShape>& info) {
                           return std::string(demo::shapeName(info.param));
                         });

class ProfileCrawlTest : public ::testing::Test {
 protected:
  // A profile of the fake site whose listing is HTML: a link per <li>, "a.next" to the next page.
  SiteProfile htmlProfile(ListingPaging paging) const {
    // byNumber takes pages from the template "/p{page}.html", while nextLink starts at "/p1.html"
    // and follows "a.next". The page limit is 4.
    SiteProfile profile;
    profile.name = "fake";
    profile.origins = {site_.origin()};
    const std::string listing = paging == ListingPaging::byNumber ? "/p{page}.html" : "/p1.html";
    profile.catalogue.categories = {{"all", "全部", listing, ""}};
    // Each <li> is a row: the link is the href of its <a> and the title is that <a>'s text.
    profile.catalogue.listing = HtmlListing{"li", CssQuery{"a", "href"}, CssQuery{"a", ""}, {}, {}};
    profile.catalogue.paging = paging;
    if (paging == ListingPaging::nextLink) profile.catalogue.nextPage = CssQuery{"a.next", "href"};
    profile.catalogue.pageLimit = 4;
    return profile;
  }

  // A listing page of the books `first`.. (`count` of them), linking `next` when it is not empty.
  static std::string htmlPage(int first, int count, const std::string& next = "") {
    // htmlPage(2, 1, "p3.html") gives one <li> linking "/b/2" and a relative next link to
    // "p3.html".
    std::string page = "<ul>";
    for (int book = first; book < first + count; ++book) {
      page += "<li><a href=\"/b/" + std::to_string(book) + "\">书" + std::to_string(book) + "</a></li>";
    }
    return page + "</ul>" + (next.empty() ? "" : "<a class=\"next\" href=\"" + next + "\">下一页</a>");
  }

  ProfileCrawlResult crawl(ProfileCrawlOptions options) {
    // One attempt per page, so a page that fails ends the crawl at once.
    options.site.retry.maxAttempts = 1;
    return crawlProfileCategory(books_, options);
  }

  std::vector<std::string> targets() const {
    std::vector<std::string> targets;
    // The log keeps growing across crawls in one test, so callers compare only the targets added
    // since they started.
    for (const auto& hit : site_.log()) targets.push_back(hit.target);
    return targets;
  }

  testing::FakeSite site_;
  BookList books_;
};

// Paging starts at p=0. The empty list at p=2 ends the crawl: 3 pages read, the empty one counted,
// and p=3 never asked for. "../b/1" resolves to origin + "/b/1", and the link to another host is
// refused with a message naming the profile field.
TEST_F(ProfileCrawlTest, AJsonListingByNumberEndsAtItsFirstEmptyPage) {
  site_.setPage("/list?p=0",
                R"({"data":{"list":[{"href":"../b/1","name":"书一","writer":"甲","about":"简介"},)"
                R"({"href":"https://elsewhere.test/b/9","name":"外"},{"href":"/b/2","name":"书二"}]}})",
                "application/json");
  site_.setPage("/list?p=1", R"({"data":{"list":[{"href":"/b/3","name":"书三"}]}})", "application/json");
  site_.setPage("/list?p=2", R"({"data":{"list":[]}})", "application/json");
  site_.setPage("/list?p=3", R"({"data":{"list":[{"href":"/b/4"}]}})", "application/json");
  ProfileCrawlOptions options;
  options.profile.name = "json";
  options.profile.origins = {site_.origin()};
  options.profile.catalogue.categories = {{"all", "全部", "/list?p={page}", "/all/"}};
  options.profile.catalogue.listing = JsonListing{"data.list", "href", "name", "writer", "about"};
  options.profile.catalogue.firstPage = 0;

  const ProfileCrawlResult result = crawl(options);
  EXPECT_EQ(result.crawl.end, CrawlEnd::listingEnded);
  EXPECT_EQ(result.crawl.pagesRead, 3);
  const std::string origin = site_.origin();
  EXPECT_EQ(rowTexts(books_),
            (std::vector<std::string>{origin + "/b/1|书一|甲|简介", origin + "/b/2|书二||", origin + "/b/3|书三||"}));
  EXPECT_EQ(result.crawl.linksRefused, 1u);
  EXPECT_EQ(result.crawl.refusal,
            "catalogue.json.url: not on the site's origins or allowed hosts: https://elsewhere.test/b/9");
  EXPECT_EQ(targets(), (std::vector<std::string>{"/list?p=0", "/list?p=1", "/list?p=2"}));
  // Every request carries the category's "/all/" page as its Referer.
  for (const auto& hit : site_.log()) EXPECT_EQ(hit.referer, origin + "/all/");
}

// Page 2's next link is changed per case: "loop.html" links back to p1 and "p2.html" links to
// itself. In both cases the crawl stops at a page already read, ends listingEnded and sets
// loopedBack. Links or numbers without end stop at the profile's page limit of 4, and a maxPages
// of 2 stops sooner.
TEST_F(ProfileCrawlTest, PagingThatLoopsOrRunsOnStopsAtAPageReadBeforeOrAtThePageLimit) {
  // Pages 1 to 6 all list a book and link the next; page 3 also links back to page 1 in the loop.
  for (int page = 1; page <= 6; ++page) {
    site_.setPage("/p" + std::to_string(page) + ".html", htmlPage(page, 1, "p" + std::to_string(page + 1) + ".html"));
  }
  site_.setPage("/loop.html", htmlPage(9, 1, "/p1.html"));
  const struct {
    std::string name;
    ListingPaging paging;
    std::string secondPageNext;  // what page 2 links to, when it is changed
    int maxPages;
    std::vector<std::string> targets;
    CrawlEnd end;
    bool loopedBack;
  } cases[] = {
      {"a loop",
       ListingPaging::nextLink,
       "loop.html",
       0,
       {"/p1.html", "/p2.html", "/loop.html"},
       CrawlEnd::listingEnded,
       true},
      {"a page linking itself",
       ListingPaging::nextLink,
       "p2.html",
       0,
       {"/p1.html", "/p2.html"},
       CrawlEnd::listingEnded,
       true},
      {"links without end",
       ListingPaging::nextLink,
       "",
       0,
       {"/p1.html", "/p2.html", "/p3.html", "/p4.html"},
       CrawlEnd::pageLimitReached,
       false},
      {"numbers without end",
       ListingPaging::byNumber,
       "",
       0,
       {"/p1.html", "/p2.html", "/p3.html", "/p4.html"},
       CrawlEnd::pageLimitReached,
       false},
      {"fewer pages asked for",
       ListingPaging::byNumber,
       "",
       2,
       {"/p1.html", "/p2.html"},
       CrawlEnd::pageLimitReached,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewritten for each case; an empty secondPageNext restores the plain link to p3.
    site_.setPage("/p2.html", htmlPage(2, 1, c.secondPageNext.empty() ? "p3.html" : c.secondPageNext));
    // Only requests made after this point belong to this case.
    const std::size_t before = site_.log().size();
    ProfileCrawlOptions options;
    options.profile = htmlProfile(c.paging);
    options.maxPages = c.maxPages;
    const ProfileCrawlResult result = crawl(options);
    EXPECT_EQ(result.crawl.end, c.end);
    EXPECT_EQ(result.loopedBack, c.loopedBack);
    const std::vector<std::string> all = targets();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.targets);
  }
}

// Four pages of three books. Page 1 is cut to books 10 and 11 by the per-page bound; page 2 gives
// book 20 and then the bound of 3 rows ends the crawl. Both pages count as cut, and the end is
// pageLimitReached.
TEST_F(ProfileCrawlTest, RowBoundsCutPagesAndEndTheCrawl) {
  for (int page = 1; page <= 4; ++page) site_.setPage("/p" + std::to_string(page) + ".html", htmlPage(page * 10, 3));
  ProfileCrawlOptions options;
  options.profile = htmlProfile(ListingPaging::byNumber);
  options.maxRowsPerPage = 2;
  options.maxRows = 3;
  const ProfileCrawlResult result = crawl(options);
  EXPECT_EQ(result.crawl.end, CrawlEnd::pageLimitReached);
  EXPECT_TRUE(result.crawl.rowBoundReached);
  EXPECT_EQ(result.crawl.rowsAppended, 3u);
  EXPECT_EQ(result.crawl.pagesCut, 2u);
  EXPECT_EQ(books_.utf8Cell(2, kColumnTitle), "书20");
}

// Page 3's <li> has no <a>, so the crawl fails there, keeps the four rows of pages 1 and 2, and
// names the profile field and selector. Once page 3 is mended, the failure moves to the missing
// page 4 as an HTTP 404.
TEST_F(ProfileCrawlTest, FailuresNameTheirPageAndAStopEndsTheCrawlBetweenPages) {
  site_.setPage("/p1.html", htmlPage(1, 2));
  site_.setPage("/p2.html", htmlPage(3, 2));
  site_.setPage("/p3.html", "<ul><li>no link</li></ul>");
  ProfileCrawlOptions options;
  options.profile = htmlProfile(ListingPaging::byNumber);
  options.profile.catalogue.pageLimit = 10;

  // Page 3 does not fit the profile; page 4 does not exist.
  ProfileCrawlResult result = crawl(options);
  EXPECT_EQ(result.crawl.end, CrawlEnd::pageFailed);
  EXPECT_EQ(result.lastPageUrl, site_.origin() + "/p3.html");
  EXPECT_EQ(result.crawl.failure, "catalogue.html.link: no element matches \"a\" with attribute \"href\"");
  EXPECT_EQ(result.crawl.rowsAppended, 4u);
  site_.setPage("/p3.html", htmlPage(5, 1));
  result = crawl(options);
  EXPECT_EQ(result.crawl.end, CrawlEnd::pageFailed);
  EXPECT_EQ(result.lastPageUrl, site_.origin() + "/p4.html");
  EXPECT_EQ(result.crawl.failure.rfind("HTTP 404", 0), 0u) << result.crawl.failure;

  // Stopped after the first page: no further page is asked for.
  const std::size_t before = site_.log().size();
  // onPage sets the flag after the first page, so the crawl stops before asking for a second:
  // exactly one new request.
  std::atomic<bool> cancel{false};
  options.cancel = &cancel;
  options.onPage = [&cancel](const ProfileCrawlPage&) { cancel = true; };
  result = crawl(options);
  EXPECT_EQ(result.crawl.end, CrawlEnd::stopped);
  EXPECT_EQ(result.crawl.pagesRead, 1);
  EXPECT_EQ(site_.log().size(), before + 1);

  // The profile has a single category, so category 1 is past its end and the crawl finds nothing.
  options.category = 1;
  EXPECT_EQ(crawl(options).crawl.end, CrawlEnd::nothingFound);
}

}  // namespace
}  // namespace nc
