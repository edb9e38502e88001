// The catalogue crawl against the demo site.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "catalogue/catalogue_crawler.h"
#include "catalogue/category_table.h"
#include "messages/service_messages.h"
#include "tests/catalogue/chosen_category.h"
#include "tests/catalogue/recording_notifier.h"
#include "tests/e2e/demo_fixture.h"

namespace nc {
namespace {

using namespace std::chrono_literals;
// The bound on every waitAll in this file; a crawl that has not ended within it fails its ASSERT
// instead of hanging the test.
constexpr auto kWait = 30s;

class CrawlE2eTest : public ::testing::Test {
 protected:
  // Replaces any earlier site and builds the category table from the new origin, so it must run
  // before chosen_.choose, which reads table_.
  void startSite(demo::SiteOptions options) {
    site_ = testing::startDemoSite(options);
    table_ = std::make_unique<CategoryTable>(Text(site_->origin()));
  }
  // Reads site_, so it is called only after startSite. categoryUrls asks chosen_ each time it is
  // called. onFinished runs on the crawl thread, which is why the end is kept in an atomic int.
  CrawlerOptions options() {
    CrawlerOptions options;
    options.site.origin = site_->origin();
    options.categoryUrls = [this] { return chosen_.get(); };
    options.onFinished = [this](const CrawlResult& result) {
      showCrawlEnd(notifier_, result);
      end_ = static_cast<int>(result.end);
      failure_ = result.failure;
    };
    return options;
  }

  std::unique_ptr<demo::NovelSiteServer> site_;
  std::unique_ptr<CategoryTable> table_;
  testing::ChosenCategory chosen_;
  BookList books_;
  testing::RecordingNotifier notifier_;
  // Stays -1 until onFinished stores result.end, so a test comparing it with a CrawlEnd also
  // proves the callback came.
  std::atomic<int> end_{-1};
  std::string failure_;  // written on the crawl thread, read after it has ended
};

TEST_F(CrawlE2eTest, ThreePagesThenAnEmptyOne) {
  demo::SiteOptions site = testing::smallSite();
  site.content.pagesPerCategory = 3;
  startSite(site);
  chosen_.choose(*table_, 1);  // 武侠, sortid 2
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  EXPECT_EQ(notifier_.texts(), std::vector<std::string>{"已经全部获取完毕！"});
  EXPECT_EQ(end_, static_cast<int>(CrawlEnd::listingEnded));
  // Three pages of three books each (smallSite sets booksPerPage to 3) give 9 rows, laid out page
  // by page in listing order, with the index column counting rows from 0.
  ASSERT_EQ(books_.rowCount(), 9u);
  std::size_t row = 0;
  for (int page = 1; page <= 3; ++page) {
    for (const demo::ListingEntry& entry : site_->content().listing(2, page)) {
      const BookRow cells = books_.row(row);
      EXPECT_EQ(cells[kColumnIndex], decimalText(row));
      EXPECT_EQ(cells[kColumnUrl], Text(site_->origin() + entry.urlList));
      EXPECT_EQ(cells[kColumnAuthor], utf8ToText(entry.author));
      EXPECT_EQ(cells[kColumnTitle], utf8ToText(entry.title));
      EXPECT_EQ(cells[kColumnIntro], utf8ToText(entry.intro));
      ++row;
    }
  }
  const demo::SiteStats stats = site_->stats();
  // Four listing requests: pages 1 to 3 plus page 4, whose empty answer is what ends the listing.
  EXPECT_EQ(stats.requests[static_cast<int>(demo::RequestKind::listing)], 4u);
  EXPECT_EQ(stats.forbidden, 0u);  // every listing request carried the category page as referer
}

// smallSite's 2 pages of 3 books give the 6 rows; titles holding '/', '<', '>', '|', '*' and
// quotes must reach the title cell unchanged.
TEST_F(CrawlE2eTest, HostileTitlesArriveAsData) {
  startSite(testing::smallSite());
  chosen_.choose(*table_, 0);
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  ASSERT_EQ(books_.rowCount(), 6u);
  EXPECT_EQ(textToUtf8(books_.cell(1, kColumnTitle)), "斗破/苍穹");
  EXPECT_EQ(textToUtf8(books_.cell(4, kColumnTitle)), "魔<法>|师*\"传\"");
}

TEST_F(CrawlE2eTest, AnUnreachableSiteFailsOnTheFirstPage) {
  startSite(testing::smallSite());
  chosen_.choose(*table_, 3);
  // The site is stopped after the category is chosen but before the crawl starts, so the first
  // listing request cannot connect; start still reports started, and the failure comes only
  // through onFinished.
  site_->stop();
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  EXPECT_EQ(notifier_.texts(), std::vector<std::string>{"获取失败！该网站可能已被GFW封锁，请切换网络环境后重试！"});
  EXPECT_FALSE(failure_.empty());  // the reason reaches the caller
  EXPECT_EQ(books_.rowCount(), 0u);
}

TEST_F(CrawlE2eTest, ASiteThatAnswersWithErrorsFailsOnTheFirstPage) {
  demo::SiteOptions site = testing::smallSite();
  // With probability 1.0 every request is answered with an error, so no page yields a row.
  site.faults.errorProbability = 1.0;
  startSite(site);
  chosen_.choose(*table_, 5);
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  ASSERT_TRUE(crawler.waitAll(kWait));
  EXPECT_EQ(notifier_.texts(), std::vector<std::string>{"获取失败！该网站可能已被GFW封锁，请切换网络环境后重试！"});
  EXPECT_EQ(end_, static_cast<int>(CrawlEnd::nothingFound));
  // rfind with position 0 matches only at the start, so this checks that failure_ begins with
  // "HTTP 5".
  EXPECT_EQ(failure_.rfind("HTTP 5", 0), 0u) << failure_;
  EXPECT_EQ(books_.rowCount(), 0u);
}

// The site holds the first listing's answer until it stops: only an aborted request lets the
// crawl end while it waits.
TEST_F(CrawlE2eTest, StopDuringASlowCrawl) {
  demo::SiteOptions site = testing::smallSite();
  site.heldAnswers = demo::RequestKind::listing;
  startSite(site);
  chosen_.choose(*table_, 0);
  CatalogueCrawler crawler(books_, options());
  ASSERT_EQ(crawler.start(), CrawlStart::started);
  // Waits until the gate holds exactly one listing answer, so the stop comes while that request is
  // in flight.
  ASSERT_TRUE(site_->answerGate().waitUntil([](const demo::AnswerGate::Counts& counts) { return counts.held == 1; },
                                            std::chrono::steady_clock::now() + kWait));
  EXPECT_EQ(crawler.stop(), CrawlStop::stopped);
  ASSERT_TRUE(crawler.waitAll(kWait));
  EXPECT_EQ(end_, static_cast<int>(CrawlEnd::stopped));
  EXPECT_EQ(books_.rowCount(), 0u);
  // No listing answer was ever let through, so the stop ended the crawl without any page being
  // read.
  EXPECT_EQ(site_->answerGate().counts().passed, 0u);
}

}  // namespace
}  // namespace nc
