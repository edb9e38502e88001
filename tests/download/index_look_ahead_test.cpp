/*
 * Tests IndexLookAhead directly through a table of loads, then end to end through BookDownloader
 * against a FakeSite. The end-to-end tests check that slow index pages are fetched in parallel
 * while books still report in list order. They also check that read-ahead stays bounded while the
 * first book is slow, and that a book listed twice waits for its first row to finish.
 */
#include "download/index_look_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "download/book_downloader.h"
#include "messages/book_status_writer.h"
#include "pool/thread_pool.h"
#include "tests/download/fake_site.h"
#include "tests/download/temp_dir.h"
#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::chrono_literals;

// One row of the decision table: the pool size, the books already registered, and the load the
// look-ahead is asked about.
struct LookAheadCase {
  const char* what;
  std::size_t workers;
  std::size_t booksStarted;  // each with chaptersEach to fetch
  std::size_t chaptersEach;
  IndexLookAhead::Load load;  // queued chapters, index fetches, books held
  bool wanted;
};

TEST(IndexLookAheadTest, AsksForIndexPagesWhileTheWorkersWouldRunOutOfChapters) {
  // Cases come in pairs on each side of a bound. With four workers, 7 index fetches is true and 8
  // is false. With two workers, 7 held books is true and 8 is false. Zero workers behave as one,
  // so 0 fetches is true and 2 is false.
  const LookAheadCase cases[] = {
      {"nothing yet: pages for the workers", 4, 0, 0, {0, 3, 3}, true},
      {"a page waiting behind each worker's", 4, 0, 0, {0, 7, 7}, true},
      {"never more than two pages per worker", 4, 0, 0, {0, 8, 8}, false},
      {"short books: a page brings 2, 3 pages + 1 queued < 8", 4, 10, 2, {1, 3, 5}, true},
      {"short books: 3 pages + 2 queued reach 8", 4, 10, 2, {2, 3, 5}, false},
      {"long books: the queue is full", 4, 2, 500, {400, 0, 2}, false},
      {"long books: one page in flight is enough", 4, 2, 500, {3, 1, 3}, false},
      {"long books: the queue runs low", 4, 2, 500, {3, 0, 2}, true},
      {"books already there count as one chapter, pages still two per worker", 2, 5, 0, {0, 4, 4}, false},
      {"books already there count as one chapter", 2, 5, 0, {0, 1, 3}, true},
      {"held books are bounded even when all are done", 2, 5, 0, {0, 0, 8}, false},
      {"held books below the bound", 2, 5, 0, {0, 0, 7}, true},
      {"no workers counts as one", 0, 0, 0, {0, 0, 0}, true},
      {"no workers: two pages at a time", 0, 0, 0, {0, 2, 2}, false},
  };
  // A fresh look-ahead per case, so books registered for one case never affect the next.
  for (const LookAheadCase& c : cases) {
    IndexLookAhead lookAhead(c.workers);
    // Each started book is registered with its chapter count before the question is asked, as the
    // downloader would have done.
    for (std::size_t book = 0; book < c.booksStarted; ++book) lookAhead.bookStarted(c.chaptersEach);
    EXPECT_EQ(lookAhead.wantsAnotherIndex(c.load), c.wanted) << c.what;
  }
}

// Records every event of a download in the order the observer saw them.
class EventLog : public DownloadObserver {
 public:
  // Kept small so entries can be copied out under the lock and compared after the run.
  struct Entry {
    char kind;  // 's' started, 'c' chapter, 'f' finished
    std::size_t row;
    std::size_t finished;  // chapters done, for 'c' and 'f'
  };
  void bookStarted(const BookStartedEvent& event) override { add({'s', event.row, 0}); }
  void chapterFinished(const ChapterFinishedEvent& event) override { add({'c', event.row, event.finished}); }
  void bookFinished(const BookFinishedEvent& event) override {
    // The callback runs before the entry is recorded, so it sees the site's state at the moment
    // this row finished.
    if (onFinished) onFinished(event.row);
    add({'f', event.row, event.finished});
  }
  // Returns a copy taken under the lock, so the test can read while pool threads are still adding
  // entries.
  std::vector<Entry> entries() {
    MutexLock lock(mutex_);
    return entries_;
  }
  std::function<void(std::size_t row)> onFinished;

