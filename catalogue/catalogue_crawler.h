// Crawls the chosen category's JSON listing into the book list, one thread per crawl.
//
// start() and stop() are the handlers of "开始获取" and "停止获取"; call them from one thread (the
// window thread). Every crawl runs on a thread of its own, owned by the crawler; it reads the
// category URLs afresh for every page (so a category chosen mid-crawl applies from the next
// page), appends one row per listed book and ends at the first page without books, after the
// page limit, at the row bound or when stopped. A page is read within bounds (its first
// maxRowsPerPage books; a bad string costs only that string), and a book whose url_list, glued
// to the origin, would lead off the site is skipped, counted and reported with its reason. What happens is reported
// through the options' callbacks, on the crawl thread: each page read or failed, then how the crawl ended; composing
// messages from them is the caller's business. Several crawls may run at once; their rows interleave. The destructor
// stops every crawl and joins its thread; destroy the crawler before the book list it appends to.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/book_list.h"
#include "catalogue/category_urls.h"
#include "catalogue/crawl_threads.h"
#include "site/site_settings.h"
#include "text/text.h"

namespace nc {

class CrawlHandle;

// How a crawl ended.
enum class CrawlEnd {
  listingEnded,      // a later page held no book: the whole listing was read
  nothingFound,      // the first page held no book, or could not be loaded
  pageLimitReached,  // the last allowed page still held books
  stopped,           // stopped through stop() or the destructor
  pageFailed,        // a later page could not be loaded, even after retries
};

// One listing page, read or failed.
struct CrawlPageEvent {
  int page = 0;                   // 1-based
  std::size_t rows = 0;           // rows appended from it
  bool loaded = false;            // the page arrived whole with a success status
  std::string failure;            // why it was not loaded (UTF-8); empty when loaded
  bool cut = false;               // it listed more than maxRowsPerPage books: the rest was left out
  std::size_t linksRefused = 0;   // books skipped: their link leads off the site
  std::string refusal;            // why the first of them was skipped (UTF-8)
  std::size_t stringsMended = 0;  // bad strings read as "?" (or escaped) instead of losing the page
};

struct CrawlResult {
  CrawlEnd end = CrawlEnd::pageLimitReached;
  std::size_t rowsAppended = 0;
  int pagesRead = 0;
  std::string failure;             // why the last page failed (UTF-8), for nothingFound and pageFailed
  std::size_t pagesCut = 0;        // pages read only up to maxRowsPerPage books
  bool rowBoundReached = false;    // the crawl ended at maxRows rows (end = pageLimitReached)
  std::size_t maxRowsPerPage = 0;  // the bounds in force, for the messages that name them
  std::size_t maxRows = 0;
  std::size_t linksRefused = 0;  // books skipped because their link leads off the site
  std::string refusal;           // why the first of them was skipped (UTF-8)
  std::size_t stringsMended = 0;
  std::size_t pushbacks = 0;  // 429 and 503 answers

  // Adds a page that was read, with the rows appended from it, to the crawl's counts.
  void countPage(const CrawlPageEvent& event);
};

// What start() and stop() did.
enum class CrawlStart { started, noCategory };

struct CrawlerOptions {
  static constexpr int kMaxPages = 100;
  // Real listings carry tens of books a page and a few thousand a category; a crawl may still
  // list 100,000 books (every page full), a few tens of megabytes.
  static constexpr std::size_t kMaxRowsPerPage = 1000;
  static constexpr std::size_t kMaxRows = kMaxPages * kMaxRowsPerPage;

  SiteSettings site;                             // the origin prefixes the listed url_list values
  int maxPages = kMaxPages;                      // pages 1..maxPages at most (clamped to 1..kMaxPages)
  std::size_t maxRowsPerPage = kMaxRowsPerPage;  // books read from one page at most
  std::size_t maxRows = kMaxRows;                // rows one crawl appends at most
  // The chosen category's URLs (an empty listing template = none chosen). Read by start() and
  // on the crawl thread before every page; must be safe from any thread.
  std::function<CategoryUrls()> categoryUrls;
  // Run on the crawl thread after every page, and once when the crawl has ended (it may block,
  // for example until a message is closed; stop() does not wait for it).
  std::function<void(const CrawlPageEvent&)> onPage;
  std::function<void(const CrawlResult&)> onFinished;
};

class CatalogueCrawler {
 public:
  // How long stop() waits for the crawl to stop appending rows.
  static constexpr std::chrono::milliseconds kStopWait = CrawlThreads::kStopWait;

  CatalogueCrawler(BookList& books, CrawlerOptions options);
  ~CatalogueCrawler();
  CatalogueCrawler(const CatalogueCrawler&) = delete;
  CatalogueCrawler& operator=(const CatalogueCrawler&) = delete;

  // "开始获取": without a chosen category nothing starts; otherwise a crawl starts and becomes
  // the newest.
  CrawlStart start();

  // "停止获取": stops the newest crawl (aborting its request in flight; its rows stay) and waits
  // until it appends no more rows. A crawl that has already ended counts as stopped.
  CrawlStop stop();

  // The newest crawl (null until the first crawl starts); kept after the crawl has ended.
  std::shared_ptr<const CrawlHandle> newestCrawl() const { return threads_.newest(); }

  // Number of crawls whose thread has not finished.
  std::size_t runningCount() const { return threads_.runningCount(); }

  // Waits until every crawl has finished; false when `timeout` passed first.
  bool waitAll(std::chrono::milliseconds timeout) { return threads_.waitAll(timeout); }

 private:
  void run(const std::shared_ptr<CrawlHandle>& handle);

  BookList& books_;
  const CrawlerOptions options_;
  CrawlThreads threads_;  // last: its crawls use the members above until it has joined them
};

}  // namespace nc
