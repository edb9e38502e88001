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

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/status.h"
#include "library/sqlite_database.h"

namespace nc {

enum class ChapterState : int {
  pending = 0,  // listed, never fetched
  written = 1,  // fetched, and its own chapter file is on disk
  fetched = 2,  // fetched and kept for the book's merged file; no file of its own
  failed = 3,   // the last try failed (see lastFailure); an earlier text may remain
};

struct LibraryChapter {
  std::int64_t position = 0;  // reading order in the book, from 1; never changes
  std::string url;            // as the index page links it
  std::string title;          // empty until fetched
  std::string fileName;       // the chapter file's name without ".txt"; empty until given
  ChapterState state = ChapterState::pending;
  bool withoutText = false;    // the page held no paragraph
  std::int64_t bytes = 0;      // size of the written chapter file
  std::uint32_t checksum = 0;  // CRC-32 of the written chapter file
  int tries = 0;
  std::string lastFailure;
  std::int64_t fetchedAt = 0;     // seconds since 1970 of the last try
  std::int64_t fileModified = 0;  // the written file's modification time (ns since 1970), as written
  bool hasText() const { return state == ChapterState::written || state == ChapterState::fetched; }
};

struct LibraryBook {
  std::int64_t id = 0;
  std::string sourceUrl;  // the chapter-index URL; the book's key
  std::string title;
  std::string author;
  std::string intro;
  std::string category;
  std::string directoryName;      // the book's directory below the download directory
  std::string chapterTotal;       // the latest chapter number the index named, as text
  std::int64_t mergedBytes = -1;  // size of the merged file when one was written, else -1
  std::uint32_t mergedChecksum = 0;
  std::string lastFailure;  // why the index page failed the last time; empty when it loaded
};

// A book as a download finds it: its row of the book list and what its index page says.
struct BookSource {
  std::string sourceUrl;
  std::string title;
  std::string author;
  std::string intro;
  std::string directoryName;  // the wanted directory name (a safe title); numbered if taken
  std::string chapterTotal;
  std::vector<std::string> chapterUrls;  // in index order
  std::string indexFailure;              // why the index page failed; empty when it loaded
};

// A book after its index was merged: its chapters of the index, in index order (a link listed
// twice counts once), each with what the library knows of it.
struct MergedBook {
  LibraryBook book;
  std::vector<LibraryChapter> chapters;
  std::size_t newChapters = 0;                    // links the library did not know before
  std::map<std::string, std::int64_t> fileNames;  // every file name the book's chapters hold -> position
};

// What one try of a chapter gave.
struct ChapterRecord {
  std::int64_t position = 0;
  ChapterState state = ChapterState::failed;  // written, fetched or failed
  std::string title;
  std::string fileName;  // written only
  bool withoutText = false;
  std::int64_t bytes = 0;
  std::uint32_t checksum = 0;
  std::string text;               // the chapter text (written and fetched)
  std::string failure;            // failed only
  std::int64_t fileModified = 0;  // written only: the file's modification time (ns since 1970)
};

// A record the library accepted and then could not keep: writing it failed, or the batch holding
// it was rolled back. The library knows its chapter (position 0: the book's merged file) as it
// did before the record; whoever made the record reports it failed, and the next run fetches it.
struct LostRecord {
  std::int64_t bookId = 0;
  std::int64_t position = 0;
  std::string reason;
};

// One row of a crawled catalogue.
struct CatalogueRecord {
  std::string url;
  std::string title;
  std::string author;
  std::string intro;
  std::string category;
};

// Counts of one book's chapters, as `status` shows them.
struct BookTally {
  LibraryBook book;
  std::size_t written = 0;  // with their text (own file, or kept for the merged file)
  std::size_t failed = 0;
  std::size_t total = 0;
  std::vector<LibraryChapter> failedChapters;  // by position
};

class BookLibrary {
 public:
  static constexpr const char* kFileName = ".novel-library.sqlite";

