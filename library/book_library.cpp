#include "library/book_library.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "library/library_schema.h"

namespace nc {
namespace {

constexpr int kPlainText = 0;  // chapter_texts.format: UTF-8 as fetched
// Chapter records are committed together, when this many are waiting or the batch is this old
// (and at flush()): a commit per chapter would write the same pages over and over, and a batch
// never keeps the library's write lock from another writer for long. A killed process loses at
// most the records of one batch: those chapters are fetched again.
constexpr int kBatchRecords = 128;
constexpr std::chrono::milliseconds kBatchAge{100};
// The chapter texts waiting in memory for their batch are written once they hold this much, so
// that a site sending very large pages cannot make the wait hold hundreds of megabytes.
constexpr std::size_t kBatchTextBytes = 8u * 1024u * 1024u;

// The columns readBook and readChapter read, in their order.
const std::string kBookColumns =
    "id, title, author, intro, category, directory_name, chapter_total, merged_bytes, merged_checksum, last_failure";
const std::string kChapterColumns =
    "position, url, title, file_name, state, without_text, bytes, checksum, tries, last_failure, fetched_at, "
    "file_modified";

std::int64_t now() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

std::string numbered(const std::string& name, int copy) {
  return name + " (" + std::to_string(copy) + ")";
}

// "library: cannot keep the record of chapter 3: database or disk is full".
std::string lossReason(std::int64_t position, const std::string& failure) {
  static constexpr std::string_view kPrefix = "library: ";
  const std::string_view why = std::string_view(failure).starts_with(kPrefix)
                                   ? std::string_view(failure).substr(kPrefix.size())
                                   : std::string_view(failure);
  const std::string what = position == 0 ? "the merged file" : "chapter " + std::to_string(position);
  return std::string(kPrefix) + "cannot keep the record of " + what + ": " + std::string(why);
}

}  // namespace

std::uint32_t libraryChecksum(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!bytes.empty()) {
    const auto chunk = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1U << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), chunk);
    bytes.remove_prefix(chunk);
  }
  return static_cast<std::uint32_t>(crc);
}

struct BookLibrary::Statements {
  SqliteStatement findBook, nameTaken, insertBook, updateBook;
  SqliteStatement bookChapters, insertChapter;
  SqliteStatement recordChapter, recordText, renameChapter, recordMerged, chapterTexts;
  SqliteStatement allBooks, tallies, failedChapters, saveRow, loadRows;
};

BookLibrary::BookLibrary() = default;

BookLibrary::~BookLibrary() {
  {
    MutexLock lock(mutex_);
    closing_ = true;
    batchChanged_.notifyAll();
    (void)commitBatch();
  }
  if (committer_.joinable()) committer_.join();
}

void BookLibrary::commitOldBatches() {
  MutexLock lock(mutex_);
  while (!closing_) {
    if (!batchOpen_) {
      batchChanged_.wait(mutex_);
      continue;
    }
    const auto due = batchStarted_ + kBatchAge;
    if (std::chrono::steady_clock::now() >= due) {
      (void)commitBatch();  // a batch not kept leaves its records to their owners (takeLost)
    } else {
      batchChanged_.waitUntil(mutex_, due);
    }
  }
}

bool BookLibrary::isLibraryFileName(const std::string& name) {
  const std::string file = kFileName;
  return name == file || name == file + "-wal" || name == file + "-shm" || name == file + "-journal";
}