 private:
  void add(Entry entry) {
    MutexLock lock(mutex_);
    entries_.push_back(entry);
  }
  Mutex mutex_;
  std::vector<Entry> entries_ GUARDED_BY(mutex_);
};

// A site of `books` books of `chapters` chapters each, listed in order.
struct ShortBooks {
  // Each book gets its index under /bN/ and chapters /bN/1 to /bN/chapters. The book's row points
  // at the index URL and is titled 书N.
  ShortBooks(std::size_t books, std::size_t chapters) {
    for (std::size_t book = 0; book < books; ++book) {
      const std::string base = "/b" + std::to_string(book) + "/";
      std::vector<std::string> links;
      for (std::size_t chapter = 1; chapter <= chapters; ++chapter) {
        links.push_back(base + std::to_string(chapter));
        site.setPage(links.back(), testing::chapterPage("第" + std::to_string(chapter) + "章", {"正文"}));
      }
      // The index carries the chapter total and links in reading order, in the format the
      // downloader parses.
      site.setPage(base, testing::indexPage(std::to_string(chapters), links));
      list.appendRow({Text(site.origin() + base), {}, utf8ToText("书" + std::to_string(book)), {}});
    }
    request.directory = dir.path();
  }
  DownloadSummary run(ThreadPool* pool, DownloadObserver& observer) {
    DownloadJobOptions options;
    options.site.origin = site.origin();
    // A 1 ms retry pause keeps any retried request from slowing the test.
    options.site.retry.pause = 1ms;
    options.pool = pool;
    options.observer = &observer;
    return BookDownloader(list, request, options).run();
  }
  // Only index paths end in '/', since chapter paths end in their number. Counting logged targets
  // that end in a slash therefore counts index requests, repeats included.
  std::size_t indexRequests() {
    std::size_t count = 0;
    for (const auto& hit : site.log()) count += hit.target.back() == '/' ? 1 : 0;
    return count;
  }

  testing::FakeSite site;
  testing::TempDir dir;
  BookList list;
  DownloadRequest request;
};

TEST(IndexLookAheadTest, IndexPagesAreFetchedInParallelAndBooksStillReportInListOrder) {
  constexpr std::size_t kBooks = 12;
  constexpr std::size_t kChapters = 3;
  ShortBooks site(kBooks, kChapters);
  // Slow index pages: fetched one at a time, no two would ever be answered at once.
  for (std::size_t book = 0; book < kBooks; ++book) site.site.setDelay("/b" + std::to_string(book) + "/", 60ms);
  // With 200 ms on its second chapter, book 0 is the last to finish. Events still arriving in list
  // order therefore shows that reporting waits for earlier rows.
  site.site.setDelay("/b0/2", 200ms);  // the first book finishes last of all
  ThreadPool pool;
  ASSERT_TRUE(pool.create(4, 4));
  EventLog log;
  BookStatusWriter statuses(site.list);
  // Forwards every event to both observers in turn, so one run fills the event log and the status
  // column at once.
  struct Both : DownloadObserver {
    DownloadObserver* first;
    DownloadObserver* second;
    void bookStarted(const BookStartedEvent& e) override { first->bookStarted(e), second->bookStarted(e); }
    void chapterFinished(const ChapterFinishedEvent& e) override {
      first->chapterFinished(e), second->chapterFinished(e);
    }
    void bookFinished(const BookFinishedEvent& e) override { first->bookFinished(e), second->bookFinished(e); }
  } both;
  both.first = &log;
  both.second = &statuses;
  const DownloadSummary summary = site.run(&pool, both);

  EXPECT_EQ(summary.books, kBooks);
  EXPECT_EQ(summary.chaptersWritten, kBooks * kChapters);
  // Every index page takes 60 ms, so two requests answered at once means index pages were fetched
  // in parallel.
  EXPECT_GE(site.site.mostInFlight(), 2);
  std::vector<std::size_t> startedRows;
  std::vector<std::size_t> finishedRows;
  std::map<std::size_t, std::vector<char>> perBook;
  std::map<std::size_t, std::size_t> lastCount;
  for (const EventLog::Entry& entry : log.entries()) {
    if (entry.kind == 's') startedRows.push_back(entry.row);
    if (entry.kind == 'f') finishedRows.push_back(entry.row);
    perBook[entry.row].push_back(entry.kind);
    if (entry.kind == 'c') {
      // On each row, chapter counts must rise by exactly one per event, starting from 1, even
      // though chapters finish on several threads.
      EXPECT_EQ(entry.finished, lastCount[entry.row] + 1) << "row " << entry.row;
      lastCount[entry.row] = entry.finished;
    }
  }
  std::vector<std::size_t> inOrder(kBooks);
  for (std::size_t row = 0; row < kBooks; ++row) inOrder[row] = row;
  // Started and finished events follow row order 0 to 11 although book 0 finished last.
  EXPECT_EQ(startedRows, inOrder);
  EXPECT_EQ(finishedRows, inOrder);
  for (std::size_t row = 0; row < kBooks; ++row) {
    // Each row sees exactly one start, three chapters and one finish, in that order, with no
    // events from another row's run mixed in.
    EXPECT_EQ(perBook[row], (std::vector<char>{'s', 'c', 'c', 'c', 'f'})) << "row " << row;
    EXPECT_EQ(textToUtf8(site.list.cell(row, kColumnStatus)), "当前下载：3 / 3 章节总数") << "row " << row;
  }
}

