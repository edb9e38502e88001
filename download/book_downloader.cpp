#include "download/book_downloader.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "download/chapter_file_names.h"
#include "download/directory_creation.h"
#include "download/directory_lock.h"
#include "download/index_look_ahead.h"
#include "download/index_url_title.h"
#include "download/pooled_chapters.h"
#include "download/safe_file_name.h"
#include "download/site_pages.h"
#include "library/book_library.h"
#include "pool/thread_pool.h"
#include "site/profile_toml.h"
#include "site/site_failure.h"
#include "text/code_page.h"

namespace nc {
namespace {

constexpr std::string_view kTextFileExtension = ".txt";

std::filesystem::path absoluteDirectory(const std::filesystem::path& directory) {
  if (directory.empty() || directory.is_absolute()) return directory;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(directory, error);
  return error ? directory : absolute;
}

std::string textFileName(const std::string& name) {
  return name + std::string(kTextFileExtension);
}

// Names read back from the library are held to the rules a title from the site is: a chapter
// whose recorded file name is not one plain name is taken as having no file of its own (it is
// fetched again and named anew), so that a damaged or altered library never leads a write
// elsewhere.
void forgetUnsafeFileNames(MergedBook& merged) {
  for (LibraryChapter& chapter : merged.chapters) {
    if (!chapter.fileName.empty() && !isSafeFileName(textFileName(chapter.fileName))) chapter.fileName.clear();
  }
  std::erase_if(merged.fileNames, [](const auto& held) { return !isSafeFileName(textFileName(held.first)); });
}

// The settings with the bound on the waits the site may ask for: the request's, or
// DownloadRequest::kDefaultMaxWaitPerBook for each of the `books`.
SiteSettings withWaitBound(SiteSettings site, std::size_t books) {
  std::optional<std::chrono::seconds>& bound = site.traffic.maxTotalHold;
  if (!bound) bound = DownloadRequest::kDefaultMaxWaitPerBook * static_cast<long>(std::max<std::size_t>(1, books));
  return site;
}

}  // namespace

// One book while its chapters are being downloaded; shared by the workers fetching them.
struct BookDownloader::Book {
  std::size_t row = 0;
  bool skipped = false;  // stopped (or no directory) before the book began: nothing to report
  Text sourceUrl;
  std::int64_t libraryId = 0;
  std::string name;   // the book's directory name, also its merged file's name
  std::string title;  // as the library keeps it
  std::filesystem::path directory;
  Status directoryStatus;
  bool madeDirectory = false;  // this run made the directory: it goes again should it stay empty
  bool indexFailed = false;
  std::size_t linksRefused = 0;
  std::string refusal;  // the reason the first link was refused
  Text chapterTotal;
  std::size_t newChapters = 0;
  const BookSiteReader* reader = nullptr;  // how its chapters are read
  // The URL each of the index's chapters is fetched from (UTF-8), in index order; fixed once the
  // book has started.
  std::vector<std::string> urls;
  std::vector<LibraryChapter> chapters;
  std::size_t chaptersInRange = 0;   // of chapters, those the request's range takes
  std::vector<std::size_t> toFetch;  // indexes into chapters, in order
  std::size_t alreadyThere = 0;
  std::vector<std::string> editedKept;            // file names of chapters kept as edited since written
  std::shared_ptr<PooledChapters::Batch> pooled;  // pooled mode: the chapters to fetch, once posted

  Mutex mutex;                                 // guards everything below, and the book's files
  std::size_t finished GUARDED_BY(mutex) = 0;  // already there, then each chapter done
  std::size_t fetchedForMerge GUARDED_BY(mutex) = 0;
  // Positions this run counts as written (merged book: fetched for the merged file, then written
  // or kept with it), which a lost library record turns into failed ones.
  std::set<std::int64_t> countedWritten GUARDED_BY(mutex);
  ChapterCounts counts GUARDED_BY(mutex);
  ChapterFileNames fileNames GUARDED_BY(mutex);

  // Counts a finished chapter and tells the observer, in order for this book.
  void finishChapter(std::size_t index, ChapterOutcome outcome, bool withoutText, const std::string& failure,
                     DownloadObserver& observer, DownloadProgress* progress) REQUIRES(mutex);

