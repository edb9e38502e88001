/*
 * Tests CatalogueCrawler against a local FakeSite. Each test serves listing pages, picks a
 * category through ChosenCategory, starts one or more crawls and blocks in waitAll. It then checks
 * the rows appended to the shared BookList, the requests the site logged and the text showCrawlEnd
 * sent to a RecordingNotifier. The fixture's options() reads the chosen category through a
 * callable on every call, and records each crawl's end and row count in atomic fields that the
 * test reads once waitAll returns.
 */
#include "catalogue/catalogue_crawler.h"

#include <gtest/gtest.h>

#include <atomic>

#include "catalogue/category_table.h"
#include "catalogue/crawl_handle.h"
#include "messages/service_messages.h"
#include "tests/catalogue/chosen_category.h"
#include "tests/catalogue/recording_notifier.h"
#include "tests/download/fake_site.h"
#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::chrono_literals;

// Upper bound for each waitAll; it leaves room for the retried pages and the 5 s delayed page used
// below.
constexpr auto kWait = 20s;
// Message expected whenever a crawl fails: a page whose every try fails, an unreachable site, or a
// first page that is empty or unreadable.
const std::string kFailed = "获取失败！该网站可能已被GFW封锁，请切换网络环境后重试！";
// Message expected when the listing ends at an empty page.
const std::string kComplete = "已经全部获取完毕！";

// Builds a JSON array of `count` books numbered from firstBook; listing(3, 2) gives books 3 and 4
// with url_list "/book/3/" and "/book/4/". The intro holds an escaped quote, so the tests see \"
// decoded, and the "extra" member is one the crawler has to ignore.
std::string listing(int firstBook, int count) {
  std::string json = "[";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(firstBook + i);
    if (i > 0) json += ",";
    json += "{\"url_list\":\"/book/" + n + "/\",\"author\":\"作者" + n + "\",\"articlename\":\"书" + n +
            "\",\"intro\":\"简介 \\\"" + n + "\\\"\",\"extra\":1}";
  }
  return json + "]";
}

class CatalogueCrawlerTest : public ::testing::Test {
 protected:
  // The index is 0-based and the table's sortid is index + 1, so chooseCategory(1) makes the crawl
  // ask for sortid=2.
  void chooseCategory(int index) { chosen_.choose(CategoryTable(Text(site_.origin())), index); }
  std::string listingTarget(int sortId, int page) {
    // Must equal the target FakeSite logs character for character, so the query members come in
    // name order.
    return "/json?page=" + std::to_string(page) + "&sortid=" + std::to_string(sortId);
  }
  // Wired as the window wires it: the chosen category, and the closing message shown.
  CrawlerOptions options(testing::RecordingNotifier* notifier = nullptr) {
    // Tests that run several crawls pass their own notifier, so each crawl's texts are checked
    // apart from the fixture's.
    if (notifier == nullptr) notifier = &notifier_;
    CrawlerOptions options;
    options.site.origin = site_.origin();
    // A short pause keeps the tests with failing pages fast.
    options.site.retry.pause = 1ms;
    // The crawl calls this instead of copying the URLs once, so a category chosen mid-crawl is
    // seen by the next page requested.
    options.categoryUrls = [this] { return chosen_.get(); };
    options.onFinished = [this, notifier](const CrawlResult& result) {
      showCrawlEnd(*notifier, result);
      // Stored as an int so it fits an atomic; -1 means no crawl has finished yet.
      lastEnd_ = static_cast<int>(result.end);
      lastRows_ = result.rowsAppended;
    };
    return options;
  }

  testing::FakeSite site_;
  testing::ChosenCategory chosen_;
  BookList books_;
  testing::RecordingNotifier notifier_;
  // Written from onFinished and read by the test after waitAll.
  std::atomic<int> lastEnd_{-1};
  std::atomic<std::size_t> lastRows_{0};
};

