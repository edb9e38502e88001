#include "download/book_downloader.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "catalogue/site_request.h"
#include "download/directory_creation.h"
#include "download/safe_file_name.h"
#include "download/site_pages.h"
#include "pool/thread_pool.h"
#include "text/code_page.h"

namespace nc {
namespace {

constexpr std::string_view kTextFileExtension = ".txt";
constexpr std::chrono::milliseconds kPoolCheckInterval{200};
constexpr std::size_t kPooledBooksInFlight = 2;

std::string numberedName(const std::string& name, std::size_t chapterNumber) {
  return name + " (" + std::to_string(chapterNumber) + ")";
}

std::filesystem::path absoluteDirectory(const std::filesystem::path& directory) {
  if (directory.empty() || directory.is_absolute()) return directory;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(directory, error);
  return error ? directory : absolute;
}

}  // namespace

// One book while its chapters are being downloaded; shared by the workers fetching them.
struct BookDownloader::Book {
  std::size_t row = 0;
  bool skipped = false;  // stopped (or no directory) before the book began: nothing to report
  std::string name;      // safe book title, file system form
  std::filesystem::path directory;
  Status directoryStatus;
  bool indexFailed = false;
  Text chapterTotal;
  std::vector<Text> links;
  // Per chapter, pooled mode: set before the chapters are posted, then only its flags change.
  std::shared_ptr<std::vector<std::atomic<bool>>> claimed;

  Mutex mutex;  // guards everything below, and the book's files
  CondVar allDone;
  std::size_t outstanding GUARDED_BY(mutex) = 0;
  std::size_t finished GUARDED_BY(mutex) = 0;
  ChapterCounts counts GUARDED_BY(mutex);
  std::map<std::string, std::size_t> nameHolders GUARDED_BY(mutex);  // safe title -> chapter holding it
  std::vector<std::optional<Text>> merged GUARDED_BY(mutex);         // merged texts by chapter number - 1

  // Counts a finished chapter and tells the observer, in order for this book.
  void finishChapter(std::size_t number, ChapterOutcome outcome, bool withoutText, const std::string& failure,
                     DownloadObserver& observer, DownloadProgress* progress) REQUIRES(mutex);

