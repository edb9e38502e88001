// The book download against the demo site: file by file, in both thread modes.
#include <gtest/gtest.h>

#include "download/book_downloader.h"
#include "download/download_dispatcher.h"
#include "messages/book_status_writer.h"
#include "pool/thread_pool.h"
#include "tests/e2e/demo_fixture.h"

namespace nc {
namespace {

using namespace std::chrono_literals;
// Longer than the crawl test's wait, because a download fetches every chapter of every book.
constexpr auto kWait = 60s;
constexpr int kSortId = 1;  // its first page holds the hostile titles

class DownloadE2eTest : public ::testing::Test {
 protected:
  // The constructor body runs after all members are built, so downloadDir_ already holds its path
  // here.
  DownloadE2eTest() { request_.directory = downloadDir_; }

  void startSite(demo::SiteOptions options) { site_ = testing::startDemoSite(options); }

  // The 1ms default keeps retried faults from slowing the tests. statusWriter_ is the observer
  // that fills books_'s status column.
  DispatcherOptions options(std::chrono::milliseconds retryPause = 1ms) {
    DispatcherOptions options;
    options.site.origin = site_->origin();
    options.site.retry.pause = retryPause;
    options.observer = &statusWriter_;
    return options;
  }

  // A failed start or wait is recorded as an EXPECT, so the method still returns whatever
  // lastSummary holds, which callers check with has_value.
  std::optional<DownloadSummary> download(bool pooled, std::chrono::milliseconds retryPause = 1ms) {
    request_.mode = pooled ? ThreadMode::pooled : ThreadMode::single;
    DownloadDispatcher dispatcher(books_, pool_, options(retryPause));
    EXPECT_EQ(startOutcome(dispatcher.start(request_)), DownloadStart::started);
    EXPECT_TRUE(dispatcher.waitFinished(kWait));
    return dispatcher.lastSummary();
  }

  std::string status(std::size_t row) { return textToUtf8(books_.cell(row, kColumnStatus)); }

