// The book download job: every book of the book list, chapter by chapter, into text files.
//
// run() reads the number of rows once and goes through them in order. For each book it fetches
// the chapter-index page, creates the request's directory + "/" + safe book title, fetches every
// chapter and writes it as book directory + "/" + safe chapter title + ".txt" (code page 936,
// "\r\n\r\n" before each paragraph, no byte-order mark), through a temporary file and a rename.
// A title that repeats an earlier chapter's (by link order) gets " (N)", N being its chapter
// number; a book whose title repeats an earlier book's of this download gets " (2)", " (3)", ...
// on its directory (and merged file), so two books never share one. A book directory that is a
// symbolic link is refused: the book fails with that reason and nothing is written through it. A chapter request is tried up to kMaxAttempts times. With the merge option the chapters
// go into the book's merged text instead, written after the book's last chapter as book
// directory + "/" + book title + ".txt".
//
// Every file system result counts: a chapter is written only once its bytes are on disk; a
// chapter that could not be loaded or written is failed with its reason; a book whose directory
// cannot be made fails as a whole (each chapter with that reason, none fetched). What happens is
// reported to the observer as it happens (see DownloadObserver) and summed up by run().
//
// With a pool, the chapters of a book are fetched in parallel by the pool's workers (each
// worker writes the chapters it fetched) while run() waits on its own thread, fetching the next
// book's index page meanwhile and queueing its chapters behind the current book's; books are
// still finished in list order. Without a pool, everything happens on the calling thread.
//
// A stop through the cancel token aborts the requests in flight; no chapter is fetched after it,
// and run() returns promptly with summary.stopped set, after finishing every book already
// started (merged file of what was fetched, final counts reported). One BookDownloader runs
// once, on one thread; the book list, pool, observer and counters must outlive run().
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "catalogue/book_list.h"
#include "catalogue/site_request.h"
#include "download/download_events.h"
#include "download/download_progress.h"
#include "download/download_request.h"
#include "download/file_system.h"
#include "text/text.h"

namespace nc {

class ThreadPool;

struct DownloadJobOptions {
  static constexpr int kMaxAttempts = 3;
  static constexpr std::chrono::milliseconds kRetryPause{300};

  Text origin;                 // prefix of the site-relative chapter links
  ThreadPool* pool = nullptr;  // null = chapters one after the other on the calling thread
  int maxAttempts = kMaxAttempts;
  std::chrono::milliseconds retryPause = kRetryPause;
  int requestTimeoutSeconds = 0;              // 0 = the request routine's default
  const std::atomic<bool>* cancel = nullptr;  // stop request; may be null
  DownloadProgress* progress = nullptr;       // updated as the job goes; may be null
  DownloadObserver* observer = nullptr;       // told of every book and chapter; may be null
  FileSystem* fileSystem = nullptr;           // null = the real one
};

class BookDownloader {
 public:
  // Only the request's directory and merge option are used here; the thread mode is the
  // options' pool. A relative directory is taken against the working directory.
  BookDownloader(const BookList& books, const DownloadRequest& request, DownloadJobOptions options);

  // Downloads every row present at the call; blocks until done or stopped.
  DownloadSummary run();

 private:
  struct Book;
  std::unique_ptr<Book> startBook(std::size_t row);
  void finishBook(Book& book, DownloadSummary& summary);
  void postChapters(Book& book);
  void runClaimedChapter(Book& book, std::size_t number);
  void waitForChapters(Book& book);
  void downloadChapter(Book& book, std::size_t number);
  SiteReply fetch(const Text& url) const;
  bool cancelled() const;
  // The directory name for a book titled `safeTitle`, not yet given to another book of this run.
  std::string uniqueBookName(const std::string& safeTitle);

  const BookList& books_;
  const std::filesystem::path directory_;
  const bool mergeChapters_;
  const DownloadJobOptions options_;
  FileSystem& fileSystem_;
  DownloadObserver noObserver_;
  DownloadObserver& observer_;
  std::set<std::string> bookNames_;  // directory names given in this run (run()'s thread only)
};

}  // namespace nc
