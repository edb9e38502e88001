/*
 * Keeps books, chapters, chapter texts, covers and the crawled catalogue in one SQLite database in
 * the download directory. open, openForReading and openInMemory each get a connection, migrate its
 * schema or check its version, and hand it to prepareOpened, which prepares every statement and
 * the batch writer under the writer's mutex. The entry points for callers take that mutex, and
 * helpers such as findOrAddBook run with it held. Writes outside the batch go through
 * inTransaction, which commits the open batch first; reads of chapters, books and the catalogue
 * call writeWaiting instead, so that queued chapter records reach the connection inside the open
 * batch before the query runs.
 */
#include "library/book_library.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "library/library_rows.h"
#include "library/library_schema.h"
#include "library/search_words.h"

namespace nc {
namespace {

// The columns of the statements `tallies` and `chapterTexts`, in their order.
enum TallyColumn : int { kTallyBookId, kTallyWithText, kTallyFailed, kTallyTotal };
// kTextBytes is the text column, read with columnText into the pair's string.
enum TextColumn : int { kTextPosition, kTextBytes, kTextFormat };

// A row of url, title, author, intro, category.
CatalogueRecord catalogueRecordOf(const SqliteStatement& row) {
  // The column order matches the SELECTs of loadRows and searchCrawled.
  return {row.columnText(0), row.columnText(1), row.columnText(2), row.columnText(3), row.columnText(4)};
}

// numbered("Tales", 2) gives "Tales (2)".
std::string numbered(const std::string& name, int copy) {
  return name + " (" + std::to_string(copy) + ")";
}

}  // namespace

// zlib's crc32 takes its length as uInt, so the bytes go in chunks of at most 1 GiB, each
// continuing the previous value: a 3 GiB view takes three calls and gives the same checksum as one
// call over all of it. An empty view returns the starting value, 0.
std::uint32_t libraryChecksum(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!bytes.empty()) {
    const auto chunk = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1U << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), chunk);
    bytes.remove_prefix(chunk);
  }
  return static_cast<std::uint32_t>(crc);
}

// Created by prepareStatements once the connection is in place; used only under the mutex.
struct BookLibrary::Statements {
  SqliteStatement findBook, nameTaken, insertBook, updateBook;
  SqliteStatement bookChapters, insertChapter, chapterTexts;
  SqliteStatement allBooks, tallies, failedChapters, saveRow, loadRows, recordCrawled, searchCrawled;
  SqliteStatement setCover, cover, setDirectory;
};

BookLibrary::BookLibrary() = default;

// The batch writer, the last member, commits what waits and stops its thread first.
BookLibrary::~BookLibrary() = default;

// The database file and the side files SQLite may create beside it; insertBook never gives a
// book's directory one of these names.
bool BookLibrary::isLibraryFileName(const std::string& name) {
  const std::string file = kFileName;
  return name == file || name == file + "-wal" || name == file + "-shm" || name == file + "-journal";
}

// The error_code overload makes an unreadable path report false instead of throwing.
bool BookLibrary::existsIn(const std::filesystem::path& downloadDirectory) {
  std::error_code error;
  return std::filesystem::exists(downloadDirectory / kFileName, error);
}

