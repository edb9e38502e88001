// The library of a download directory: every book downloaded there and every chapter of it,
// kept in ".novel-library.sqlite" at the directory's root.
//
// It is the download's memory between runs: which chapters are written (under which file name,
// with which size and checksum), which failed and why, and each chapter's text as fetched, in
// UTF-8 (the chapter files are code page 936 and lose what it cannot hold; the library keeps
// it). A download merges a book's index into it and fetches only what is not written yet, so a
// rerun resumes, updates and retries. Names are given once: a book's directory name and a
// chapter's file name, once recorded, never change and are never given to another.
//
// All text is UTF-8. Every function is safe from any thread (one connection, behind a mutex);
// several processes may open one library (SQLite's write-ahead log), while one download writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/result.h"
#include "base/status.h"
#include "library/batch_writer.h"
#include "library/cover_image.h"
#include "library/library_records.h"
#include "library/sqlite_database.h"

namespace nc {

class BookLibrary {
 public:
  static constexpr const char* kFileName = ".novel-library.sqlite";

  // Opens the library of `downloadDirectory` (which must exist), creating it when missing and
  // upgrading one of an older version. Fails when it cannot be used (not a library, newer
  // version, no permission).
  static Result<std::unique_ptr<BookLibrary>> open(const std::filesystem::path& downloadDirectory);
  // Opens an existing library to read it only: no library is created, nothing is recorded.
  // Fails when there is none, or it has another schema version.
  static Result<std::unique_ptr<BookLibrary>> openForReading(const std::filesystem::path& downloadDirectory);
  // A library that lives in memory only (a download without a directory's memory).
  static Result<std::unique_ptr<BookLibrary>> openInMemory();

  // True when `name` is one of the library's own files in a download directory.
  static bool isLibraryFileName(const std::string& name);
  // True when `downloadDirectory` holds a library file (false when it cannot be told).
  static bool existsIn(const std::filesystem::path& downloadDirectory);

  // Adds the book (giving it a directory name no other book of the library has) or updates its
  // title, author, intro and chapter total (an empty total keeps the known one); appends the links it did not know,
  // after the known ones. Known chapters keep their position and file name.
  Status mergeBook(const BookSource& source, MergedBook& merged);

  // Chapter and merged-file records are committed in batches (see flush()); the connection
  // itself reads them at once. A failure returned here means the record was not accepted. An
  // accepted record that cannot be kept when its batch is written or committed (by whichever
  // call or thread does that) becomes a LostRecord, which takeLost() hands to its owner.
  Status recordChapter(std::int64_t bookId, ChapterRecord record);
  Status recordMergedFile(std::int64_t bookId, std::int64_t bytes, std::uint32_t checksum);
  // Gives a written chapter another file name, committed before it returns (its file is moved by
  // the caller, after this).
  Status renameChapterFile(std::int64_t bookId, std::int64_t position, const std::string& fileName);
  // Commits the records waiting in the current batch (also done on destruction). Not ok when
  // the batch could not be kept; its records are then lost (see takeLost()).
  Status flush();
  // Copies what the write-ahead log holds into the library file, without waiting for another
  // process's readers, so that closing the library has little left to copy and sync.
  Status checkpoint();
  // Takes the lost records of the book out of the library's list of them, oldest first.
  std::vector<LostRecord> takeLost(std::int64_t bookId);
  // Times the age of record batches on `clock` (which must outlive the library) instead of the
  // system's; for tests, before the first record.
  void setClock(Clock& clock);

  // The texts of a book's chapters that have one, by position.
  Status chapterTexts(std::int64_t bookId, std::vector<std::pair<std::int64_t, std::string>>& texts);

  Status books(std::vector<LibraryBook>& books);
  // Gives the book the directory name `directoryName`; committed before it returns. Fails when
  // another book of the library has that name.
  Status renameBookDirectory(std::int64_t bookId, const std::string& directoryName);
  // Keeps `cover` as the book's cover picture, in place of any before; committed before it returns.
  Status recordCover(std::int64_t bookId, const CoverImage& cover);
  // The book's cover picture; nothing when the library keeps none.
  Result<std::optional<CoverImage>> cover(std::int64_t bookId);

  // The book whose index is at `sourceUrl`; nothing when the library does not hold it.
  Result<std::optional<LibraryBook>> findBook(const std::string& sourceUrl);
  Status chapters(std::int64_t bookId, std::vector<LibraryChapter>& chapters);
  // Every book with its counts and failed chapters, read in one snapshot.
  Status tallies(std::vector<BookTally>& tallies);

  // Replaces the last crawled catalogue, or reads it back. Saving also records every row among
  // the crawled books (a book listed again takes the new listing's words; an empty category
  // keeps the one it had).
  Status saveCatalogue(const std::vector<CatalogueRecord>& rows);
  Status loadCatalogue(std::vector<CatalogueRecord>& rows);
  // The crawled books whose title, author or introduction hold every one of `words`
  // (search_words.h), in the order they were first crawled.
  Status searchCrawled(const std::vector<std::string>& words, std::vector<CatalogueRecord>& found);

  ~BookLibrary();

 private:
  struct Statements;
  BookLibrary();
  static Result<std::unique_ptr<BookLibrary>> prepareOpened(SqliteDatabase database);
  Status prepareStatements() REQUIRES(mutex());
  // Finds the book of `source` and updates it, or adds it; `book` is then as the library keeps it.
  Status findOrAddBook(const BookSource& source, LibraryBook& book) REQUIRES(mutex());
  Status insertBook(const BookSource& source, LibraryBook& book) REQUIRES(mutex());
  // Gives `merged` the chapters of `source`'s index, adding the links the library did not know.
  Status mergeChapters(const BookSource& source, MergedBook& merged) REQUIRES(mutex());
  Status readBooks(std::vector<LibraryBook>& books) REQUIRES(mutex());
  // Runs `body` in a write transaction: committed when it succeeds, rolled back otherwise.
  template <typename Body>
  Status inTransaction(Body body) REQUIRES(mutex());

  // The library's one lock, which every call takes: the batch writer's, as its committer thread
  // takes it too.
  Mutex& mutex() RETURN_CAPABILITY(batch_.mutex()) { return batch_.mutex(); }

  SqliteDatabase database_ GUARDED_BY(mutex());
  std::unique_ptr<Statements> statements_ GUARDED_BY(mutex());
  BatchWriter batch_{database_};  // last: it writes through database_ until it is gone
};

// The CRC-32 a library records for a file's bytes.
std::uint32_t libraryChecksum(std::string_view bytes);

}  // namespace nc