  testing::TempDir temp_;
  // Must stay declared after temp_, since its initialiser calls temp_.path().
  const std::string downloadDir_ = temp_.path() + "/books";
  std::unique_ptr<demo::NovelSiteServer> site_;
  DownloadRequest request_;
  ThreadPool pool_;
  BookList books_;
  // Takes books_, so it must stay declared after books_.
  BookStatusWriter statusWriter_{books_};
};

TEST_F(DownloadE2eTest, SingleThreadTwoBooksFileByFile) {
  startSite(testing::smallSite());
  testing::appendListing(books_, *site_, kSortId, 2);  // the first repeats a chapter title
  const auto summary = download(false);
  ASSERT_TRUE(summary.has_value());
  // 2 books × 6 chapters = 12.
  EXPECT_EQ(summary->chaptersWritten, 12u);
  EXPECT_EQ(summary->chaptersFailed, 0u);
  // expectedFiles gives a repeated chapter title a " (n)" suffix, so this also checks how the
  // downloader names duplicates.
  EXPECT_EQ(testing::filesBelow(downloadDir_), testing::expectedFiles(*site_, kSortId, 2, false));
  EXPECT_EQ(status(0), "当前下载：6 / 6 章节总数");
  EXPECT_EQ(status(1), "当前下载：6 / 6 章节总数");
}

TEST_F(DownloadE2eTest, PooledGivesTheSameFiles) {
  startSite(testing::smallSite());
  testing::appendListing(books_, *site_, kSortId, 2);
  download(true);
  EXPECT_EQ(testing::filesBelow(downloadDir_), testing::expectedFiles(*site_, kSortId, 2, false));
  EXPECT_EQ(status(1), "当前下载：6 / 6 章节总数");
}

TEST_F(DownloadE2eTest, HostileTitlesStayInsideTheDownloadDirectory) {
  demo::SiteOptions site = testing::smallSite();
  // Six books, so the single listing page holds all the hostile titles.
  site.content.booksPerPage = 6;  // books 2-6 carry titles with "/", ":", "?", "..", control characters
  site.content.chaptersPerBook = 2;
  startSite(site);
  testing::appendListing(books_, *site_, kSortId, 6);
  download(true);
  // Only "books" in the temporary directory means no hostile name wrote anything above the
  // download directory.
  EXPECT_EQ(testing::listDirectory(temp_.path()), std::vector<std::string>{"books"});
  EXPECT_EQ(testing::filesBelow(downloadDir_), testing::expectedFiles(*site_, kSortId, 6, false));
  // 7 = six book directories + the library file.
  EXPECT_EQ(testing::listDirectory(downloadDir_).size(), 7u);  // six books and the library file
  for (const auto& [path, content] : testing::filesBelow(downloadDir_)) {
    // Exactly one '/' means every file sits directly in its own book directory, nothing deeper.
    EXPECT_EQ(std::count(path.begin(), path.end(), '/'), 1) << path;
  }
}

TEST_F(DownloadE2eTest, MergeWritesOneFilePerBook) {
  startSite(testing::smallSite());
  testing::appendListing(books_, *site_, kSortId, 2);
  request_.mergeChapters = true;
  download(true);
  // When merged is true, expectedFiles gives each book one file named after its directory, holding
  // every chapter in order.
  EXPECT_EQ(testing::filesBelow(downloadDir_), testing::expectedFiles(*site_, kSortId, 2, true));
}

TEST_F(DownloadE2eTest, StopDuringADownloadLeavesOnlyWholeChapters) {
  demo::SiteOptions site = testing::smallSite();
  site.heldAnswers = demo::RequestKind::chapter;  // two chapters answered, the third held until the stop
  startSite(site);
  // Lets two chapter answers through ahead of time; the third request is then held.
  site_->answerGate().release(2);
  testing::appendListing(books_, *site_, kSortId, 2);
  request_.mode = ThreadMode::single;
  // The default RetryPolicy pause is used instead of 1ms.
  DownloadDispatcher dispatcher(books_, pool_, options(RetryPolicy().pause));
  ASSERT_EQ(startOutcome(dispatcher.start(request_)), DownloadStart::started);
  ASSERT_TRUE(site_->answerGate().waitUntil([](const demo::AnswerGate::Counts& counts) { return counts.held == 1; },
                                            std::chrono::steady_clock::now() + kWait));
  while (dispatcher.progress().chaptersDone < 2) std::this_thread::sleep_for(5ms);
  // Runs once both released chapters count as done and the third is held, so the stop lands
  // between whole chapters.
  dispatcher.stop();
  EXPECT_FALSE(dispatcher.isRunning());
  const auto summary = dispatcher.lastSummary();
  ASSERT_TRUE(summary.has_value());
  EXPECT_TRUE(summary->stopped);
  const auto expected = testing::expectedFiles(*site_, kSortId, 2, false);
  const auto written = testing::filesBelow(downloadDir_);
  // Every file on disk is counted as written, and there are fewer of them than the full 12.
  EXPECT_EQ(written.size(), summary->chaptersWritten);
  EXPECT_LT(written.size(), expected.size());
  // Each file present has its complete expected content, so the stop left no partly written
  // chapter.
  for (const auto& [path, content] : written) EXPECT_EQ(content, expected.at(path)) << path;
}

TEST_F(DownloadE2eTest, FaultsAtTenPercentLoseNoChapter) {
  demo::SiteOptions site = testing::smallSite();
  site.content.chaptersPerBook = 20;
  // 4% errors + 3% resets + 3% truncations = 10% of chapter requests fault.
  site.faults.errorProbability = 0.04;
  site.faults.resetProbability = 0.03;
  site.faults.truncateProbability = 0.03;
  site.faults.onlyChapters = true;
  // The fault draw follows the request count, so one thread makes the run repeatable; with three
  // attempts a chapter is lost only when three draws in a row fault, which this seed avoids.
  site.faults.seed = 1;
  startSite(site);
  testing::appendListing(books_, *site_, kSortId, 3);
  const auto summary = download(false);
  ASSERT_TRUE(summary.has_value());
  // Makes sure faults really happened, so zero failed chapters shows that retries recovered every
  // one of the 60.
  EXPECT_GT(site_->stats().totalFaults(), 0u);
  EXPECT_EQ(summary->chaptersFailed, 0u);
  EXPECT_EQ(testing::filesBelow(downloadDir_), testing::expectedFiles(*site_, kSortId, 3, false));
}

}  // namespace
}  // namespace nc