  // Opens the library of `downloadDirectory` (which must exist), creating it when missing and
  // upgrading one of an older version. Null with `failure` set when it cannot be used (not a
  // library, newer version, no permission).
  static std::unique_ptr<BookLibrary> open(const std::filesystem::path& downloadDirectory, Status& failure);
  // Opens an existing library to read it only: no library is created, nothing is recorded.
  // Null with `failure` set when there is none, or it has another schema version.
  static std::unique_ptr<BookLibrary> openForReading(const std::filesystem::path& downloadDirectory, Status& failure);
  // A library that lives in memory only (a download without a directory's memory).
  static std::unique_ptr<BookLibrary> openInMemory(Status& failure);

  // True when `name` is one of the library's own files in a download directory.
  static bool isLibraryFileName(const std::string& name);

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
  // Takes the lost records of the book out of the library's list of them, oldest first.
  std::vector<LostRecord> takeLost(std::int64_t bookId);

  // The texts of a book's chapters that have one, by position.
  Status chapterTexts(std::int64_t bookId, std::vector<std::pair<std::int64_t, std::string>>& texts);

  Status books(std::vector<LibraryBook>& books);
  Status chapters(std::int64_t bookId, std::vector<LibraryChapter>& chapters);
  // Every book with its counts and failed chapters, read in one snapshot.
  Status tallies(std::vector<BookTally>& tallies);

  // Replaces the last crawled catalogue, or reads it back.
  Status saveCatalogue(const std::vector<CatalogueRecord>& rows);
  Status loadCatalogue(std::vector<CatalogueRecord>& rows);

  ~BookLibrary();

 private:
  struct Statements;
  BookLibrary();
  static std::unique_ptr<BookLibrary> prepareOpened(SqliteDatabase database, Status& failure);
  Status readBooks(std::vector<LibraryBook>& books) REQUIRES(mutex_);
  Status insertBook(const BookSource& source, LibraryBook& book) REQUIRES(mutex_);
  // Runs `body` in a write transaction: committed when it succeeds, rolled back otherwise.
  template <typename Body>
  Status inTransaction(Body body) REQUIRES(mutex_);

  Status beginBatch() REQUIRES(mutex_);
  // Counts a record into the batch and commits the batch when it is full (in records or in
  // waiting text) or old enough.
  Status endOfRecord(Status recorded) REQUIRES(mutex_);
  // Commits the open batch; on failure its records are lost and the failure is returned.
  Status commitBatch() REQUIRES(mutex_);
  Status writeRecord(std::int64_t bookId, const ChapterRecord& record) REQUIRES(mutex_);
  // Writes the waiting chapter records into the open batch; one that fails is lost.
  void writeWaiting() REQUIRES(mutex_);
  // After a failed write: when SQLite has rolled the batch back by itself, every record of it
  // (written and waiting) is lost with `failure`'s reason and the batch is over.
  void loseBatchIfRolledBack(const Status& failure) REQUIRES(mutex_);
  // Moves every record of the batch, written and waiting, to the lost ones.
  void loseBatch(const std::string& reason) REQUIRES(mutex_);
  // The committer thread: commits each batch once it is old enough, until closing.
  void commitOldBatches();

  Mutex mutex_;
  SqliteDatabase database_ GUARDED_BY(mutex_);
  bool batchOpen_ GUARDED_BY(mutex_) = false;
  std::chrono::steady_clock::time_point batchStarted_ GUARDED_BY(mutex_);
  int batchRecords_ GUARDED_BY(mutex_) = 0;
  // Chapter records of the open batch, written all at once just before it commits (or before a
  // read): one burst of library work instead of one per chapter between two downloads.
  std::vector<std::pair<std::int64_t, ChapterRecord>> waiting_ GUARDED_BY(mutex_);
  // Book id and position of every record written into the open batch, so far uncommitted.
  std::vector<std::pair<std::int64_t, std::int64_t>> inBatch_ GUARDED_BY(mutex_);
  std::vector<LostRecord> lost_ GUARDED_BY(mutex_);
  std::size_t waitingTextBytes_ GUARDED_BY(mutex_) = 0;
  bool closing_ GUARDED_BY(mutex_) = false;
  CondVar batchChanged_;
  std::thread committer_ GUARDED_BY(mutex_);  // started with the first batch
  std::unique_ptr<Statements> statements_ GUARDED_BY(mutex_);
};

// The CRC-32 a library records for a file's bytes.
std::uint32_t libraryChecksum(std::string_view bytes);

}  // namespace nc