// With no category chosen, start refuses at once: no crawl handle exists and the site sees no
// request.
TEST_F(CatalogueCrawlerTest, WithoutACategoryNothingStarts) {
  CatalogueCrawler crawler(books_, options());
  EXPECT_EQ(crawler.start(), CrawlStart::noCategory);
  EXPECT_EQ(crawler.newestCrawl(), nullptr);
  EXPECT_TRUE(site_.log().empty());
}

// Pages 1 and 2 give books 0..4; page 2 comes through on its third try, while page 3 fails every
// try, so its book 5 never arrives. The end is pageFailed, not listingEnded.
TEST_F(CatalogueCrawlerTest, FailedPagesAreTriedAgainAndAFinalFailureIsNoCompletion) {
  site_.setPage(listingTarget(2, 1), listing(0, 3), "application/json");
  site_.setPage(listingTarget(2, 2), listing(3, 2), "application/json");
  site_.setPage(listingTarget(2, 3), listing(5, 1), "application/json");
  site_.failFirst(listingTarget(2, 2), 2);  // the third try succeeds
  site_.failFirst(listingTarget(2, 3), 3);  // every try fails
  chooseCategory(1);
  CrawlerOptions crawlOptions = options();
  // A longer pause than the default spaces the retries.
  crawlOptions.site.retry.pause = 10ms;
  CatalogueCrawler crawler(books_, crawlOptions);
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  EXPECT_EQ(books_.rowCount(), 5u);  // pages 1 and 2 kept
  EXPECT_EQ(lastEnd_, static_cast<int>(CrawlEnd::pageFailed));
  EXPECT_EQ(notifier_.texts(), std::vector<std::string>{kFailed});
}

// Strings the listing sends with characters code page 936 lacks (an emoji, written raw and as an
// escape pair) keep them for the library and the list files; the cells show what the code page holds.
TEST_F(CatalogueCrawlerTest, ListedStringsKeepWhatCodePage936Lacks) {
  // The author arrives as an escaped surrogate pair, the title as four raw UTF-8 bytes, and the
  // intro as the number 7.
  site_.setPage(listingTarget(1, 1),
                "[{\"url_list\":\"/book/1/\",\"author\":\"\\ud83d\\udd8b作者\",\"articlename\":\"书\xF0\x9F\x93\x96\","
                "\"intro\":7}]",
                "application/json");
  // The empty second page ends the listing after one row.
  site_.setPage(listingTarget(1, 2), "[]", "application/json");
  chooseCategory(0);
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  ASSERT_EQ(books_.rowCount(), 1u);
  EXPECT_EQ(books_.utf8Cell(0, kColumnTitle), "书\xF0\x9F\x93\x96");
  EXPECT_EQ(books_.utf8Cell(0, kColumnAuthor), "\xF0\x9F\x96\x8B作者");
  EXPECT_EQ(books_.utf8Cell(0, kColumnIntro), "7");  // not a string: as the JSON object reads it
  // The relative url_list is joined to the site's origin.
  EXPECT_EQ(books_.utf8Cell(0, kColumnUrl), site_.origin() + "/book/1/");
  // cell gives the code page text; it equals utf8ToText of the same UTF-8, the same conversion the
  // cells use.
  EXPECT_EQ(books_.cell(0, kColumnTitle), utf8ToText("书\xF0\x9F\x93\x96"));
}

