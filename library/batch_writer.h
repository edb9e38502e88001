// The library's write batches: chapter and merged-file records go into one open transaction on
// the library's connection and are committed together, when the batch is full (in records or in
// waiting text), when it is old enough, or when asked. A committer thread, started with the first
// batch, watches the open batch's age on a Clock. A record accepted into a batch that then cannot
// be kept becomes a LostRecord, held until its owner takes it.
//
// Thread rules: the writer owns the library's one lock, mutex(). The library takes it for every
// call, and every member function but the constructor and destructor expects it held; the
// committer thread takes it itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/status.h"
#include "library/library_records.h"
#include "library/sqlite_database.h"

namespace nc {

class BatchWriter {
 public:
  // A batch is committed once it holds this many records or is this old: a commit per chapter
  // would write the same pages over and over, and a batch never keeps the library's write lock
  // from another writer for long. A killed process loses at most the records of one batch: those
  // chapters are fetched again.
  static constexpr int kBatchRecords = 128;
  static constexpr std::chrono::milliseconds kBatchAge{100};
  // The chapter texts waiting in memory for their batch are written once they hold this much, so
  // that a site sending very large pages cannot make the wait hold hundreds of megabytes.
  static constexpr std::size_t kBatchTextBytes = 8u * 1024u * 1024u;

  // Writes through `database`, which must outlive the writer, timing batches on systemClock().
  explicit BatchWriter(SqliteDatabase& database);
  // Commits the open batch (what cannot be kept is lost) and stops the committer thread.
  ~BatchWriter();
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // The library's lock: it guards the connection, the batch and the lost records.
  Mutex& mutex() RETURN_CAPABILITY(mutex_) { return mutex_; }

  // Prepares the writer's statements, once the connection is open and its schema current.
  Status prepare() REQUIRES(mutex_);
  // Times batches on `clock` (which must outlive the writer) from now on; for tests, before the
  // first record.
  void setClock(Clock& clock) REQUIRES(mutex_);

  // Each of these opens a batch when none is open. A failure returned means the record was not
  // accepted; an accepted record that cannot be kept later becomes a LostRecord.
  // The chapter record waits in memory until the batch is written (see writeWaiting()).
  Status recordChapter(std::int64_t bookId, ChapterRecord record) REQUIRES(mutex_);
  Status recordMergedFile(std::int64_t bookId, std::int64_t bytes, std::uint32_t checksum) REQUIRES(mutex_);
  // Renames the chapter's file after the waiting records, and commits the batch before it returns.
  Status renameChapterFile(std::int64_t bookId, std::int64_t position, const std::string& fileName) REQUIRES(mutex_);

  // Writes the waiting chapter records into the open batch, so that the connection reads them;
  // one that fails is lost.
  void writeWaiting() REQUIRES(mutex_);
  // Commits the open batch, if any. Not ok when it could not be kept; its records are then lost.
  Status commit() REQUIRES(mutex_);
  // Takes the book's lost records out of the writer's list of them, oldest first.
  std::vector<LostRecord> takeLost(std::int64_t bookId) REQUIRES(mutex_);

 private:
  Status beginBatch() REQUIRES(mutex_);
  // Counts a record into the batch and commits the batch when it is full (in records or in
  // waiting text).
  Status endOfRecord(Status recorded) REQUIRES(mutex_);
  Status writeRecord(std::int64_t bookId, const ChapterRecord& record) REQUIRES(mutex_);
  // After a failed write: when SQLite has rolled the batch back by itself, every record of it
  // (written and waiting) is lost with `failure`'s reason and the batch is over.
  void loseBatchIfRolledBack(const Status& failure) REQUIRES(mutex_);
  // Moves every record of the batch, written and waiting, to the lost ones.
  void loseBatch(const std::string& reason) REQUIRES(mutex_);
  // The committer thread: commits each batch once it is old enough, until closing.
  void commitOldBatches();

  Mutex mutex_;
  SqliteDatabase& database_ GUARDED_BY(mutex_);
  Clock* clock_ GUARDED_BY(mutex_);
  SqliteStatement recordChapter_ GUARDED_BY(mutex_);
  SqliteStatement recordText_ GUARDED_BY(mutex_);
  SqliteStatement renameChapter_ GUARDED_BY(mutex_);
  SqliteStatement recordMerged_ GUARDED_BY(mutex_);

  bool batchOpen_ GUARDED_BY(mutex_) = false;
  Clock::TimePoint batchStarted_ GUARDED_BY(mutex_);
  int batchRecords_ GUARDED_BY(mutex_) = 0;
  // Chapter records of the open batch, written all at once just before it commits (or before a
  // read): one burst of library work instead of one per chapter between two downloads.
  std::vector<std::pair<std::int64_t, ChapterRecord>> waiting_ GUARDED_BY(mutex_);
  std::size_t waitingTextBytes_ GUARDED_BY(mutex_) = 0;
  // Book id and position of every record written into the open batch, so far uncommitted.
  std::vector<std::pair<std::int64_t, std::int64_t>> inBatch_ GUARDED_BY(mutex_);
  std::vector<LostRecord> lost_ GUARDED_BY(mutex_);
  bool closing_ GUARDED_BY(mutex_) = false;
  CondVar batchChanged_;
  std::thread committer_ GUARDED_BY(mutex_);  // started with the first batch
};

}  // namespace nc
