// A download whose site goes down or asks for waits it may not spend ends with one result that
// says so, calls no book deleted for it, and leaves no empty book folder behind; nor does a stop.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "download/book_downloader.h"
#include "messages/book_status_writer.h"
#include "pool/thread_pool.h"
#include "tests/download/fake_site.h"
#include "tests/download/temp_dir.h"
#include "tests/support/manual_clock.h"
#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::chrono_literals;
using testing::chapterPage;
using testing::indexPage;
using testing::listDirectory;

// Keeps the status cells as the window does, keeps every failure reason, and runs a hook when a
// book finishes.
class WatchingWriter : public BookStatusWriter {
 public:
  using BookStatusWriter::BookStatusWriter;
  std::function<void(const BookFinishedEvent&)> onBookFinished;

  void chapterFinished(const ChapterFinishedEvent& event) override {
    BookStatusWriter::chapterFinished(event);
    if (event.outcome != ChapterOutcome::failed) return;
    std::lock_guard lock(mutex_);
    reasons_.push_back(event.failure);
  }
  void bookFinished(const BookFinishedEvent& event) override {
    BookStatusWriter::bookFinished(event);
    if (onBookFinished) onBookFinished(event);
  }
  std::vector<std::string> reasons() {
    std::lock_guard lock(mutex_);
    return reasons_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> reasons_;
};

// Every test runs with chapters one after the other and on a pool.
class SiteTroubleTest : public ::testing::TestWithParam<bool> {
 protected:
  SiteTroubleTest() { request_.directory = dir_.path(); }

  // A book of three chapters at /NAME/ titled NAME, listed in `books`.
  void addBook(const std::string& name, BookList& books) {
    const std::string index = "/" + name + "/";
    site_.setPage(index, indexPage("3", {index + "1", index + "2", index + "3"}));
    for (const char* chapter : {"1", "2", "3"}) site_.setPage(index + chapter, chapterPage(name + chapter, {"甲乙丙"}));
    books.appendRow({Text(site_.origin() + index), {}, utf8ToText(name), {}});
  }
  void addBook(const std::string& name) { addBook(name, books_); }

  DownloadSummary download(BookList& books, DownloadObserver& observer) {
    DownloadJobOptions options;
    options.site.origin = site_.origin();
    options.site.retry.pause = 1ms;
    options.cancel = &cancel_;
    options.observer = &observer;
    if (GetParam()) {
      pool_.create(3, 6);
      options.pool = &pool_;
    }
    return BookDownloader(books, request_, options).run();
  }
  DownloadSummary download() { return download(books_, writer_); }

  std::string status(std::size_t row) { return textToUtf8(books_.cell(row, kColumnStatus)); }