// Three requests in all: pages 1 and 2, and the empty page 3 that ends the listing.
TEST_F(CatalogueCrawlerTest, PagesUntilAnEmptyPageThenSaysAllIsFetched) {
  // httplib hands the query back sorted by name, hence page before sortid.
  site_.setPage(listingTarget(2, 1), listing(0, 3), "application/json");
  site_.setPage(listingTarget(2, 2), listing(3, 2), "application/json");
  site_.setPage(listingTarget(2, 3), "[]", "application/json");
  chooseCategory(1);
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  EXPECT_EQ(notifier_.texts(), std::vector<std::string>{kComplete});
  EXPECT_EQ(lastEnd_, static_cast<int>(CrawlEnd::listingEnded));
  ASSERT_EQ(books_.rowCount(), 5u);
  const BookRow row = books_.row(4);
  // The index column holds the row's 0-based position as decimal text.
  EXPECT_EQ(row[kColumnIndex], "4");
  EXPECT_EQ(row[kColumnUrl], Text(site_.origin() + "/book/4/"));
  EXPECT_EQ(textToUtf8(row[kColumnAuthor]), "作者4");
  EXPECT_EQ(textToUtf8(row[kColumnTitle]), "书4");
  EXPECT_EQ(textToUtf8(row[kColumnIntro]), "简介 \"4\"");
  // A freshly listed row has an empty status.
  EXPECT_EQ(row[kColumnStatus], "");
  const auto log = site_.log();
  ASSERT_EQ(log.size(), 3u);
  // The Referer sent is the chosen category's page, here the category chooseCategory(1) selects.
  EXPECT_EQ(log[0].referer, site_.origin() + "/wuxia/");
}

// The second crawl starts again at page 1 and appends after the first. Row 3 gets index "3" and
// repeats book 1's URL, since rows are not merged.
TEST_F(CatalogueCrawlerTest, ASecondCrawlAppendsAfterTheFirst) {
  site_.setPage(listingTarget(9, 1), listing(0, 2));
  site_.setPage(listingTarget(9, 2), "[]");
  chooseCategory(8);
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  ASSERT_EQ(books_.rowCount(), 4u);
  EXPECT_EQ(books_.cell(3, kColumnIndex), "3");
  EXPECT_EQ(books_.cell(3, kColumnUrl), Text(site_.origin() + "/book/1/"));
}

// Every case runs on the same books_, so a final count of 0 shows no case appended a row. lastEnd_
// is overwritten by each crawl in turn.
TEST_F(CatalogueCrawlerTest, AnEmptyOrUnreadableFirstPageIsAFailure) {
  struct Case {
    const char* name;
    const char* body;  // nullptr: no such page (404)
  };
  const Case cases[] = {
      {"empty array", "[]"}, {"not json", "<html>blocked</html>"}, {"object", "{\"a\":1}"}, {"missing", nullptr}};
  chooseCategory(0);
  for (const Case& c : cases) {
    // A fresh notifier per case, so each case expects exactly one message.
    testing::RecordingNotifier notifier;
    if (c.body != nullptr) site_.setPage(listingTarget(1, 1), c.body);
    CatalogueCrawler crawler(books_, options(&notifier));
    ASSERT_EQ(crawler.start(), CrawlStart::started);
    ASSERT_TRUE(crawler.waitAll(kWait));
    EXPECT_EQ(notifier.texts(), std::vector<std::string>{kFailed}) << c.name;
    EXPECT_EQ(lastEnd_, static_cast<int>(CrawlEnd::nothingFound)) << c.name;
  }
  EXPECT_EQ(books_.rowCount(), 0u);
}

// Both URLs point at port 1 on loopback; the failed connection ends the crawl with the failure
// message.
TEST_F(CatalogueCrawlerTest, AnUnreachableSiteIsAFailure) {
  chosen_.set({Text("http://127.0.0.1:1/json?sortid=1&page=**"), Text("http://127.0.0.1:1/xuanhuan/")});
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  EXPECT_EQ(notifier_.texts(), std::vector<std::string>{kFailed});
}

// The template holds "**" twice, and both are replaced by the page number: page 1 asks for
// /list/1/p1 and page 2 for /list/2/p2. The first element has no url_list and a null author, yet
// it still gives a row: its URL is the bare origin and its author is empty.
TEST_F(CatalogueCrawlerTest, MissingMembersStillGiveARowAndEveryPlaceholderIsReplaced) {
  site_.setPage("/list/1/p1", "[{\"author\":null},{\"url_list\":\"/b/\",\"intro\":7}]");
  site_.setPage("/list/2/p2", "[]");
  chosen_.set({Text(site_.origin() + "/list/**/p**"), Text(site_.origin() + "/x/")});
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  ASSERT_EQ(books_.rowCount(), 2u);
  EXPECT_EQ(books_.cell(0, kColumnUrl), Text(site_.origin()));
  EXPECT_EQ(books_.cell(0, kColumnAuthor), "");
  EXPECT_EQ(books_.cell(1, kColumnUrl), Text(site_.origin() + "/b/"));
  EXPECT_EQ(notifier_.texts(), std::vector<std::string>{kComplete});
}