  // Writes a chapter's file under its safe title, numbered when an earlier chapter holds it.
  Status writeChapterFile(std::size_t number, const std::string& name, const Text& content,
                          FileSystem& fileSystem) REQUIRES(mutex);
};

BookDownloader::BookDownloader(const BookList& books, const DownloadRequest& request, DownloadJobOptions options)
    : books_(books),
      directory_(absoluteDirectory(request.directory)),
      mergeChapters_(request.mergeChapters),
      options_(std::move(options)),
      fileSystem_(options_.fileSystem != nullptr ? *options_.fileSystem : realFileSystem()),
      observer_(options_.observer != nullptr ? *options_.observer : noObserver_) {}

bool BookDownloader::cancelled() const {
  return options_.cancel != nullptr && options_.cancel->load();
}

DownloadSummary BookDownloader::run() {
  DownloadSummary summary;
  const std::size_t rows = books_.rowCount();
  if (options_.progress != nullptr) options_.progress->booksTotal = rows;
  // On a pool, the next book's index page is fetched and its chapters queued while the current
  // book's last chapters are still running, so the workers never wait between books; books are
  // finished (merged file, final counts) in list order.
  const std::size_t booksInFlight = options_.pool == nullptr ? 1 : kPooledBooksInFlight;
  std::deque<std::unique_ptr<Book>> inFlight;
  for (std::size_t row = 0; row < rows && !cancelled(); ++row) {
    inFlight.push_back(startBook(row));
    while (inFlight.size() >= booksInFlight) {
      finishBook(*inFlight.front(), summary);
      inFlight.pop_front();
    }
  }
  for (; !inFlight.empty(); inFlight.pop_front()) finishBook(*inFlight.front(), summary);
  summary.stopped = cancelled();
  return summary;
}

SiteReply BookDownloader::fetch(const Text& url) const {
  SiteRequest request;
  request.url = url;
  request.timeoutSeconds = options_.requestTimeoutSeconds;
  request.cancel = options_.cancel;
  return requestSitePageWithRetries(request, RetryPolicy{options_.maxAttempts, options_.retryPause});
}

std::unique_ptr<BookDownloader::Book> BookDownloader::startBook(std::size_t row) {
  auto book = std::make_unique<Book>();
  book->row = row;
  book->skipped = true;
  if (directory_.empty()) return book;  // never write relative to the file system root
  const SiteReply indexReply = fetch(books_.cell(row, kColumnUrl));
  if (cancelled()) return book;
  book->skipped = false;
  const IndexPage index = readIndexPage(utf8ToText(indexReply.body.view()));
  book->chapterTotal = index.chapterTotal;
  book->links = index.chapterLinks;
  {
    MutexLock lock(book->mutex);
    book->merged.resize(book->links.size());
  }
  book->name = uniqueBookName(safeFileName(books_.cell(row, kColumnTitle), std::to_string(row)));
  book->directory = directory_ / book->name;
  book->directoryStatus =
      fileSystem_.isSymbolicLink(book->directory)
          ? Status::failure("refused " + book->directory.string() + ": the book directory is a symbolic link")
          : createDirectories(book->directory, fileSystem_);

  BookStartedEvent started;
  started.row = row;
  started.chapterTotal = book->chapterTotal;
  started.chapters = book->links.size();
  book->indexFailed = !indexReply.ok;
  started.indexFailed = book->indexFailed;
  if (!indexReply.ok) started.failure = indexReply.failure;
  if (!book->directoryStatus.isOk()) started.failure = book->directoryStatus.reason();
  observer_.bookStarted(started);
  if (options_.progress != nullptr) options_.progress->chaptersListed += book->links.size();

  if (!book->directoryStatus.isOk()) {
    // Nothing can be written: every chapter fails with the directory's reason, none is fetched.
    MutexLock lock(book->mutex);
    for (std::size_t number = 1; number <= book->links.size(); ++number) {
      book->finishChapter(number, ChapterOutcome::failed, false, book->directoryStatus.reason(), observer_,
                          options_.progress);
    }
    return book;
  }
  if (options_.pool != nullptr) postChapters(*book);
  return book;
}

std::string BookDownloader::uniqueBookName(const std::string& safeTitle) {
  std::string name = safeTitle;
  for (int copy = 2; !bookNames_.insert(name).second; ++copy) name = safeTitle + " (" + std::to_string(copy) + ")";
  return name;
}

void BookDownloader::finishBook(Book& book, DownloadSummary& summary) {
  if (book.skipped) return;
  if (book.directoryStatus.isOk()) {
    if (options_.pool == nullptr) {
      for (std::size_t number = 1; number <= book.links.size() && !cancelled(); ++number) {
        downloadChapter(book, number);
      }
    } else {
      waitForChapters(book);
    }
  }
  ++summary.books;
  if (options_.progress != nullptr) ++options_.progress->booksDone;

  MutexLock lock(book.mutex);
  BookFinishedEvent finished;
  finished.row = book.row;
  finished.chapterTotal = book.chapterTotal;
  finished.directoryFailed = !book.directoryStatus.isOk();
  if (finished.directoryFailed) finished.failure = book.directoryStatus.reason();
  // The merged file holds what was fetched, also after a stop; its chapters count as written
  // only once it is on disk.
  std::size_t mergedChapters = 0;
  Text mergedText;
  for (const std::optional<Text>& chapter : book.merged) {
    if (!chapter) continue;
    ++mergedChapters;
    mergedText += *chapter;
  }
  if (mergedChapters > 0) {
    const Status written =
        fileSystem_.writeWholeFile(book.directory / (book.name + std::string(kTextFileExtension)), mergedText);
    if (written.isOk()) {
      book.counts.written += mergedChapters;
    } else {
      book.counts.failed += mergedChapters;
      finished.failure = written.reason();
      if (options_.progress != nullptr) options_.progress->chaptersFailed += mergedChapters;
    }
  }
  finished.finished = book.finished;
  finished.counts = book.counts;
  finished.stopped = cancelled() && book.finished < book.links.size();
  observer_.bookFinished(finished);

  summary.chaptersWritten += book.counts.written;
  summary.chaptersFailed += book.counts.failed;
  summary.chaptersEmpty += book.counts.withoutText;
  if (finished.directoryFailed) ++summary.booksFailed;
  if (book.indexFailed) ++summary.indexPagesFailed;
}

void BookDownloader::postChapters(Book& book) {
  const std::size_t chapters = book.links.size();
  // Each chapter is claimed once, by a worker or, should the pool stop running and drop its
  // queue, by the waiting thread, so that every chapter is accounted for and the wait ends.
  // A task that a stopping pool still runs after the book is done finds its chapter claimed and
  // touches nothing but the shared flags.
  book.claimed = std::make_shared<std::vector<std::atomic<bool>>>(chapters);
  {
    MutexLock lock(book.mutex);
    book.outstanding = chapters;
  }
  for (std::size_t number = 1; number <= chapters; ++number) {
    auto task = [this, &book, claimed = book.claimed, number] {
      if ((*claimed)[number - 1].exchange(true)) return;
      runClaimedChapter(book, number);
    };
    if (!options_.pool->post(task)) task();
  }
}

void BookDownloader::runClaimedChapter(Book& book, std::size_t number) {
  downloadChapter(book, number);
  MutexLock lock(book.mutex);
  if (--book.outstanding == 0) book.allDone.notifyAll();
}

void BookDownloader::waitForChapters(Book& book) {
  ReleasableMutexLock lock(book.mutex);
  while (!book.allDone.waitFor(book.mutex, kPoolCheckInterval,
                               [&book]() REQUIRES(book.mutex) { return book.outstanding == 0; })) {
    if (options_.pool->state() == ThreadPool::kRunning) continue;
    lock.unlock();
    for (std::size_t number = 1; number <= book.links.size(); ++number) {
      if (!(*book.claimed)[number - 1].exchange(true)) runClaimedChapter(book, number);
    }
    lock.lock();
  }
}

void BookDownloader::downloadChapter(Book& book, std::size_t number) {
  if (cancelled()) return;
  const SiteReply reply = fetch(options_.origin + book.links[number - 1]);
  if (cancelled()) return;  // an aborted chapter is neither written nor counted
  ChapterPage page;
  if (reply.ok) page = readChapterPage(utf8ToText(reply.body.view()));
  const bool withoutText = reply.ok && page.paragraphs.empty();
  const Text content = chapterFileContent(page.paragraphs);

  MutexLock lock(book.mutex);
  if (!reply.ok) {
    book.finishChapter(number, ChapterOutcome::failed, false, reply.failure, observer_, options_.progress);
  } else if (mergeChapters_) {
    book.merged[number - 1] = content;
    book.finishChapter(number, ChapterOutcome::merged, withoutText, {}, observer_, options_.progress);
  } else {
    const Status written =
        book.writeChapterFile(number, safeFileName(page.title, std::to_string(number)), content, fileSystem_);
    book.finishChapter(number, written.isOk() ? ChapterOutcome::written : ChapterOutcome::failed, withoutText,
                       written.reason(), observer_, options_.progress);
  }
}

void BookDownloader::Book::finishChapter(std::size_t number, ChapterOutcome outcome, bool withoutText,
                                         const std::string& failure, DownloadObserver& observer,
                                         DownloadProgress* progress) {
  ++finished;
  if (withoutText) ++counts.withoutText;
  if (outcome == ChapterOutcome::written) ++counts.written;
  if (outcome == ChapterOutcome::failed) ++counts.failed;
  if (progress != nullptr) {
    ++progress->chaptersDone;
    if (outcome == ChapterOutcome::failed) ++progress->chaptersFailed;
  }
  ChapterFinishedEvent event;
  event.row = row;
  event.number = number;
  event.finished = finished;
  event.chapterTotal = chapterTotal;
  event.outcome = outcome;
  event.withoutText = withoutText;
  event.failure = failure;
  observer.chapterFinished(event);
}

Status BookDownloader::Book::writeChapterFile(std::size_t number, const std::string& name, const Text& content,
                                              FileSystem& fileSystem) {
  const std::string extension(kTextFileExtension);
  auto [holder, inserted] = nameHolders.try_emplace(name, number);
  std::string fileName = name;
  if (!inserted) {
    if (holder->second < number) {
      fileName = numberedName(name, number);
    } else {
      // A later chapter took the plain name first (pooled mode): the earlier chapter gets it,
      // and the later one moves to its numbered name. Should that move fail, the earlier
      // chapter takes its own numbered name instead, so that neither file is lost.
      const Status moved = fileSystem.renameFile(directory / (name + extension),
                                                 directory / (numberedName(name, holder->second) + extension));
      if (moved.isOk()) {
        holder->second = number;
      } else {
        fileName = numberedName(name, number);
      }
    }
  }
  return fileSystem.writeWholeFile(directory / (fileName + extension), content);
}

}  // namespace nc