  testing::FakeSite site_;
  testing::TempDir dir_;
  DownloadRequest request_;
  ThreadPool pool_;
  BookList books_;
  WatchingWriter writer_{books_};
  std::atomic<bool> cancel_{false};
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The names of the empty directories in `directory`.
std::vector<std::string> emptyFolders(const std::string& directory) {
  std::vector<std::string> empty;
  for (const std::string& name : listDirectory(directory)) {
    if (listDirectory(directory + "/" + name).empty()) empty.push_back(name);
  }
  return empty;
}

TEST_P(SiteTroubleTest, ASiteThatStopsAnsweringEndsTheRunWithOneResult) {
  for (const char* name : {"b1", "b2", "b3", "b4"}) addBook(name);
  std::filesystem::create_directory(dir_.path() + "/b3");  // there before: it stays
  // The index pages after the first book's are held until the site goes down, so that no later
  // book is done before; the site goes down once the first book has finished.
  for (const char* index : {"/b2/", "/b3/", "/b4/"}) site_.hold(index);
  writer_.onBookFinished = [this](const BookFinishedEvent& event) {
    if (event.row == 0) site_.goDown();
  };
  const DownloadSummary summary = download();
  EXPECT_EQ(summary.siteHalt.kind, SiteHalt::Kind::notAnswering);
  EXPECT_TRUE(contains(summary.siteHalt.reason, "the site stopped answering")) << summary.siteHalt.reason;
  EXPECT_FALSE(summary.stopped);
  EXPECT_TRUE(summary.anyFailure());
  EXPECT_EQ(summary.chaptersWritten, 3u);
  EXPECT_EQ(summary.indexPagesFailed, 0u);
  EXPECT_EQ(status(0), "当前下载：3 / 3 章节总数");
  for (std::size_t row = 1; row < books_.rowCount(); ++row) {
    EXPECT_FALSE(contains(status(row), "此小说已被删除")) << row << ": " << status(row);
  }
  EXPECT_EQ(listDirectory(dir_.path()), (std::vector<std::string>{"b1", "b3"}));
  EXPECT_TRUE(listDirectory(dir_.path() + "/b3").empty());
}

TEST_P(SiteTroubleTest, ARetryAfterBeyondOneWaitEndsTheRunAtOnceWithTheReason) {
  addBook("a");
  addBook("b");
  for (const char* chapter : {"/a/1", "/a/2", "/a/3"}) site_.answerTooMany(chapter, "86400");
  const DownloadSummary summary = download();
  EXPECT_EQ(summary.siteHalt.kind, SiteHalt::Kind::waitTooLong);
  EXPECT_EQ(summary.siteHalt.asked, 24h);
  EXPECT_FALSE(summary.siteHalt.overTotal);
  EXPECT_TRUE(contains(summary.siteHalt.reason, "the site asks to wait 24 h")) << summary.siteHalt.reason;
  EXPECT_GE(summary.chaptersFailed, 1u);
  // Each chapter was asked for once at most: a wait too long is not waited for, nor tried again.
  for (const char* chapter : {"/a/1", "/a/2", "/a/3"}) EXPECT_LE(site_.hits(chapter), 1u) << chapter;
  for (const std::string& reason : writer_.reasons()) EXPECT_TRUE(contains(reason, "24 h")) << reason;
  EXPECT_TRUE(contains(status(0), "网站要求等待 24 小时")) << status(0);
  EXPECT_TRUE(listDirectory(dir_.path() + "/a").empty());
  // The next book never begins; on a pool it may have begun ahead, in parallel, and then ended
  // with the run or before it.
  EXPECT_FALSE(contains(status(1), "此小说已被删除")) << status(1);
  if (!GetParam()) {
    EXPECT_EQ(site_.hits("/b/"), 0u);
    EXPECT_EQ(summary.chaptersWritten, 0u);
  }
  EXPECT_EQ(emptyFolders(dir_.path()), std::vector<std::string>{});
}

// A stop before any chapter is written leaves no folder the download made, and keeps one that
// was there before.
TEST_P(SiteTroubleTest, AStopBeforeTheFirstChapterLeavesNoFolderItMade) {
  for (const bool there : {false, true}) {
    SCOPED_TRACE(there);
    testing::TempDir dir;
    request_.directory = dir.path();
    const std::string name = there ? "there" : "made";
    BookList books;
    BookStatusWriter writer(books);
    addBook(name, books);
    if (there) std::filesystem::create_directory(dir.path() + "/" + name);
    const std::string first = "/" + name + "/1";
    for (const char* chapter : {"1", "2", "3"}) site_.hold("/" + name + "/" + chapter);
    cancel_ = false;
    // Stops while the first chapter is asked for.
    std::thread stopper([&] {
      for (int i = 0; i < 2000 && site_.hits(first) == 0; ++i) std::this_thread::sleep_for(5ms);
      cancel_ = true;
    });
    const DownloadSummary summary = download(books, writer);
    stopper.join();
    for (const char* chapter : {"1", "2", "3"}) site_.release("/" + name + "/" + chapter);
    EXPECT_TRUE(summary.stopped);
    EXPECT_FALSE(summary.siteHalt);
    EXPECT_EQ(textToUtf8(books.cell(0, kColumnStatus)), "当前下载：0 / 3 章节总数（已停止）");
    EXPECT_EQ(listDirectory(dir.path()), there ? std::vector<std::string>{name} : std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SiteTroubleTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Pooled") : std::string("Single"); });

// Waits the site asks for add up; the one that would take them past the run's bound is refused
// and ends the run. Time is a manual clock's, moved on only while a request waits for its turn.
TEST(SiteWaitBoundTest, WaitsBeyondTheRunsTotalEndTheRun) {
  testing::FakeSite site;
  testing::TempDir dir;
  site.setPage("/w/", indexPage("2", {"/w/1", "/w/2"}));
  site.answerTooMany("/w/1", "60");
  site.setPage("/w/2", chapterPage("二", {"乙"}));
  BookList books;
  books.appendRow({Text(site.origin() + "/w/"), {}, utf8ToText("等书"), {}});
  BookStatusWriter writer(books);
  test::ManualClock clock;
  TrafficOptions traffic;
  traffic.maxTotalHold = 90s;
  SiteTraffic shared(traffic, clock);
  DownloadRequest request;
  request.directory = dir.path();
  DownloadJobOptions options;
  options.site.origin = site.origin();
  options.site.retry.pause = 0ms;
  options.traffic = &shared;
  options.observer = &writer;
  std::atomic<bool> done{false};
  std::thread time([&] {
    for (int steps = 0; !done && steps < 10000;) {
      if (clock.sleepers() > 0) {
        clock.advance(1s);
        ++steps;
      } else {
        std::this_thread::yield();
      }
    }
  });
  const DownloadSummary summary = BookDownloader(books, request, options).run();
  done = true;
  time.join();
  // The first 60 s were kept; 60 s more would have made 120 s.
  EXPECT_EQ(site.hits("/w/1"), 2u);
  EXPECT_EQ(summary.retryAfterHolds, 1u);
  EXPECT_EQ(summary.siteHalt.kind, SiteHalt::Kind::waitTooLong);
  EXPECT_TRUE(summary.siteHalt.overTotal);
  EXPECT_EQ(summary.siteHalt.bound, 90s);
  EXPECT_EQ(site.hits("/w/2"), 0u);
  EXPECT_EQ(textToUtf8(books.cell(0, kColumnStatus)),
            "当前下载：1 / 2 章节总数（1 章下载失败）（已停止：网站要求的等待累计超过 90 秒）");
}

}  // namespace
}  // namespace nc