TEST(IndexLookAheadTest, TheLookAheadIsBoundedWhileTheFirstBookIsSlow) {
  constexpr std::size_t kBooks = 40;
  ShortBooks site(kBooks, 1);
  site.site.setDelay("/b0/1", 300ms);
  ThreadPool pool;
  ASSERT_TRUE(pool.create(2, 2));
  EventLog log;
  std::atomic<std::size_t> indexRequestsAtFirstFinish{0};
  // Samples the index request count at the moment row 0 finishes, which is the longest stretch the
  // look-ahead had to read ahead.
  log.onFinished = [&](std::size_t row) {
    if (row == 0) indexRequestsAtFirstFinish = site.indexRequests();
  };
  const DownloadSummary summary = site.run(&pool, log);
  EXPECT_EQ(summary.chaptersWritten, kBooks);
  // While the first book waits on its chapter, books are read ahead, but no more than four per
  // worker are held at once.
  EXPECT_GE(indexRequestsAtFirstFinish.load(), 2u);
  EXPECT_LE(indexRequestsAtFirstFinish.load(), 8u);  // four books per worker
  // Every index is still fetched exactly once by the end, so the bound only delayed the rest.
  EXPECT_EQ(site.indexRequests(), kBooks);
}

TEST(IndexLookAheadTest, ABookListedTwiceStartsAgainOnlyAfterItsFirstRowFinished) {
  ShortBooks site(3, 2);
  // Row 3 repeats row 0's URL and title.
  site.list.appendRow({site.list.cell(0, kColumnUrl), {}, utf8ToText("书0"), {}});
  // The delay keeps row 0 running long enough that row 3 would otherwise start before it finished.
  site.site.setDelay("/b0/1", 100ms);
  ThreadPool pool;
  ASSERT_TRUE(pool.create(4, 4));
  EventLog log;
  const DownloadSummary summary = site.run(&pool, log);
  EXPECT_EQ(summary.chaptersWritten, 6u);
  // Row 3's two chapters count as already there, because row 0 wrote them. That gives 6 written by
  // the three distinct books.
  EXPECT_EQ(summary.chaptersAlreadyThere, 2u);
  std::vector<std::pair<char, std::size_t>> order;
  for (const EventLog::Entry& entry : log.entries()) {
    if (entry.kind != 'c') order.emplace_back(entry.kind, entry.row);
  }
  // Gives the position of an event among the non-chapter events, or the size of the list if the
  // event never happened.
  const auto at = [&order](char kind, std::size_t row) {
    return std::find(order.begin(), order.end(), std::make_pair(kind, row)) - order.begin();
  };
  EXPECT_LT(at('f', 0), at('s', 3));
}

}  // namespace
}  // namespace nc