// Three pages each list one book and no page is empty, so the crawl stops at maxPages with
// pageLimitReached and shows no message.
TEST_F(CatalogueCrawlerTest, PageLimitEndsSilently) {
  for (int page = 1; page <= 3; ++page) site_.setPage(listingTarget(3, page), listing(page * 10, 1));
  chooseCategory(2);
  CrawlerOptions limited = options();
  limited.maxPages = 3;
  CatalogueCrawler crawler(books_, limited);
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  EXPECT_TRUE(notifier_.texts().empty());
  EXPECT_EQ(lastEnd_, static_cast<int>(CrawlEnd::pageLimitReached));
  EXPECT_EQ(books_.rowCount(), 3u);
}

// A template without "**" asks for the same /all page each time. Each page adds one row, so 100
// rows mean the crawl stopped after 100 pages, silently, like any page limit.
TEST_F(CatalogueCrawlerTest, HundredPagesAtMost) {
  site_.setPage("/all", listing(0, 1));
  chosen_.set({Text(site_.origin() + "/all"), Text(site_.origin() + "/x/")});
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  EXPECT_EQ(books_.rowCount(), 100u);
  EXPECT_TRUE(notifier_.texts().empty());
}

// Stop with no crawl ever started returns neverStarted.
TEST_F(CatalogueCrawlerTest, StopBeforeAnyCrawlFails) {
  CatalogueCrawler crawler(books_, options());
  EXPECT_EQ(crawler.stop(), CrawlStop::neverStarted);
}

// Page 2 is delayed 5 s. The loop waits until it has been requested, so the stop lands while that
// request is in flight; only page 1's two rows are kept.
TEST_F(CatalogueCrawlerTest, StopDuringASlowCrawlKeepsItsRows) {
  site_.setPage(listingTarget(1, 1), listing(0, 2));
  site_.setPage(listingTarget(1, 2), listing(2, 2));
  site_.setDelay(listingTarget(1, 2), 5s);
  chooseCategory(0);
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  while (site_.hits(listingTarget(1, 2)) == 0) std::this_thread::sleep_for(5ms);
  // Without aborting the request in flight this would report a failure.
  EXPECT_EQ(crawler.stop(), CrawlStop::stopped);
  ASSERT_TRUE(crawler.waitAll(kWait));
  EXPECT_EQ(lastEnd_, static_cast<int>(CrawlEnd::stopped));
  EXPECT_EQ(books_.rowCount(), 2u);
  EXPECT_TRUE(notifier_.texts().empty());  // the stopped crawl shows no message of its own

  // A stop after the newest crawl has ended counts as stopped as well.
  EXPECT_EQ(crawler.stop(), CrawlStop::stopped);
}

// Page 1 is held until released, so the category changes while it is being fetched. Page 2 is then
// asked for under sortid 2 with the new category's referer, and its empty body ends the crawl
// after two requests.
TEST_F(CatalogueCrawlerTest, CategoryChangeAppliesFromTheNextPage) {
  site_.setPage(listingTarget(1, 1), listing(0, 1));
  site_.hold(listingTarget(1, 1));
  site_.setPage(listingTarget(2, 2), "[]");
  chooseCategory(0);
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  while (site_.hits(listingTarget(1, 1)) == 0) std::this_thread::sleep_for(5ms);
  chooseCategory(1);  // while page 1 is still on its way
  site_.release(listingTarget(1, 1));
  ASSERT_TRUE(crawler.waitAll(kWait));
  const auto log = site_.log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].target, listingTarget(2, 2));
  EXPECT_EQ(log[1].referer, site_.origin() + "/wuxia/");
}