std::unique_ptr<BookLibrary> BookLibrary::open(const std::filesystem::path& downloadDirectory, Status& failure) {
  SqliteDatabase database;
  failure = database.open(downloadDirectory / kFileName);
  if (!failure.isOk()) return nullptr;
  // The write-ahead log lets a reader (the status of another process) look while a download
  // writes; NORMAL syncs at checkpoints, which survives a killed process.
  failure = database.executeWhenFree("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
  if (!failure.isOk()) {
    failure = Status::failure("cannot use " + (downloadDirectory / kFileName).string() + ": " + failure.reason());
    return nullptr;
  }
  failure = migrateLibrary(database);
  if (!failure.isOk()) return nullptr;
  return prepareOpened(std::move(database), failure);
}

std::unique_ptr<BookLibrary> BookLibrary::openForReading(const std::filesystem::path& downloadDirectory,
                                                         Status& failure) {
  SqliteDatabase database;
  failure = database.openForReading(downloadDirectory / kFileName);
  if (failure.isOk()) failure = checkLibraryVersion(database);
  if (!failure.isOk()) return nullptr;
  return prepareOpened(std::move(database), failure);
}

std::unique_ptr<BookLibrary> BookLibrary::openInMemory(Status& failure) {
  SqliteDatabase database;
  failure = database.openInMemory();
  if (failure.isOk()) failure = migrateLibrary(database);
  if (!failure.isOk()) return nullptr;
  return prepareOpened(std::move(database), failure);
}

std::unique_ptr<BookLibrary> BookLibrary::prepareOpened(SqliteDatabase database, Status& failure) {
  std::unique_ptr<BookLibrary> library(new BookLibrary());
  MutexLock lock(library->mutex_);
  library->database_ = std::move(database);
  library->statements_ = std::make_unique<Statements>();
  Statements& s = *library->statements_;
  SqliteDatabase& db = library->database_;
  const std::pair<SqliteStatement*, std::string> queries[] = {
      {&s.findBook, "SELECT " + kBookColumns + " FROM books WHERE source_url = ?1"},
      {&s.nameTaken, "SELECT 1 FROM books WHERE directory_name = ?1"},
      {&s.insertBook,
       "INSERT INTO books(source_url, title, author, intro, category, directory_name, chapter_total, added_at, "
       "updated_at, last_failure) VALUES(?1, ?2, ?3, ?4, COALESCE((SELECT category FROM catalogue_rows WHERE "
       "url = ?1 LIMIT 1), ''), ?5, ?6, ?7, ?7, ?8)"},
      {&s.updateBook,
       "UPDATE books SET title = ?2, author = ?3, intro = ?4, "
       "chapter_total = CASE WHEN ?5 = '' THEN chapter_total ELSE ?5 END, updated_at = ?6, last_failure = ?7, "
       "category = COALESCE((SELECT category FROM catalogue_rows WHERE url = books.source_url LIMIT 1), "
       "category) WHERE id = ?1"},
      {&s.bookChapters, "SELECT " + kChapterColumns + " FROM chapters WHERE book_id = ?1 ORDER BY position"},
      {&s.insertChapter, "INSERT INTO chapters(book_id, position, url) VALUES(?1, ?2, ?3)"},
      {&s.recordChapter,
       "UPDATE chapters SET state = ?3, title = CASE WHEN ?3 = 3 THEN title ELSE ?4 END, "
       "file_name = COALESCE(?5, file_name), without_text = CASE WHEN ?3 = 3 THEN without_text ELSE ?6 END, "
       "bytes = CASE WHEN ?3 = 1 THEN ?7 ELSE bytes END, checksum = CASE WHEN ?3 = 1 THEN ?8 ELSE checksum END, "
       "last_failure = ?9, tries = tries + 1, fetched_at = ?10, "
       "file_modified = CASE WHEN ?3 = 1 THEN ?11 ELSE file_modified END WHERE book_id = ?1 AND position = ?2 "
       "RETURNING id"},
      {&s.recordText, "INSERT OR REPLACE INTO chapter_texts(chapter_id, format, text) VALUES(?1, ?2, ?3)"},
      {&s.renameChapter, "UPDATE chapters SET file_name = ?3 WHERE book_id = ?1 AND position = ?2"},
      {&s.recordMerged, "UPDATE books SET merged_bytes = ?2, merged_checksum = ?3 WHERE id = ?1"},
      {&s.chapterTexts,
       "SELECT c.position, t.text, t.format FROM chapters c JOIN chapter_texts t ON t.chapter_id = c.id "
       "WHERE c.book_id = ?1 AND c.state IN (1, 2) ORDER BY c.position"},
      {&s.allBooks, "SELECT " + kBookColumns + ", source_url FROM books ORDER BY id"},
      {&s.tallies, "SELECT book_id, SUM(state IN (1, 2)), SUM(state = 3), COUNT(*) FROM chapters GROUP BY book_id"},
      {&s.failedChapters,
       "SELECT " + kChapterColumns + ", book_id FROM chapters WHERE state = 3 ORDER BY book_id, position"},
      {&s.saveRow,
       "INSERT INTO catalogue_rows(position, url, title, author, intro, category, crawled_at) "
       "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"},
      {&s.loadRows, "SELECT url, title, author, intro, category FROM catalogue_rows ORDER BY position"},
  };
  for (const auto& [statement, sql] : queries) {
    failure = db.prepare(sql, *statement);
    if (!failure.isOk()) return nullptr;
  }
  return library;
}

namespace {

// Columns 1-9 of kBookColumns: title ... last_failure.
void readBook(const SqliteStatement& row, LibraryBook& book) {
  book.title = row.columnText(1);
  book.author = row.columnText(2);
  book.intro = row.columnText(3);
  book.category = row.columnText(4);
  book.directoryName = row.columnText(5);
  book.chapterTotal = row.columnText(6);
  book.mergedBytes = row.columnIsNull(7) ? -1 : row.columnInteger(7);
  book.mergedChecksum = static_cast<std::uint32_t>(row.columnInteger(8));
  book.lastFailure = row.columnText(9);
}

LibraryChapter readChapter(const SqliteStatement& row) {
  LibraryChapter chapter;
  chapter.position = row.columnInteger(0);
  chapter.url = row.columnText(1);
  chapter.title = row.columnText(2);
  chapter.fileName = row.columnText(3);
  chapter.state = static_cast<ChapterState>(row.columnInteger(4));
  chapter.withoutText = row.columnInteger(5) != 0;
  chapter.bytes = row.columnInteger(6);
  chapter.checksum = static_cast<std::uint32_t>(row.columnInteger(7));
  chapter.tries = static_cast<int>(row.columnInteger(8));
  chapter.lastFailure = row.columnText(9);
  chapter.fetchedAt = row.columnInteger(10);
  chapter.fileModified = row.columnInteger(11);
  return chapter;
}

}  // namespace

template <typename Body>
Status BookLibrary::inTransaction(Body body) {
  (void)commitBatch();  // a batch not kept leaves its records to their owners
  if (Status begun = database_.execute("BEGIN IMMEDIATE"); !begun.isOk()) return begun;
  Status result = body();
  if (result.isOk()) result = database_.execute("COMMIT");
  if (!result.isOk()) (void)database_.execute("ROLLBACK");
  return result;
}

Status BookLibrary::insertBook(const BookSource& source, LibraryBook& book) {
  Statements& s = *statements_;
  std::string name = source.directoryName;
  for (int copy = 2;; ++copy) {
    Status failure;
    const bool taken = isLibraryFileName(name) || s.nameTaken.bind(1, name).step(failure);
    s.nameTaken.reset();
    if (!failure.isOk()) return failure;
    if (!taken) break;
    name = numbered(source.directoryName, copy);
  }
  const std::int64_t time = now();
  s.insertBook.bind(1, source.sourceUrl)
      .bind(2, source.title)
      .bind(3, source.author)
      .bind(4, source.intro)
      .bind(5, name)
      .bind(6, source.chapterTotal)
      .bind(7, time)
      .bind(8, source.indexFailure);
  if (Status inserted = s.insertBook.run(); !inserted.isOk()) return inserted;
  book.id = database_.lastInsertId();
  book.directoryName = name;
  return Status::ok();
}

Status BookLibrary::mergeBook(const BookSource& source, MergedBook& merged) {
  MutexLock lock(mutex_);
  Statements& s = *statements_;
  merged = MergedBook();
  return inTransaction([&]() REQUIRES(mutex_) {
    LibraryBook& book = merged.book;
    Status failure;
    const bool known = s.findBook.bind(1, source.sourceUrl).step(failure);
    if (known) {
      book.id = s.findBook.columnInteger(0);
      readBook(s.findBook, book);
    }
    s.findBook.reset();
    if (!failure.isOk()) return failure;
    if (!known) {
      if (Status inserted = insertBook(source, book); !inserted.isOk()) return inserted;
      book.category.clear();
    } else {
      s.updateBook.bind(1, book.id)
          .bind(2, source.title)
          .bind(3, source.author)
          .bind(4, source.intro)
          .bind(5, source.chapterTotal)
          .bind(6, now())
          .bind(7, source.indexFailure);
      if (Status updated = s.updateBook.run(); !updated.isOk()) return updated;
    }
    book.sourceUrl = source.sourceUrl;
    book.title = source.title;
    book.author = source.author;
    book.intro = source.intro;
    book.lastFailure = source.indexFailure;
    if (!source.chapterTotal.empty()) book.chapterTotal = source.chapterTotal;

    std::vector<LibraryChapter> recorded;
    std::int64_t position = 0;  // the last one given
    failure = s.bookChapters.bind(1, book.id).forEachRow([&](const SqliteStatement& row) {
      LibraryChapter chapter = readChapter(row);
      position = std::max(position, chapter.position);
      if (!chapter.fileName.empty()) merged.fileNames.emplace(chapter.fileName, chapter.position);
      recorded.push_back(std::move(chapter));
    });
    if (!failure.isOk()) return failure;
    std::unordered_map<std::string_view, LibraryChapter*> knownByUrl;
    knownByUrl.reserve(recorded.size());
    for (LibraryChapter& chapter : recorded) knownByUrl.emplace(chapter.url, &chapter);

    // A URL listed twice is one chapter: its first listing takes the recorded chapter.
    merged.chapters.reserve(source.chapterUrls.size());
    std::unordered_set<std::string_view> listed;
    listed.reserve(source.chapterUrls.size());
    for (const std::string& url : source.chapterUrls) {
      if (!listed.insert(url).second) continue;
      if (auto found = knownByUrl.find(url); found != knownByUrl.end()) {
        LibraryChapter* chapter = found->second;
        knownByUrl.erase(found);  // its key views the URL that moves out next
        merged.chapters.push_back(std::move(*chapter));
        continue;
      }
      LibraryChapter chapter;
      chapter.position = ++position;
      chapter.url = url;
      s.insertChapter.bind(1, book.id).bind(2, chapter.position).bind(3, url);
      if (Status inserted = s.insertChapter.run(); !inserted.isOk()) return inserted;
      merged.chapters.push_back(std::move(chapter));
      ++merged.newChapters;
    }
    return Status::ok();
  });
}

Status BookLibrary::recordChapter(std::int64_t bookId, ChapterRecord record) {
  MutexLock lock(mutex_);
  if (Status begun = beginBatch(); !begun.isOk()) return begun;
  waitingTextBytes_ += record.text.size();
  waiting_.emplace_back(bookId, std::move(record));
  return endOfRecord(Status::ok());
}

Status BookLibrary::writeRecord(std::int64_t bookId, const ChapterRecord& record) {
  SqliteStatement& statement = statements_->recordChapter;
  statement.bind(1, bookId).bind(2, record.position).bind(3, static_cast<std::int64_t>(record.state));
  statement.bind(4, record.title);
  if (record.fileName.empty()) {
    statement.bindNull(5);
  } else {
    statement.bind(5, record.fileName);
  }
  statement.bind(6, static_cast<std::int64_t>(record.withoutText ? 1 : 0))
      .bind(7, record.bytes)
      .bind(8, static_cast<std::int64_t>(record.checksum))
      .bind(9, record.failure)
      .bind(10, now())
      .bind(11, record.fileModified);
  std::optional<std::int64_t> chapterId;
  Status recorded =
      statement.forEachRow([&chapterId](const SqliteStatement& row) { chapterId = row.columnInteger(0); });
  // A failed try keeps the text an earlier one fetched.
  if (recorded.isOk() && chapterId && record.state != ChapterState::failed) {
    recorded = statements_->recordText.bind(1, *chapterId)
                   .bind(2, static_cast<std::int64_t>(kPlainText))
                   .bindBlob(3, record.text)
                   .run();
  }
  return recorded;
}

void BookLibrary::writeWaiting() {
  const std::vector<std::pair<std::int64_t, ChapterRecord>> records = std::move(waiting_);
  waiting_.clear();
  waitingTextBytes_ = 0;
  std::string rollback;  // why SQLite rolled the batch back, once it has
  for (const auto& [bookId, record] : records) {
    if (!batchOpen_) {
      lost_.push_back({bookId, record.position, lossReason(record.position, rollback)});
      continue;
    }
    Status recorded = writeRecord(bookId, record);
    if (recorded.isOk()) {
      inBatch_.emplace_back(bookId, record.position);
      continue;
    }
    lost_.push_back({bookId, record.position, lossReason(record.position, recorded.reason())});
    loseBatchIfRolledBack(recorded);
    rollback = recorded.reason();
  }
}

void BookLibrary::loseBatchIfRolledBack(const Status& failure) {
  if (batchOpen_ && !database_.inTransaction()) loseBatch(failure.reason());
}

void BookLibrary::loseBatch(const std::string& reason) {
  for (const auto& [bookId, position] : inBatch_) lost_.push_back({bookId, position, lossReason(position, reason)});
  for (const auto& [bookId, record] : waiting_) {
    lost_.push_back({bookId, record.position, lossReason(record.position, reason)});
  }
  inBatch_.clear();
  waiting_.clear();
  waitingTextBytes_ = 0;
  batchOpen_ = false;
}

std::vector<LostRecord> BookLibrary::takeLost(std::int64_t bookId) {
  MutexLock lock(mutex_);
  std::vector<LostRecord> taken;
  std::erase_if(lost_, [&](LostRecord& record) {
    if (record.bookId != bookId) return false;
    taken.push_back(std::move(record));
    return true;
  });
  return taken;
}

Status BookLibrary::renameChapterFile(std::int64_t bookId, std::int64_t position, const std::string& fileName) {
  MutexLock lock(mutex_);
  if (Status begun = beginBatch(); !begun.isOk()) return begun;
  // A waiting record of the chapter names its file too, and must not come after this.
  writeWaiting();
  Status renamed = statements_->renameChapter.bind(1, bookId).bind(2, position).bind(3, fileName).run();
  if (!renamed.isOk()) loseBatchIfRolledBack(renamed);
  // Committed at once: the caller moves the file only after the library says so.
  if (Status committed = commitBatch(); renamed.isOk()) renamed = committed;
  return renamed;
}

Status BookLibrary::recordMergedFile(std::int64_t bookId, std::int64_t bytes, std::uint32_t checksum) {
  MutexLock lock(mutex_);
  if (Status begun = beginBatch(); !begun.isOk()) return begun;
  Status recorded =
      statements_->recordMerged.bind(1, bookId).bind(2, bytes).bind(3, static_cast<std::int64_t>(checksum)).run();
  if (recorded.isOk()) {
    inBatch_.emplace_back(bookId, 0);
  } else {
    loseBatchIfRolledBack(recorded);
  }
  return endOfRecord(std::move(recorded));
}

Status BookLibrary::flush() {
  MutexLock lock(mutex_);
  return commitBatch();
}

Status BookLibrary::beginBatch() {
  if (batchOpen_) return Status::ok();
  if (Status begun = database_.execute("BEGIN IMMEDIATE"); !begun.isOk()) return begun;
  batchOpen_ = true;
  batchStarted_ = std::chrono::steady_clock::now();
  batchRecords_ = 0;
  if (!committer_.joinable()) committer_ = std::thread([this] { commitOldBatches(); });
  batchChanged_.notifyAll();
  return Status::ok();
}

Status BookLibrary::endOfRecord(Status recorded) {
  if (recorded.isOk() && ++batchRecords_ < kBatchRecords && waitingTextBytes_ < kBatchTextBytes) return recorded;
  (void)commitBatch();  // what it cannot keep goes to the records' owners
  return recorded;
}

Status BookLibrary::commitBatch() {
  if (!batchOpen_) return Status::ok();
  const std::size_t lostBefore = lost_.size();
  writeWaiting();
  if (batchOpen_) {
    batchOpen_ = false;
    if (Status committed = database_.execute("COMMIT"); committed.isOk()) {
      inBatch_.clear();
    } else {
      (void)database_.execute("ROLLBACK");
      loseBatch(committed.reason());
    }
  }
  return lost_.size() == lostBefore ? Status::ok() : Status::failure(lost_.back().reason);
}

Status BookLibrary::chapterTexts(std::int64_t bookId, std::vector<std::pair<std::int64_t, std::string>>& texts) {
  MutexLock lock(mutex_);
  writeWaiting();
  texts.clear();
  bool unreadable = false;
  Status failure = statements_->chapterTexts.bind(1, bookId).forEachRow([&](const SqliteStatement& row) {
    unreadable = unreadable || row.columnInteger(2) != kPlainText;
    texts.emplace_back(row.columnInteger(0), row.columnText(1));
  });
  if (failure.isOk() && unreadable) {
    failure = Status::failure("the library holds a chapter text in a form this program cannot read");
  }
  return failure;
}

Status BookLibrary::books(std::vector<LibraryBook>& books) {
  MutexLock lock(mutex_);
  writeWaiting();
  return readBooks(books);
}

Status BookLibrary::readBooks(std::vector<LibraryBook>& books) {
  books.clear();
  return statements_->allBooks.forEachRow([&books](const SqliteStatement& row) {
    LibraryBook book;
    book.id = row.columnInteger(0);
    readBook(row, book);
    book.sourceUrl = row.columnText(10);
    books.push_back(std::move(book));
  });
}

Status BookLibrary::chapters(std::int64_t bookId, std::vector<LibraryChapter>& chapters) {
  MutexLock lock(mutex_);
  writeWaiting();
  chapters.clear();
  return statements_->bookChapters.bind(1, bookId).forEachRow(
      [&chapters](const SqliteStatement& row) { chapters.push_back(readChapter(row)); });
}

Status BookLibrary::tallies(std::vector<BookTally>& tallies) {
  MutexLock lock(mutex_);
  tallies.clear();
  // One read transaction, so that counts and failed chapters agree while a download writes.
  (void)commitBatch();  // a batch not kept leaves its records to their owners
  if (Status begun = database_.execute("BEGIN"); !begun.isOk()) return begun;
  std::vector<LibraryBook> all;
  Status failure = readBooks(all);
  std::map<std::int64_t, BookTally> byId;
  for (LibraryBook& book : all) {
    const std::int64_t id = book.id;
    byId[id].book = std::move(book);
  }
  if (failure.isOk()) {
    failure = statements_->tallies.forEachRow([&byId](const SqliteStatement& row) {
      auto found = byId.find(row.columnInteger(0));
      if (found == byId.end()) return;
      found->second.written = static_cast<std::size_t>(row.columnInteger(1));
      found->second.failed = static_cast<std::size_t>(row.columnInteger(2));
      found->second.total = static_cast<std::size_t>(row.columnInteger(3));
    });
  }
  if (failure.isOk()) {
    failure = statements_->failedChapters.forEachRow([&byId](const SqliteStatement& row) {
      auto found = byId.find(row.columnInteger(12));
      if (found != byId.end()) found->second.failedChapters.push_back(readChapter(row));
    });
  }
  (void)database_.execute("COMMIT");
  for (auto& [id, tally] : byId) tallies.push_back(std::move(tally));
  return failure;
}

Status BookLibrary::saveCatalogue(const std::vector<CatalogueRecord>& rows) {
  MutexLock lock(mutex_);
  return inTransaction([&]() REQUIRES(mutex_) {
    if (Status cleared = database_.execute("DELETE FROM catalogue_rows"); !cleared.isOk()) return cleared;
    const std::int64_t time = now();
    std::int64_t position = 0;
    for (const CatalogueRecord& row : rows) {
      statements_->saveRow.bind(1, ++position)
          .bind(2, row.url)
          .bind(3, row.title)
          .bind(4, row.author)
          .bind(5, row.intro)
          .bind(6, row.category)
          .bind(7, time);
      if (Status saved = statements_->saveRow.run(); !saved.isOk()) return saved;
    }
    return Status::ok();
  });
}

Status BookLibrary::loadCatalogue(std::vector<CatalogueRecord>& rows) {
  MutexLock lock(mutex_);
  writeWaiting();
  rows.clear();
  return statements_->loadRows.forEachRow([&rows](const SqliteStatement& row) {
    rows.push_back({row.columnText(0), row.columnText(1), row.columnText(2), row.columnText(3), row.columnText(4)});
  });
}

}  // namespace nc