  // Counts the chapters whose library records were lost as failed (a lost record of the merged
  // file: every chapter of it), and names them in `event`.
  void failLostRecords(std::vector<LostRecord> lost, DownloadProgress* progress, BookFinishedEvent& event)
      REQUIRES(mutex);
  // Renders the merged file from the library once every chapter was tried (not after a stop).
  void writeMergedFile(BookLibrary& library, FileSystem& fileSystem, DownloadProgress* progress,
                       BookFinishedEvent& event) REQUIRES(mutex);
};

BookDownloader::BookDownloader(const BookList& books, const DownloadRequest& request, DownloadJobOptions options)
    : books_(books),
      directory_(absoluteDirectory(request.directory)),
      mergeChapters_(request.mergeChapters),
      numberChapterFiles_(request.numberChapterFiles),
      refetchEditedFiles_(request.refetchEditedFiles),
      range_(request.chapters),
      options_(std::move(options)),
      fileSystem_(options_.fileSystem != nullptr ? *options_.fileSystem : realFileSystem()),
      observer_(options_.observer != nullptr ? *options_.observer : noObserver_),
      library_(options_.library),
      site_(withWaitBound(options_.site, books.rowCount()), options_.traffic) {
  if (library_ == nullptr) {
    Result<std::unique_ptr<BookLibrary>> opened = BookLibrary::openInMemory();
    if (opened.isOk()) {
      ownLibrary_ = std::move(opened).value();
    } else {
      ownLibraryFailure_ = opened.status();
    }
    library_ = ownLibrary_.get();
  }
}

BookDownloader::~BookDownloader() = default;

bool BookDownloader::cancelled() const {
  return options_.cancel != nullptr && options_.cancel->load();
}

bool BookDownloader::stopping() const {
  return cancelled() || site_.traffic().halted();
}

// An index page asked for ahead of its book's turn. Whoever claims it (a worker, or the
// coordinating thread when the pool stops running) fetches and reads it, then sets `done`; the
// coordinating thread reads the rest only after that.
struct BookDownloader::IndexFetch {
  std::size_t row = 0;
  Text url;
  SiteReading reading;
  std::atomic<bool> claimed{false};
  std::atomic<bool> done{false};
  BookIndex index;
};

DownloadSummary BookDownloader::run() {
  DownloadSummary summary;
  const std::size_t rows = books_.rowCount();
  if (options_.progress != nullptr) options_.progress->booksTotal = rows;
  if (directory_.empty()) {
    // Never written relative to the file system root: no book begins.
  } else if (options_.pool != nullptr) {
    runPooled(rows, summary);
  } else {
    for (std::size_t row = 0; row < rows && !stopping(); ++row) {
      const SiteReading reading = readingFor(row);
      const std::unique_ptr<Book> book = startBook(row, reading, readIndex(reading, row));
      finishBook(*book, summary);
    }
  }
  summary.stopped = cancelled();
  summary.siteHalt = site_.traffic().halt();
  const TrafficCounts traffic = site_.traffic().counts();
  summary.pushbacks = traffic.pushbacks;
  summary.retryAfterHolds = traffic.holds;
  summary.concurrencyDecreases = traffic.decreases;
  summary.lowestConcurrency = traffic.lowestLimit;
  return summary;
}

void BookDownloader::runPooled(std::size_t rows, DownloadSummary& summary) {
  ThreadPool& pool = *options_.pool;
  const auto workers = static_cast<std::size_t>(std::max(1, pool.maxThreads()));
  pooled_ = std::make_unique<PooledChapters>(pool, workers);
  IndexLookAhead lookAhead(workers);
  pooled_->wakeBelow(lookAhead.targetQueued());
  std::deque<std::unique_ptr<Book>> started;      // started, not finished, in list order
  std::deque<std::shared_ptr<IndexFetch>> ahead;  // index pages asked for, books not started, in list order
  // A book listed again waits for its earlier row to finish, so that it finds that row's chapters there.
  auto listedEarlier = [&started](const Text& url) {
    return std::any_of(started.begin(), started.end(), [&url](const auto& book) { return book->sourceUrl == url; });
  };
  std::size_t nextRow = 0;
  bool checkpointed = false;
  auto askAhead = [&] {
    while (nextRow < rows) {
      // An index page back waits for the books before it; only those still out hold a connection.
      const auto out = static_cast<std::size_t>(std::count_if(
          ahead.begin(), ahead.end(), [](const auto& fetch) { return !fetch->done.load(std::memory_order_acquire); }));
      const IndexLookAhead::Load load{pooled_->queued(), out, started.size() + ahead.size()};
      if (!lookAhead.wantsAnotherIndex(load)) break;
      ahead.push_back(fetchIndexAhead(nextRow++));
    }
  };
  auto finishDone = [&] {
    while (!started.empty() && chaptersDone(*started.front())) {
      finishBook(*started.front(), summary);
      started.pop_front();
    }
  };
  for (;;) {
    const std::uint64_t seen = pooled_->progressSeen();
    finishDone();
    if (stopping()) break;  // the books asked for ahead never begin
    while (!ahead.empty() && ahead.front()->done.load(std::memory_order_acquire) &&
           !listedEarlier(ahead.front()->url)) {
      const std::shared_ptr<IndexFetch> fetched = std::move(ahead.front());
      ahead.pop_front();
      std::unique_ptr<Book> book = startBook(fetched->row, fetched->reading, std::move(fetched->index));
      lookAhead.bookStarted(book->toFetch.size());
      started.push_back(std::move(book));
      // Starting a book takes a while: the books done are let go and the workers kept busy meanwhile.
      finishDone();
      askAhead();
    }
    askAhead();
    if (nextRow >= rows) pooled_->wakeBelow(0);  // no index page left to ask for
    if (nextRow >= rows && ahead.empty() && started.empty()) break;
    if (pool.state() != ThreadPool::kRunning) {
      runUnclaimedWork(started, ahead);
      continue;
    }
    // A book started with nothing left to fetch is finished now: no worker will note progress for it.
    if (!started.empty() && chaptersDone(*started.front())) continue;
    if (nextRow >= rows && !checkpointed && library_ != nullptr) {
      // The last index pages are out: the library's log is copied into its file meanwhile, so
      // that closing it at the end has little left to do (a failure leaves that to the closing).
      (void)library_->checkpoint();
      checkpointed = true;
    }
    pooled_->waitForProgress(seen);
  }
  // After a stop: a fetch ahead that a worker runs ends at once and is waited for (it uses this
  // job); every book started is finished.
  for (const auto& fetched : ahead) {
    if (fetched->claimed.exchange(true)) pooled_->waitUntilDone(fetched->done);
  }
  for (const auto& book : started) finishBook(*book, summary);
  pooled_->close();  // every book is finished: nothing is queued
}

std::shared_ptr<BookDownloader::IndexFetch> BookDownloader::fetchIndexAhead(std::size_t row) {
  auto fetched = std::make_shared<IndexFetch>();
  fetched->row = row;
  fetched->url = books_.cell(row, kColumnUrl);
  fetched->reading = readingFor(row);
  // Ahead of the queued chapters: the index page is what lets the next chapters be queued.
  auto task = [this, fetched] {
    if (!fetched->claimed.exchange(true)) runIndexFetch(*fetched);
  };
  if (!options_.pool->postAhead(task)) task();
  return fetched;
}

void BookDownloader::runIndexFetch(IndexFetch& fetched) {
  fetched.index = readIndex(fetched.reading, fetched.row);
  pooled_->markDone(fetched.done);
}

void BookDownloader::runUnclaimedWork(const std::deque<std::unique_ptr<Book>>& started,
                                      const std::deque<std::shared_ptr<IndexFetch>>& ahead) {
  for (const auto& fetched : ahead) {
    if (!fetched->claimed.exchange(true)) runIndexFetch(*fetched);
  }
  for (const auto& book : started) {
    if (book->pooled) pooled_->runUnclaimed(*book->pooled);
  }
}

bool BookDownloader::chaptersDone(Book& book) {
  if (book.skipped || !book.directoryStatus.isOk() || !book.pooled) return true;
  return pooled_->done(*book.pooled);
}

BookDownloader::SiteReading BookDownloader::readingFor(std::size_t row) {
  SiteReading reading;
  reading.siteProfile = options_.siteProfile;
  if (library_ != nullptr) {
    Result<std::optional<LibraryBook>> recorded = library_->findBook(textToUtf8(books_.cell(row, kColumnUrl)));
    if (!recorded.isOk()) {
      reading.failure = Status::failure("cannot read the book from the library: " + recorded.reason());
      return reading;
    }
    if (*recorded && reading.siteProfile.empty()) reading.siteProfile = std::move((*recorded)->siteProfile);
    reading.wantsCover = !*recorded || !(*recorded)->hasCover;
  }
  std::unique_ptr<BookSiteReader>& reader = readers_[reading.siteProfile];
  if (reader == nullptr && reading.siteProfile.empty()) reader = bundledSiteReader();
  if (reader == nullptr) {
    Result<SiteProfile> profile = readProfile(reading.siteProfile);
    if (!profile.isOk()) {
      readers_.erase(reading.siteProfile);
      reading.failure = Status::failure("the book's site profile cannot be used: " + profile.reason());
      return reading;
    }
    reader = profileSiteReader(std::move(profile).value());
  }
  reading.reader = reader.get();
  return reading;
}

BookIndex BookDownloader::readIndex(const SiteReading& reading, std::size_t row) {
  if (reading.reader == nullptr) {
    BookIndex index;
    index.outcome = reading.failure;
    return index;
  }
  // The bundled site's page is parsed for the book's names only when its row lacks them.
  const bool wantsNames = books_.cell(row, kColumnTitle).empty() || books_.cell(row, kColumnAuthor).empty();
  const std::string url = textToUtf8(books_.cell(row, kColumnUrl));
  BookIndex index = reading.reader->readIndex(site_, url, options_.cancel, wantsNames);
  // A page that found no answer at all is asked for once more before its book is given up: should
  // the site have stopped answering, that finds it out (the traffic gives up on the site), and
  // the book is left for the next run instead of being taken for deleted.
  if (!index.outcome.isOk() && siteFailureOf(index.outcome.reason()).unanswered() && !stopping()) {
    index = reading.reader->readIndex(site_, url, options_.cancel, wantsNames);
  }
  if (reading.wantsCover && index.outcome.isOk() && !index.coverUrl.empty() && !cancelled()) {
    // A cover is no chapter: a book whose cover cannot be had is still whole.
    SiteReply reply = site_.fetch(index.coverUrl, options_.cancel);
    if (reply.ok()) {
      Result<CoverImage> cover = coverImageOf(std::string(reply.body.view()));
      if (cover.isOk()) index.cover = std::move(cover).value();
    }
  }
  return index;
}

std::unique_ptr<BookDownloader::Book> BookDownloader::startBook(std::size_t row, const SiteReading& reading,
                                                                BookIndex index) {
  auto book = std::make_unique<Book>();
  book->row = row;
  book->skipped = true;
  book->sourceUrl = books_.cell(row, kColumnUrl);
  if (stopping()) return book;  // also when the site was given up while its index page was asked for
  book->skipped = false;
  book->reader = reading.reader;
  book->chapterTotal = utf8ToText(index.chapterTotal);
  book->indexFailed = !index.outcome.isOk();
  mergeIntoLibrary(*book, describeBook(*book, reading, index));
  book->chaptersInRange = static_cast<std::size_t>(std::count_if(
      book->chapters.begin(), book->chapters.end(), [this](const LibraryChapter& c) { return inRange(c.position); }));
  if (index.cover && book->libraryId != 0) (void)library_->recordCover(book->libraryId, *index.cover);
  if (book->directoryStatus.isOk()) planChapters(*book);
  reportStarted(*book, index);

  if (!book->directoryStatus.isOk()) {
    // Nothing can be written: every chapter fails with the directory's reason, none is fetched.
    MutexLock lock(book->mutex);
    for (std::size_t index = 0; index < book->chapters.size(); ++index) {
      if (!inRange(book->chapters[index].position)) continue;
      book->finishChapter(index, ChapterOutcome::failed, false, book->directoryStatus.reason(), observer_,
                          options_.progress);
    }
    return book;
  }
  if (options_.pool != nullptr) postChapters(*book);
  return book;
}

BookSource BookDownloader::describeBook(Book& book, const SiteReading& reading, BookIndex& index) {
  BookSource source;
  source.sourceUrl = textToUtf8(book.sourceUrl);
  // As the site sent them: the library keeps what code page 936 cannot hold. What the list does
  // not say, the book's own page may.
  auto listedOr = [&](int column, std::string& fromIndex) {
    std::string listed = books_.utf8Cell(book.row, column);
    return listed.empty() ? std::move(fromIndex) : listed;
  };
  source.title = listedOr(kColumnTitle, index.title);
  if (source.title.empty()) source.title = titleFromIndexUrl(source.sourceUrl);
  source.author = listedOr(kColumnAuthor, index.author);
  source.intro = listedOr(kColumnIntro, index.intro);
  source.directoryName = safeFileNameFromUtf8(source.title, std::to_string(book.row));
  source.chapterTotal = index.chapterTotal;
  source.siteProfile = reading.siteProfile;
  if (!index.outcome.isOk()) source.indexFailure = index.outcome.reason();
  book.linksRefused = index.linksRefused;
  book.refusal = std::move(index.refusal);
  book.urls = std::move(index.chapterUrls);
  source.chapterUrls = std::move(index.chapterKeys);
  return source;
}

void BookDownloader::mergeIntoLibrary(Book& book, const BookSource& source) {
  MergedBook merged;
  const Status recorded = library_ != nullptr ? library_->mergeBook(source, merged)
                                              : Status::failure("no library: " + ownLibraryFailure_.reason());
  if (recorded.isOk()) {
    forgetUnsafeFileNames(merged);
    nameAfterTitle(source, merged.book);
    book.libraryId = merged.book.id;
    book.title = merged.book.title;
    book.name = merged.book.directoryName;
    book.chapters = std::move(merged.chapters);
    book.newChapters = merged.newChapters;
    book.directory = directory_ / book.name;
    book.directoryStatus = checkRecordedDirectoryName(book.name);
    if (book.directoryStatus.isOk()) {
      book.madeDirectory = !fileSystem_.isDirectory(book.directory) && !fileSystem_.isSymbolicLink(book.directory);
      book.directoryStatus = prepareBookDirectory(book.directory, fileSystem_);
    }
    if (options_.sweepsLeftovers && book.directoryStatus.isOk()) removeLeftoverTemporaries(book.directory);
    MutexLock lock(book.mutex);
    book.fileNames = ChapterFileNames(book.name, merged.fileNames);
  } else {
    // The book cannot be recorded: every link fails with that reason.
    book.directoryStatus = Status::failure("cannot record the book in the library: " + recorded.reason());
    book.chapters.resize(book.urls.size());
    for (std::size_t index = 0; index < book.chapters.size(); ++index) {
      book.chapters[index].position = static_cast<std::int64_t>(index) + 1;
    }
  }
}

// Its list gave no title and its page none (or an older version of the program did not ask the
// page): the directory was named after the URL. Once the book has a title, the directory takes
// its name, when that name is free in the library and on disk; nothing is ever replaced, and a
// directory that cannot be moved keeps its name.
void BookDownloader::nameAfterTitle(const BookSource& source, LibraryBook& book) {
  if (isTitleFromIndexUrl(source.title, source.sourceUrl)) return;  // still no other title
  const std::string urlName = safeFileNameFromUtf8(titleFromIndexUrl(source.sourceUrl), "");
  const std::string wanted = safeFileNameFromUtf8(source.title, "");
  if (book.directoryName != urlName || wanted.empty() || wanted == urlName) return;
  if (!library_->renameBookDirectory(book.id, wanted).isOk()) return;  // another book has that name
  const std::filesystem::path from = directory_ / urlName;
  if (!fileSystem_.isSymbolicLink(from) && fileSystem_.isDirectory(from) &&
      !fileSystem_.renameDirectory(from, directory_ / wanted).isOk()) {
    (void)library_->renameBookDirectory(book.id, urlName);
    return;
  }
  book.directoryName = wanted;
}

void BookDownloader::reportStarted(const Book& book, const BookIndex& index) {
  BookStartedEvent started;
  started.row = book.row;
  started.title = book.title;
  started.chapterTotal = book.chapterTotal;
  started.chapters = book.chaptersInRange;
  started.newChapters = book.newChapters;
  started.alreadyThere = book.alreadyThere;
  started.editedKept = book.editedKept;
  started.indexFailed = book.indexFailed;
  started.linksRefused = book.linksRefused;
  started.refusal = book.refusal;
  if (!index.outcome.isOk()) started.failure = index.outcome.reason();
  if (!book.directoryStatus.isOk()) started.failure = book.directoryStatus.reason();
  observer_.bookStarted(started);
  if (options_.progress != nullptr) {
    options_.progress->chaptersListed += book.chaptersInRange;
    options_.progress->chaptersDone += book.alreadyThere;
  }
}

void BookDownloader::planChapters(Book& book) {
  std::string bytes;
  FileStamp stamp;
  for (std::size_t index = 0; index < book.chapters.size(); ++index) {
    const LibraryChapter& chapter = book.chapters[index];
    if (!inRange(chapter.position)) continue;
    bool there = false;
    if (mergeChapters_) {
      there = chapter.hasText();
    } else if (chapter.state == ChapterState::written && !chapter.fileName.empty()) {
      // Written by an earlier run: there while its file still holds exactly what was written.
      // A file of the recorded size and modification time is taken as untouched (as rsync and
      // git do); any other is read and checked against the recorded checksum. A file that holds
      // something else was edited by the reader: kept unless asked otherwise. A missing one is
      // written again.
      const std::filesystem::path path = book.directory / textFileName(chapter.fileName);
      if (fileSystem_.stampOf(path, stamp).isOk()) {
        there = stamp.size == chapter.bytes &&
                (stamp.modified == chapter.fileModified ||
                 (fileSystem_.readWholeFile(path, bytes).isOk() && libraryChecksum(bytes) == chapter.checksum));
        if (!there && !refetchEditedFiles_) {
          book.editedKept.push_back(textFileName(chapter.fileName));
          there = true;
        }
      }
    }
    if (there) {
      ++book.alreadyThere;
    } else {
      book.toFetch.push_back(index);
    }
  }
  MutexLock lock(book.mutex);
  book.finished = book.alreadyThere;
  book.counts.alreadyThere = book.alreadyThere;
}

void BookDownloader::finishBook(Book& book, DownloadSummary& summary) {
  if (book.skipped) return;
  if (book.directoryStatus.isOk()) {
    if (options_.pool == nullptr) {
      for (std::size_t index : book.toFetch) {
        if (stopping()) break;
        downloadChapter(book, index);
      }
    } else {
      pooled_->waitFor(*book.pooled);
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
  finished.stopped = stopping() && book.finished < book.chaptersInRange;
  if (mergeChapters_ && book.directoryStatus.isOk()) {
    book.writeMergedFile(*library_, fileSystem_, options_.progress, finished);
  }
  finished.finished = book.finished;
  // Every record of the book is kept or lost once the batch is committed.
  if (library_ != nullptr) {
    (void)library_->flush();
    book.failLostRecords(library_->takeLost(book.libraryId), options_.progress, finished);
    // The library keeps the reasons should it work again; what it still cannot keep is known.
    for (const UnrecordedChapter& chapter : finished.unrecorded) {
      ChapterRecord record;
      record.position = chapter.position;
      record.failure = chapter.failure;
      (void)library_->recordChapter(book.libraryId, std::move(record));
    }
    if (!finished.unrecorded.empty()) {
      (void)library_->flush();
      (void)library_->takeLost(book.libraryId);
    }
  }
  finished.counts = book.counts;
  if (site_.traffic().halted() && !cancelled() && (finished.stopped || finished.counts.failed > 0)) {
    finished.siteHalt = site_.traffic().halt();
  }
  // A book directory this run made and wrote nothing into is not left behind (an index page that
  // failed, a stop before the first chapter, every chapter failed).
  if (book.madeDirectory) (void)fileSystem_.removeEmptyDirectory(book.directory);
  observer_.bookFinished(finished);

  summary.chaptersWritten += book.counts.written;
  summary.chaptersFailed += book.counts.failed;
  summary.chaptersEmpty += book.counts.withoutText;
  summary.chaptersAlreadyThere += book.counts.alreadyThere;
  summary.chaptersKept += book.counts.kept;
  if (finished.directoryFailed) ++summary.booksFailed;
  if (book.indexFailed) ++summary.indexPagesFailed;
  summary.linksRefused += book.linksRefused;
}

void BookDownloader::Book::writeMergedFile(BookLibrary& library, FileSystem& fileSystem, DownloadProgress* progress,
                                           BookFinishedEvent& event) {
  if (event.stopped) {
    // The fetched chapters wait in the library; the next run completes the book and writes it.
    counts.kept += fetchedForMerge;
    return;
  }
  std::vector<std::pair<std::int64_t, std::string>> texts;
  Status written = library.chapterTexts(libraryId, texts);
  if (texts.empty() && written.isOk()) return;  // nothing fetched yet: no merged file
  const std::filesystem::path path = directory / textFileName(name);
  Text merged;
  if (written.isOk()) {
    for (const auto& [position, text] : texts) merged += utf8ToText(text);
    written = fileSystem.writeWholeFile(path, merged);
  }
  if (written.isOk()) {
    const Status recorded =
        library.recordMergedFile(libraryId, static_cast<std::int64_t>(merged.size()), libraryChecksum(merged));
    if (!recorded.isOk()) written = Status::failure("wrote " + path.string() + " but " + recorded.reason());
  }
  if (written.isOk()) {
    counts.written += fetchedForMerge;
  } else {
    counts.failed += fetchedForMerge;
    event.failure = written.reason();
    if (progress != nullptr) progress->chaptersFailed += fetchedForMerge;
    countedWritten.clear();  // failed already
  }
}

void BookDownloader::Book::failLostRecords(std::vector<LostRecord> lost, DownloadProgress* progress,
                                           BookFinishedEvent& event) {
  // The merged file's record first: losing it loses every chapter counted with the file.
  std::stable_partition(lost.begin(), lost.end(), [](const LostRecord& record) { return record.position == 0; });
  for (const LostRecord& record : lost) {
    std::vector<std::int64_t> positions{record.position};
    if (record.position == 0) {
      positions.assign(countedWritten.begin(), countedWritten.end());
      event.failure = record.reason;
    }
    for (const std::int64_t position : positions) {
      if (countedWritten.erase(position) == 0) continue;  // counted failed already
      // A merged book whose every record was lost before its file was made counted none of them.
      std::size_t& counted = event.stopped && fetchedForMerge > 0 ? counts.kept : counts.written;
      if (counted > 0) --counted;
      ++counts.failed;
      if (progress != nullptr) ++progress->chaptersFailed;
      const auto chapter = std::find_if(chapters.begin(), chapters.end(),
                                        [position](const LibraryChapter& c) { return c.position == position; });
      const auto index = static_cast<std::size_t>(chapter - chapters.begin());
      event.unrecorded.push_back(
          {index + 1, position, index < urls.size() ? urls[index] : std::string(), record.reason});
    }
  }
}

void BookDownloader::postChapters(Book& book) {
  book.pooled = pooled_->post(book.toFetch.size(), [this, &book](std::size_t slot) -> PooledChapters::Store {
    const std::size_t index = book.toFetch[slot];
    auto fetched = std::make_shared<std::optional<FetchedChapter>>(fetchChapter(book, index));
    return [this, &book, index, fetched] {
      if (*fetched) storeChapter(book, index, **fetched);
    };
  });
}

void BookDownloader::downloadChapter(Book& book, std::size_t index) {
  if (std::optional<FetchedChapter> fetched = fetchChapter(book, index)) storeChapter(book, index, *fetched);
}

std::optional<BookDownloader::FetchedChapter> BookDownloader::fetchChapter(Book& book, std::size_t index) {
  if (stopping()) return std::nullopt;
  FetchedChapter fetched;
  ChapterFetch chapter = book.reader->readChapter(site_, book.urls[index], options_.cancel);
  if (cancelled()) return std::nullopt;  // an aborted chapter is neither written nor counted
  fetched.outcome = std::move(chapter.outcome);
  fetched.page = std::move(chapter.page);
  // The file's bytes are made here, before the book's lock is taken, so that workers convert at once.
  if (fetched.outcome.isOk() && !mergeChapters_) fetched.content = utf8ToText(fetched.page.text);
  fetched.checksum = libraryChecksum(fetched.content);
  return fetched;
}

void BookDownloader::storeChapter(Book& book, std::size_t index, FetchedChapter& fetched) {
  const Status& fetchedOutcome = fetched.outcome;
  ChapterText& page = fetched.page;
  const Text& content = fetched.content;
  const std::uint32_t checksum = fetched.checksum;
  const bool withoutText = fetchedOutcome.isOk() && page.paragraphCount == 0;

  ChapterRecord record;
  record.position = book.chapters[index].position;
  MutexLock lock(book.mutex);
  if (!fetchedOutcome.isOk()) {
    record.failure = fetchedOutcome.reason();
    (void)library_->recordChapter(book.libraryId, std::move(record));  // the chapter has failed either way
    book.finishChapter(index, ChapterOutcome::failed, false, fetchedOutcome.reason(), observer_, options_.progress);
    return;
  }
  record.title = std::move(page.title);
  record.withoutText = withoutText;
  Status done;
  if (mergeChapters_) {
    record.state = ChapterState::fetched;
    record.text = std::move(page.text);
    done = library_->recordChapter(book.libraryId, std::move(record));
    if (done.isOk()) ++book.fetchedForMerge;
  } else {
    std::string name = book.chapters[index].fileName;
    const bool newName = name.empty();
    if (newName) {
      name = book.fileNames.take(
          ChapterFileNames::wanted(record.title, record.position, book.chapters.size(), numberChapterFiles_),
          record.position, std::bind_front(&BookDownloader::moveChapterFile, this, std::cref(book)));
    }
    const std::filesystem::path path = book.directory / textFileName(name);
    done = fileSystem_.writeWholeFile(path, content);
    if (!done.isOk() && newName) book.fileNames.release(name);  // no file holds it
    if (done.isOk()) {
      record.state = ChapterState::written;
      record.fileName = name;
      record.bytes = static_cast<std::int64_t>(content.size());
      record.checksum = checksum;
      record.text = std::move(page.text);
      FileStamp stamp;
      if (fileSystem_.stampOf(path, stamp).isOk() && stamp.size == record.bytes) record.fileModified = stamp.modified;
      done = library_->recordChapter(book.libraryId, std::move(record));
      if (!done.isOk()) done = Status::failure("wrote " + path.string() + " but " + done.reason());
    } else {
      record.failure = done.reason();
      (void)library_->recordChapter(book.libraryId, std::move(record));
    }
  }
  const ChapterOutcome outcome =
      !done.isOk() ? ChapterOutcome::failed : (mergeChapters_ ? ChapterOutcome::merged : ChapterOutcome::written);
  book.finishChapter(index, outcome, withoutText, done.reason(), observer_, options_.progress);
}

void BookDownloader::Book::finishChapter(std::size_t index, ChapterOutcome outcome, bool withoutText,
                                         const std::string& failure, DownloadObserver& observer,
                                         DownloadProgress* progress) {
  ++finished;
  if (outcome != ChapterOutcome::failed) countedWritten.insert(chapters[index].position);
  if (withoutText) ++counts.withoutText;
  if (outcome == ChapterOutcome::written) ++counts.written;
  if (outcome == ChapterOutcome::failed) ++counts.failed;
  if (progress != nullptr) {
    ++progress->chaptersDone;
    if (outcome == ChapterOutcome::failed) ++progress->chaptersFailed;
  }
  ChapterFinishedEvent event;
  event.row = row;
  event.number = index + 1;
  if (index < urls.size()) event.url = urls[index];
  event.finished = finished;
  event.chapterTotal = chapterTotal;
  event.outcome = outcome;
  event.withoutText = withoutText;
  event.failure = failure;
  observer.chapterFinished(event);
}

Status BookDownloader::moveChapterFile(const Book& book, std::int64_t position, const std::string& from,
                                       const std::string& to) {
  Status moved = library_->renameChapterFile(book.libraryId, position, to);
  if (moved.isOk()) {
    moved = fileSystem_.renameFile(book.directory / textFileName(from), book.directory / textFileName(to));
    if (!moved.isOk()) (void)library_->renameChapterFile(book.libraryId, position, from);
  }
  return moved;
}

}  // namespace nc