Result<std::unique_ptr<BookLibrary>> BookLibrary::open(const std::filesystem::path& downloadDirectory) {
  SqliteDatabase database;
  if (Status opened = database.open(downloadDirectory / kFileName); !opened.isOk()) return opened;
  // The write-ahead log lets a reader (the status of another process) look while a download
  // writes; NORMAL syncs at checkpoints, which survives a killed process.
  if (Status set =
          database.executeWhenFree("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
      !set.isOk()) {
    return Status::failure("cannot use " + (downloadDirectory / kFileName).string() + ": " + set.reason());
  }
  // The schema is brought up to date before prepareOpened, whose statements name the current
  // tables and columns.
  if (Status migrated = migrateLibrary(database); !migrated.isOk()) return migrated;
  return prepareOpened(std::move(database));
}

Result<std::unique_ptr<BookLibrary>> BookLibrary::openForReading(const std::filesystem::path& downloadDirectory) {
  SqliteDatabase database;
  Status opened = database.openForReading(downloadDirectory / kFileName);
  // No migration here: the version must already match, or the library is refused before any
  // statement is prepared.
  if (opened.isOk()) opened = checkLibraryVersion(database);
  if (!opened.isOk()) return opened;
  return prepareOpened(std::move(database));
}

Result<std::unique_ptr<BookLibrary>> BookLibrary::openInMemory() {
  SqliteDatabase database;
  Status opened = database.openInMemory();
  // A fresh in-memory database starts empty, so it is always migrated; nothing in it outlives the
  // library.
  if (opened.isOk()) opened = migrateLibrary(database);
  if (!opened.isOk()) return opened;
  return prepareOpened(std::move(database));
}

Result<std::unique_ptr<BookLibrary>> BookLibrary::prepareOpened(SqliteDatabase database) {
  std::unique_ptr<BookLibrary> library(new BookLibrary());
  // prepareStatements and the writer's prepare both expect the mutex held.
  MutexLock lock(library->mutex());
  library->database_ = std::move(database);
  Status prepared = library->prepareStatements();
  if (prepared.isOk()) prepared = library->batch_.prepare();
  if (!prepared.isOk()) return prepared;
  return library;
}

Status BookLibrary::prepareStatements() {
  statements_ = std::make_unique<Statements>();
  Statements& s = *statements_;
  // insertBook uses ?7 for both added_at and updated_at and takes its category from the catalogue
  // row with the same URL, or '' without one. updateBook keeps the stored chapter_total when ?5 is
  // empty and the stored category when the catalogue has no row for the URL. tallies sums booleans
  // to count written-or-fetched and failed chapters. failedChapters and allBooks append one column
  // after the usual ones. recordCrawled starts at ?2, so saveRow's bindings fit it, and it keeps
  // the old category when the new one is empty.
  const std::pair<SqliteStatement*, std::string> queries[] = {
      {&s.findBook, "SELECT " + kBookColumns + " FROM books WHERE source_url = ?1"},
      {&s.nameTaken, "SELECT 1 FROM books WHERE directory_name = ?1"},
      {&s.insertBook,
       "INSERT INTO books(source_url, title, author, intro, category, directory_name, chapter_total, added_at, "
       "updated_at, last_failure, site_profile) VALUES(?1, ?2, ?3, ?4, COALESCE((SELECT category FROM "
       "catalogue_rows WHERE url = ?1 LIMIT 1), ''), ?5, ?6, ?7, ?7, ?8, ?9)"},
      {&s.updateBook,
       "UPDATE books SET title = ?2, author = ?3, intro = ?4, "
       "chapter_total = CASE WHEN ?5 = '' THEN chapter_total ELSE ?5 END, updated_at = ?6, last_failure = ?7, "
       "site_profile = ?8, category = COALESCE((SELECT category FROM catalogue_rows WHERE url = books.source_url LIMIT "
       "1), "
       "category) WHERE id = ?1"},
      {&s.bookChapters, "SELECT " + kChapterColumns + " FROM chapters WHERE book_id = ?1 ORDER BY position"},
      {&s.insertChapter, "INSERT INTO chapters(book_id, position, url) VALUES(?1, ?2, ?3)"},
      {&s.chapterTexts, withChapterStates("SELECT c.position, t.text, t.format FROM chapters c JOIN chapter_texts t "
                                          "ON t.chapter_id = c.id WHERE c.book_id = ?1 AND c.state IN ({written}, "
                                          "{fetched}) ORDER BY c.position")},
      {&s.allBooks, "SELECT " + kBookColumns + ", source_url FROM books ORDER BY id"},
      {&s.tallies, withChapterStates("SELECT book_id, SUM(state IN ({written}, {fetched})), SUM(state = {failed}), "
                                     "COUNT(*) FROM chapters GROUP BY book_id")},
      {&s.failedChapters, withChapterStates("SELECT " + kChapterColumns +
                                            ", book_id FROM chapters WHERE state = {failed} ORDER BY book_id, "
                                            "position")},
      {&s.saveRow,
       "INSERT INTO catalogue_rows(position, url, title, author, intro, category, crawled_at) "
       "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"},
      {&s.loadRows, "SELECT url, title, author, intro, category FROM catalogue_rows ORDER BY position"},
      {&s.recordCrawled,
       "INSERT INTO crawled_books(url, title, author, intro, category, crawled_at) VALUES(?2, ?3, ?4, ?5, ?6, ?7) "
       "ON CONFLICT(url) DO UPDATE SET title = excluded.title, author = excluded.author, intro = excluded.intro, "
       "category = CASE WHEN excluded.category = '' THEN category ELSE excluded.category END, "
       "crawled_at = excluded.crawled_at"},
      {&s.searchCrawled,
       "SELECT b.url, b.title, b.author, b.intro, b.category FROM crawled_book_words w JOIN crawled_books b ON b.id = "
       "w.rowid WHERE crawled_book_words MATCH ?1 ORDER BY b.id"},
      {&s.setCover, "UPDATE books SET cover = ?2, cover_type = ?3 WHERE id = ?1"},
      {&s.cover, "SELECT cover, cover_type FROM books WHERE id = ?1 AND cover IS NOT NULL"},
      {&s.setDirectory, "UPDATE books SET directory_name = ?2 WHERE id = ?1"},
  };
  for (const auto& [statement, sql] : queries) {
    if (Status prepared = database_.prepare(sql, *statement); !prepared.isOk()) return prepared;
  }
  return Status::ok();
}

// The connection holds one transaction at a time, so the open batch is committed before BEGIN; its
// losses go to the writer's lost records, not to this result. A failing body or COMMIT rolls
// everything back, and the first failure is returned.
template <typename Body>
Status BookLibrary::inTransaction(Body body) {
  (void)batch_.commit();  // a batch not kept leaves its records to their owners
  if (Status begun = database_.execute("BEGIN IMMEDIATE"); !begun.isOk()) return begun;
  Status result = body();
  if (result.isOk()) result = database_.execute("COMMIT");
  if (!result.isOk()) (void)database_.execute("ROLLBACK");
  return result;
}

Status BookLibrary::mergeBook(const BookSource& source, MergedBook& merged) {
  MutexLock lock(mutex());
  // Reset first, so nothing from an earlier call stays. The book and its chapter list then change
  // in one transaction: a failure anywhere rolls both back.
  merged = MergedBook();
  return inTransaction([&]() REQUIRES(mutex()) {
    if (Status found = findOrAddBook(source, merged.book); !found.isOk()) return found;
    return mergeChapters(source, merged);
  });
}

Status BookLibrary::recordCover(std::int64_t bookId, const CoverImage& cover) {
  MutexLock lock(mutex());
  return inTransaction([&]() REQUIRES(mutex()) {
    SqliteStatement& update = statements_->setCover;
    update.bind(1, bookId).bindBlob(2, cover.bytes).bind(3, cover.mediaType);
    return update.run();
  });
}

Status BookLibrary::renameBookDirectory(std::int64_t bookId, const std::string& directoryName) {
  MutexLock lock(mutex());
  return inTransaction([&]() REQUIRES(mutex()) {
    SqliteStatement& update = statements_->setDirectory;
    update.bind(1, bookId).bind(2, directoryName);
    return update.run();
  });
}

// The statement is reset before either return, so it can run again; columns are read only when a
// row came back, and a book without a cover gives no row and an empty result.
Result<std::optional<CoverImage>> BookLibrary::cover(std::int64_t bookId) {
  MutexLock lock(mutex());
  SqliteStatement& query = statements_->cover;
  const Result<bool> found = query.bind(1, bookId).step();
  std::optional<CoverImage> cover;
  if (found.isOk() && *found) cover = CoverImage{query.columnText(0), query.columnText(1)};
  query.reset();
  if (!found.isOk()) return found.status();
  return cover;
}

Result<std::optional<LibraryBook>> BookLibrary::findBook(const std::string& sourceUrl) {
  MutexLock lock(mutex());
  SqliteStatement& findBook = statements_->findBook;
  const Result<bool> found = findBook.bind(1, sourceUrl).step();
  std::optional<LibraryBook> book;
  if (found.isOk() && *found) {
    // The SELECT holds only the book columns, so the URL is filled from the argument.
    book = readBook(findBook);
    book->sourceUrl = sourceUrl;
  }
  findBook.reset();
  if (!found.isOk()) return found.status();
  return book;
}

// A known book is updated in place and keeps its id and directory; an unknown one is inserted with
// a fresh directory name. Either way its fields are then copied from the source, so book matches
// what was written.
Status BookLibrary::findOrAddBook(const BookSource& source, LibraryBook& book) {
  Statements& s = *statements_;
  const Result<bool> found = s.findBook.bind(1, source.sourceUrl).step();
  const bool known = found.isOk() && *found;
  if (known) book = readBook(s.findBook);
  s.findBook.reset();
  if (!found.isOk()) return found.status();
  if (!known) {
    if (Status inserted = insertBook(source, book); !inserted.isOk()) return inserted;
  } else {
    s.updateBook.bind(1, book.id)
        .bind(2, source.title)
        .bind(3, source.author)
        .bind(4, source.intro)
        .bind(5, source.chapterTotal)
        .bind(6, recordTime())
        .bind(7, source.indexFailure)
        .bind(8, source.siteProfile);
    if (Status updated = s.updateBook.run(); !updated.isOk()) return updated;
  }
  book.sourceUrl = source.sourceUrl;
  book.title = source.title;
  book.author = source.author;
  book.intro = source.intro;
  book.lastFailure = source.indexFailure;
  book.siteProfile = source.siteProfile;
  // An empty total leaves book.chapterTotal as it was, matching updateBook's CASE.
  if (!source.chapterTotal.empty()) book.chapterTotal = source.chapterTotal;
  return Status::ok();
}

// Tries the source's name, then "name (2)", "name (3)" and so on, skipping library file names
// without a query and names another book holds: with "Tales" and "Tales (2)" taken, the book gets
// "Tales (3)". lastInsertId then gives the new row's id.
Status BookLibrary::insertBook(const BookSource& source, LibraryBook& book) {
  Statements& s = *statements_;
  std::string name = source.directoryName;
  for (int copy = 2;; ++copy) {
    if (!isLibraryFileName(name)) {
      const Result<bool> taken = s.nameTaken.bind(1, name).step();
      s.nameTaken.reset();
      if (!taken.isOk()) return taken.status();
      if (!*taken) break;
    }
    name = numbered(source.directoryName, copy);
  }
  const std::int64_t time = recordTime();
  s.insertBook.bind(1, source.sourceUrl)
      .bind(2, source.title)
      .bind(3, source.author)
      .bind(4, source.intro)
      .bind(5, name)
      .bind(6, source.chapterTotal)
      .bind(7, time)
      .bind(8, source.indexFailure)
      .bind(9, source.siteProfile);
  if (Status inserted = s.insertBook.run(); !inserted.isOk()) return inserted;
  book.id = database_.lastInsertId();
  book.directoryName = name;
  return Status::ok();
}

// Reads the recorded chapters, noting their file names and the highest position, and indexes them
// by URL with views into recorded. Then walks the source's URLs in order: a recorded chapter moves
// into merged.chapters as it is, and a new URL gets the next position after the highest and a new
// row. merged.chapters thus follows the source's order, and recorded chapters the source no longer
// lists stay in the database but not in merged. With positions 1 to 5 recorded, two new URLs get 6
// and 7 wherever they are listed.
Status BookLibrary::mergeChapters(const BookSource& source, MergedBook& merged) {
  Statements& s = *statements_;
  const std::int64_t bookId = merged.book.id;
  std::vector<LibraryChapter> recorded;
  std::int64_t position = 0;  // the last one given
  Status failure = s.bookChapters.bind(1, bookId).forEachRow([&](const SqliteStatement& row) {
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
    s.insertChapter.bind(1, bookId).bind(2, chapter.position).bind(3, url);
    if (Status inserted = s.insertChapter.run(); !inserted.isOk()) return inserted;
    merged.chapters.push_back(std::move(chapter));
    ++merged.newChapters;
  }
  return Status::ok();
}

Status BookLibrary::recordChapter(std::int64_t bookId, ChapterRecord record) {
  MutexLock lock(mutex());
  return batch_.recordChapter(bookId, std::move(record));
}

Status BookLibrary::recordMergedFile(std::int64_t bookId, std::int64_t bytes, std::uint32_t checksum) {
  MutexLock lock(mutex());
  return batch_.recordMergedFile(bookId, bytes, checksum);
}

Status BookLibrary::renameChapterFile(std::int64_t bookId, std::int64_t position, const std::string& fileName) {
  MutexLock lock(mutex());
  return batch_.renameChapterFile(bookId, position, fileName);
}

// Commits the open batch now; not ok when some of its records were lost.
Status BookLibrary::flush() {
  MutexLock lock(mutex());
  return batch_.commit();
}

Status BookLibrary::checkpoint() {
  MutexLock lock(mutex());
  // PASSIVE copies what it can from the write-ahead log into the database without waiting for
  // readers or writers. The open batch is not committed first.
  return database_.execute("PRAGMA wal_checkpoint(PASSIVE)");
}

std::vector<LostRecord> BookLibrary::takeLost(std::int64_t bookId) {
  MutexLock lock(mutex());
  return batch_.takeLost(bookId);
}

void BookLibrary::setClock(Clock& clock) {
  MutexLock lock(mutex());
  batch_.setClock(clock);
}

Status BookLibrary::chapterTexts(std::int64_t bookId, std::vector<std::pair<std::int64_t, std::string>>& texts) {
  MutexLock lock(mutex());
  // Queued records of the open batch are written first, so this connection reads them before they
  // commit. Texts come in position order, for written or fetched chapters only; one text in
  // another format makes the call fail, though texts still holds every row read.
  batch_.writeWaiting();
  texts.clear();
  bool unreadable = false;
  Status failure = statements_->chapterTexts.bind(1, bookId).forEachRow([&](const SqliteStatement& row) {
    unreadable = unreadable || row.columnInteger(kTextFormat) != kPlainTextFormat;
    texts.emplace_back(row.columnInteger(kTextPosition), row.columnText(kTextBytes));
  });
  if (failure.isOk() && unreadable) {
    failure = Status::failure("the library holds a chapter text in a form this program cannot read");
  }
  return failure;
}

Status BookLibrary::books(std::vector<LibraryBook>& books) {
  MutexLock lock(mutex());
  batch_.writeWaiting();
  return readBooks(books);
}

Status BookLibrary::readBooks(std::vector<LibraryBook>& books) {
  books.clear();
  return statements_->allBooks.forEachRow([&books](const SqliteStatement& row) {
    LibraryBook book = readBook(row);
    // allBooks appends source_url after the book columns, so it sits at index kBookColumnCount.
    book.sourceUrl = row.columnText(kBookColumnCount);
    books.push_back(std::move(book));
  });
}

Status BookLibrary::chapters(std::int64_t bookId, std::vector<LibraryChapter>& chapters) {
  MutexLock lock(mutex());
  batch_.writeWaiting();
  chapters.clear();
  return statements_->bookChapters.bind(1, bookId).forEachRow(
      [&chapters](const SqliteStatement& row) { chapters.push_back(readChapter(row)); });
}

Status BookLibrary::tallies(std::vector<BookTally>& tallies) {
  MutexLock lock(mutex());
  tallies.clear();
  // One read transaction, so that counts and failed chapters agree while a download writes.
  (void)batch_.commit();  // a batch not kept leaves its records to their owners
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
      auto found = byId.find(row.columnInteger(kTallyBookId));
      if (found == byId.end()) return;
      found->second.written = static_cast<std::size_t>(row.columnInteger(kTallyWithText));
      found->second.failed = static_cast<std::size_t>(row.columnInteger(kTallyFailed));
      found->second.total = static_cast<std::size_t>(row.columnInteger(kTallyTotal));
    });
  }
  if (failure.isOk()) {
    failure = statements_->failedChapters.forEachRow([&byId](const SqliteStatement& row) {
      auto found = byId.find(row.columnInteger(kChapterColumnCount));  // book_id follows the chapter's columns
      if (found != byId.end()) found->second.failedChapters.push_back(readChapter(row));
    });
  }
  (void)database_.execute("COMMIT");
  for (auto& [id, tally] : byId) tallies.push_back(std::move(tally));
  return failure;
}