// Three crawls run at once, each over five pages of three books: 45 rows. The index column still
// runs 0..44 without gaps, so indexes follow the order in which rows are appended, not the order
// of each crawl.
TEST_F(CatalogueCrawlerTest, SeveralCrawlsAtOnce) {
  for (int page = 1; page <= 5; ++page) site_.setPage(listingTarget(4, page), listing(page * 10, 3));
  site_.setPage(listingTarget(4, 6), "[]");
  chooseCategory(3);
  CatalogueCrawler crawler(books_, options());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  EXPECT_EQ(books_.rowCount(), 45u);
  EXPECT_EQ(notifier_.texts(), std::vector<std::string>(3, kComplete));
  for (std::size_t row = 0; row < books_.rowCount(); ++row) EXPECT_EQ(books_.cell(row, 0), decimalText(row));
}

// A listing page of `count` empty elements, "[{},{},...]".
std::string denseListing(std::size_t count) {
  std::string json = "[";
  for (std::size_t i = 0; i < count; ++i) json += i == 0 ? "{}" : ",{}";
  return json + "]";
}

TEST_F(CatalogueCrawlerTest, RowsAreBoundedPerPageAndPerCrawlWithAMessageNamingTheBound) {
  // Each element takes three bytes, "{}," so the page is about 3 MB.
  constexpr std::size_t kDense = 1000000;  // 3 MB
  site_.setPage("/dense", denseListing(kDense), "application/json");
  chosen_.set({Text(site_.origin() + "/dense"), Text(site_.origin() + "/x/")});  // every page dense
  struct Case {
    std::size_t maxRows;
    std::size_t rows;
    bool rowBound;
    std::string message;
  };
  // Both cases read two dense pages, each cut at kMaxRowsPerPage. In the second case the crawl's
  // own bound of 1500 then stops the second page part way: 1500 rows, rowBoundReached, and its
  // notice is added to the page notice after a newline.
  const Case cases[] = {
      // Two pages, each cut at the page bound; then the crawl's own bound on the second page.
      {CrawlerOptions::kMaxRows, 2 * CrawlerOptions::kMaxRowsPerPage, false,
       "有 2 页列出的书超过每页上限 1000 本，超出的部分已略过。"},
      {1500, 1500, true,
       "有 2 页列出的书超过每页上限 1000 本，超出的部分已略过。\n已达到单次获取的上限 1500 本，获取到此为止。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxRows);
    BookList books;
    testing::RecordingNotifier notifier;
    CrawlerOptions bounded = options(&notifier);
    bounded.maxPages = 2;
    bounded.maxRows = c.maxRows;
    CrawlResult result;
    // Replaces the fixture's callback so the whole CrawlResult can be checked.
    bounded.onFinished = [&notifier, &result](const CrawlResult& ended) {
      result = ended;
      showCrawlEnd(notifier, ended);
    };
    {
      // The crawler lives only in this block, so it is destroyed before the results are checked.
      CatalogueCrawler crawler(books, bounded);
      ASSERT_EQ(crawler.start(), CrawlStart::started);
      ASSERT_TRUE(crawler.waitAll(kWait));
    }
    EXPECT_EQ(books.rowCount(), c.rows);
    // Both pages count as cut in both cases, including the second page that the crawl bound
    // stopped.
    EXPECT_EQ(result.pagesCut, 2u);
    EXPECT_EQ(result.rowBoundReached, c.rowBound);
    EXPECT_EQ(result.end, CrawlEnd::pageLimitReached);
    EXPECT_EQ(notifier.texts(), std::vector<std::string>{c.message});
  }
}

TEST_F(CatalogueCrawlerTest, LinksThatLeaveTheSiteAreSkippedCountedAndReported) {
  // A second site whose port is put into the refused links; its empty log at the end shows no
  // request reached it.
  testing::FakeSite elsewhere;  // what a glued "@host:port" link would reach
  const std::string otherPort = elsewhere.origin().substr(elsewhere.origin().rfind(':') + 1);
  site_.setPage("/list/1",
                "[{\"url_list\":\"/book/1/\",\"articlename\":\"a\"},"
                "{\"url_list\":\"@127.0.0.1:" +
                    otherPort +
                    "/book/2/\",\"articlename\":\"b\"},"
                    "{\"url_list\":\"/book/3 with space/\",\"articlename\":\"c\"},"
                    "{\"url_list\":\"@127.0.0.1:" +
                    otherPort + "/book/4/\",\"articlename\":\"d\"}]");
  site_.setPage("/list/2", "[]");
  chosen_.set({Text(site_.origin() + "/list/**"), Text(site_.origin() + "/x/")});
  CrawlResult result;
  CrawlerOptions crawlOptions = options();
  crawlOptions.onFinished = [this, &result](const CrawlResult& ended) {
    result = ended;
    showCrawlEnd(notifier_, ended);
  };
  {
    CatalogueCrawler crawler(books_, crawlOptions);
    ASSERT_EQ(crawler.start(), CrawlStart::started);
    ASSERT_TRUE(crawler.waitAll(kWait));
  }
  ASSERT_EQ(books_.rowCount(), 2u);
  EXPECT_EQ(books_.cell(0, kColumnUrl), Text(site_.origin() + "/book/1/"));
  EXPECT_EQ(books_.cell(1, kColumnUrl), Text(site_.origin() + "/book/3%20with%20space/"));
  // Only refused links are counted; the encoded link is kept.
  EXPECT_EQ(result.linksRefused, 2u);
  EXPECT_NE(result.refusal.find("@127.0.0.1:" + otherPort + "/book/2/"), std::string::npos) << result.refusal;
  ASSERT_EQ(notifier_.texts().size(), 1u);
  // The completion message is followed, on a new line, by a notice of the refused count and the
  // refusal text.
  EXPECT_EQ(notifier_.texts()[0], kComplete + "\n已略过 2 本链接不在本站的书：" + result.refusal);
  EXPECT_TRUE(elsewhere.log().empty());
}

// Each case puts one bad intro in the middle row of page 1. All four rows still arrive (three from
// page 1, one from page 2), and the crawl still ends with the completion message.
TEST_F(CatalogueCrawlerTest, OneBadStringCostsOnlyThatString) {
  struct Case {
    const char* name;
    std::string badIntro;  // as it stands in the JSON text
    std::string readAs;
  };
  // A lone surrogate escape is read as "?", while a raw tab inside a string is kept as it stands.
  const Case cases[] = {
      {"lone surrogate escape", "half \\ud83d here", "half ? here"},
      {"raw tab", "tab\there", "tab\there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BookList books;
    testing::RecordingNotifier notifier;
    site_.setPage("/bad/1",
                  "[{\"url_list\":\"/book/1/\",\"intro\":\"fine\"},"
                  "{\"url_list\":\"/book/2/\",\"intro\":\"" +
                      c.badIntro +
                      "\"},"
                      "{\"url_list\":\"/book/3/\",\"intro\":\"fine too\"}]");
    site_.setPage("/bad/2", listing(10, 1));
    site_.setPage("/bad/3", "[]");
    chosen_.set({Text(site_.origin() + "/bad/**"), Text(site_.origin() + "/x/")});
    {
      CatalogueCrawler crawler(books, options(&notifier));
      ASSERT_EQ(crawler.start(), CrawlStart::started);
      ASSERT_TRUE(crawler.waitAll(kWait));
    }
    ASSERT_EQ(books.rowCount(), 4u);
    EXPECT_EQ(books.cell(1, kColumnIntro), utf8ToText(c.readAs));
    EXPECT_EQ(books.cell(2, kColumnIntro), Text("fine too"));
    EXPECT_EQ(notifier.texts(), std::vector<std::string>{kComplete});
  }
}

}  // namespace
}  // namespace nc
