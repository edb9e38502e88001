// The book download job: every book of the book list, chapter by chapter, into text files,
// recorded in the download directory's library.
//
// run() reads the number of rows once and goes through them in order. For each book it fetches
// the chapter-index page and merges its links into the library (known links keep their
// position and file name; new ones are appended), creates the book's directory (named once, by
// the library: the safe book title, " (2)", " (3)", ... when another book holds it) and fetches
// only the chapters not yet there: never written, failed, or whose file is missing or no
// longer matches its recorded size and checksum. A rerun is therefore a resume, an update and a
// retry. Each chapter is written as book directory + "/" + file name + ".txt" (code page 936,
// "\r\n\r\n" before each paragraph, no byte-order mark), through a temporary file and a
// rename, and recorded in the library with its UTF-8 text. A chapter's file name is its safe
// title, or, when that name is held by another chapter of the book, the title + " (N)", N being
// its position; a name once recorded never changes on a rerun and is never given to another
// chapter. Within one run, a chapter earlier in reading order takes the plain name back from a
// later one named in the same run (pooled mode finishes chapters out of order). A book
// directory that is a symbolic link is refused. A chapter link that, glued to the origin, would
// lead off the site is skipped (not a chapter of the book), counted and reported with its
// reason. A chapter request is tried as the site settings say. With the merge option the
// chapters are kept in the library, and once every chapter of the book has been tried the
// merged file book directory + "/" + directory name + ".txt" is rendered from the library;
// after a stop the next run completes it without fetching again.
//
// Every file system result counts: a chapter is written only once its bytes are on disk; a
// chapter that could not be loaded or written is failed with its reason; a book whose directory
// cannot be made fails as a whole (each chapter with that reason, none fetched). What happens is
// reported to the observer as it happens (see DownloadObserver) and summed up by run().
//
// With a pool, the chapters of a book are fetched in parallel by the pool's workers; a worker
// reads the page it fetched and hands it to one storing thread, which writes and records the
// chapters in the order they came in (see PooledChapters). The workers also fetch the index
// pages of the next books ahead, in parallel and ahead of queued chapters, as far as
// IndexLookAhead asks for to keep every worker busy; run() coordinates on its own thread: it
// merges each book into the library, reports it started and queues its chapters, and finishes
// books (merged file, final counts), all in list order. Without a pool, everything happens on the
// calling thread.
//
// A stop through the cancel token aborts the requests in flight; no chapter is fetched after it,
// and run() returns promptly with summary.stopped set, after finishing every book already
// started (final counts reported). The site may end the run the same way (summary.siteHalt): when
// it stopped answering (several requests in a row without any answer; an index page that found
// none is asked for once more first, so that its book is not taken for deleted), or when it asks
// for a longer wait than one wait may last or than the run may wait in all (the request's bound,
// else DownloadRequest::kDefaultMaxWaitPerBook for each book). The chapters in flight then fail
// with that reason, no further page is asked for, and the books not begun are left as they are
// for the next run. A book directory the run made and wrote nothing into is removed when its book
// finishes; one that was there before stays. One BookDownloader runs once, on one thread; the
// book list, pool, observer, library and counters must outlive run().
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "catalogue/book_list.h"
#include "download/book_site_reader.h"
#include "download/download_events.h"
#include "download/download_progress.h"
#include "download/download_request.h"
#include "download/file_system.h"
#include "site/site_client.h"
#include "text/text.h"

namespace nc {

class BookLibrary;
class PooledChapters;
class ThreadPool;
struct BookSource;
struct LibraryBook;

struct DownloadJobOptions {
  SiteSettings site;                          // its origin prefixes the site-relative chapter links
  SiteTraffic* traffic = nullptr;             // pacing shared with others; null = the site's own
  ThreadPool* pool = nullptr;                 // null = chapters one after the other on the calling thread
  const std::atomic<bool>* cancel = nullptr;  // stop request; may be null
  DownloadProgress* progress = nullptr;       // updated as the job goes; may be null
  DownloadObserver* observer = nullptr;       // told of every book and chapter; may be null
  FileSystem* fileSystem = nullptr;           // null = the real one
  BookLibrary* library = nullptr;             // the directory's library; null = one in memory for this run
  // The download directory's lock is held: each book's directory is cleared of an interrupted
  // writer's temporary files when the book starts (never while this run may write there).
  bool sweepsLeftovers = false;
  // The TOML text of the site profile every book is read with; empty = each book with the one the
  // library recorded for it, or the bundled site's readers for a book it recorded none for.
  std::string siteProfile;
};

class BookDownloader {
 public:
  // Only the request's directory and merge option are used here; the thread mode is the
  // options' pool. A relative directory is taken against the working directory.
  BookDownloader(const BookList& books, const DownloadRequest& request, DownloadJobOptions options);
  ~BookDownloader();