Status BookLibrary::saveCatalogue(const std::vector<CatalogueRecord>& rows) {
  MutexLock lock(mutex());
  // Replaces the whole catalogue, with positions 1 to n in the given order, and upserts each row
  // into crawled_books, all in one transaction, so a failure keeps the previous catalogue. Every
  // row shares one crawl time.
  return inTransaction([&]() REQUIRES(mutex()) {
    if (Status cleared = database_.execute("DELETE FROM catalogue_rows"); !cleared.isOk()) return cleared;
    const std::int64_t time = recordTime();
    std::int64_t position = 0;
    for (const CatalogueRecord& row : rows) {
      ++position;
      // The last listing's row, and the book among every one crawled (the same parameters).
      for (SqliteStatement* statement : {&statements_->saveRow, &statements_->recordCrawled}) {
        statement->bind(1, position)
            .bind(2, row.url)
            .bind(3, row.title)
            .bind(4, row.author)
            .bind(5, row.intro)
            .bind(6, row.category)
            .bind(7, time);
        if (Status saved = statement->run(); !saved.isOk()) return saved;
      }
    }
    return Status::ok();
  });
}

Status BookLibrary::loadCatalogue(std::vector<CatalogueRecord>& rows) {
  MutexLock lock(mutex());
  batch_.writeWaiting();
  rows.clear();
  // Rows come back in the positions saveCatalogue gave them.
  return statements_->loadRows.forEachRow(
      [&rows](const SqliteStatement& row) { rows.push_back(catalogueRecordOf(row)); });
}

Status BookLibrary::searchCrawled(const std::vector<std::string>& words, std::vector<CatalogueRecord>& found) {
  MutexLock lock(mutex());
  batch_.writeWaiting();
  found.clear();
  // searchQuery turns the words into the full-text MATCH expression; matches come in crawled_books
  // id order.
  statements_->searchCrawled.bind(1, searchQuery(words));
  return statements_->searchCrawled.forEachRow(
      [&found](const SqliteStatement& row) { found.push_back(catalogueRecordOf(row)); });
}

}  // namespace nc