  // Downloads every row present at the call; blocks until done or stopped.
  DownloadSummary run();

 private:
  struct Book;
  struct IndexFetch;
  // Pooled mode: index pages fetched ahead by the workers, books started and finished in order.
  void runPooled(std::size_t rows, DownloadSummary& summary);
  std::shared_ptr<IndexFetch> fetchIndexAhead(std::size_t row);
  void runIndexFetch(IndexFetch& fetch);
  // Runs on this thread what a pool that stopped running left undone.
  void runUnclaimedWork(const std::deque<std::unique_ptr<Book>>& started,
                        const std::deque<std::shared_ptr<IndexFetch>>& ahead);
  // How the book at `row` is read: the job's profile, the one the library recorded for the book,
  // or the bundled site's readers; with the profile's TOML text (empty for the bundled site).
  struct SiteReading {
    const BookSiteReader* reader = nullptr;  // null: the recorded profile cannot be used (see failure)
    std::string siteProfile;
    Status failure;
    bool wantsCover = false;  // the library keeps no cover of the book yet
  };
  SiteReading readingFor(std::size_t row);
  BookIndex readIndex(const SiteReading& reading, std::size_t row);
  std::unique_ptr<Book> startBook(std::size_t row, const SiteReading& reading, BookIndex index);
  // The library's part of the book as its list row and index show it; takes the index's chapters.
  BookSource describeBook(Book& book, const SiteReading& reading, BookIndex& index);
  void mergeIntoLibrary(Book& book, const BookSource& source);
  // A book whose directory is named after its URL takes its title's name once it has a title.
  void nameAfterTitle(const BookSource& source, LibraryBook& book);
  void reportStarted(const Book& book, const BookIndex& index);
  void finishBook(Book& book, DownloadSummary& summary);
  bool chaptersDone(Book& book);
  void postChapters(Book& book);
  // A chapter fetched and read, ready to be written and recorded.
  struct FetchedChapter {
    Status outcome;  // ok when the chapter was fetched and read
    ChapterText page;
    Text content;  // the chapter file's bytes (none when merging)
    std::uint32_t checksum = 0;
  };
  void downloadChapter(Book& book, std::size_t index);
  // Nothing when the download was stopped before or during the request.
  std::optional<FetchedChapter> fetchChapter(Book& book, std::size_t index);
  void storeChapter(Book& book, std::size_t index, FetchedChapter& fetched);
  // Moves a chapter named in this run to another file name: in the library first and then on
  // disk, so that a kill in between loses nothing. Should the move fail, the name stays with it.
  Status moveChapterFile(const Book& book, std::int64_t position, const std::string& from, const std::string& to);
  // Sorts the book's chapters into those already there and those to fetch.
  void planChapters(Book& book);
  bool cancelled() const;
  // A stop was asked for, or the site was given up (see run()).
  bool stopping() const;
  // Whether the request's chapter range takes the chapter at reading-order `position`.
  bool inRange(std::int64_t position) const { return range_.takes(position); }

  const BookList& books_;
  const std::filesystem::path directory_;
  const bool mergeChapters_;
  const bool numberChapterFiles_;
  const bool refetchEditedFiles_;
  const ChapterRange range_;
  const DownloadJobOptions options_;
  FileSystem& fileSystem_;
  DownloadObserver noObserver_;
  DownloadObserver& observer_;
  std::unique_ptr<BookLibrary> ownLibrary_;  // when no library was given
  Status ownLibraryFailure_;
  BookLibrary* library_;
  const SiteClient site_;
  // The readers of the sites the job's books are read from, by profile text (empty: the bundled
  // site's); made on the coordinating thread, used by every thread.
  std::map<std::string, std::unique_ptr<BookSiteReader>> readers_;

  // Pooled mode: the chapters on their way from the workers to the disk. Last, so that it is
  // closed before anything its tasks use is gone.
  std::unique_ptr<PooledChapters> pooled_;
};

}  // namespace nc
