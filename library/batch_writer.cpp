/*
 * Gathers chapter records, merged-file sizes and chapter renames into one open SQLite transaction
 * on the library's connection. recordChapter only queues a record in waiting_. writeWaiting turns
 * the queue into statements, and a commit, a rename or a read of the library runs it first.
 * beginBatch opens the transaction and starts the committer thread once; that thread commits a
 * batch once it is kBatchAge old, and endOfRecord commits one that is full. A failure that ends
 * the transaction moves every written and waiting record into lost_, from which takeLost hands a
 * book's records to its owner.
 */
#include "library/batch_writer.h"

#include <optional>
#include <string_view>
#include <utility>

#include "library/library_rows.h"

namespace nc {
namespace {

// Records a try of a chapter: a failed try keeps the title (and whether the page held text) an
// earlier one gave, and only a written chapter has a file of its own. Returns the chapter's id.
constexpr std::string_view kRecordChapterSql =
    "UPDATE chapters SET state = ?3, title = CASE WHEN ?3 = {failed} THEN title ELSE ?4 END, "
    "file_name = COALESCE(?5, file_name), without_text = CASE WHEN ?3 = {failed} THEN without_text ELSE ?6 END, "
    "bytes = CASE WHEN ?3 = {written} THEN ?7 ELSE bytes END, "
    "checksum = CASE WHEN ?3 = {written} THEN ?8 ELSE checksum END, "
    "last_failure = ?9, tries = tries + 1, fetched_at = ?10, "
    "file_modified = CASE WHEN ?3 = {written} THEN ?11 ELSE file_modified END "
    "WHERE book_id = ?1 AND position = ?2 RETURNING id";

// "library: cannot keep the record of chapter 3: database or disk is full".
std::string lossReason(std::int64_t position, const std::string& failure) {
  // A reason that already starts with the prefix loses it, so the prefix appears once; one without
  // it, such as "disk I/O error", is kept whole.
  static constexpr std::string_view kPrefix = "library: ";
  const std::string_view why = std::string_view(failure).starts_with(kPrefix)
                                   ? std::string_view(failure).substr(kPrefix.size())
                                   : std::string_view(failure);
  // Position 0 is the merged file's record, which recordMergedFile puts into inBatch_; every other
  // position names a chapter.
  const std::string what = position == 0 ? "the merged file" : "chapter " + std::to_string(position);
  return std::string(kPrefix) + "cannot keep the record of " + what + ": " + std::string(why);
}

}  // namespace

BatchWriter::BatchWriter(SqliteDatabase& database) : database_(database), clock_(&systemClock()) {}

// Sets closing_, wakes the committer and commits under the lock, but joins only after the lock is
// released: commitOldBatches needs the mutex to see closing_ and return, so joining while holding
// it would never end.
BatchWriter::~BatchWriter() {
  {
    MutexLock lock(mutex_);
    closing_ = true;
    batchChanged_.notifyAll();
    (void)commit();
  }
  if (committer_.joinable()) committer_.join();
}

Status BatchWriter::prepare() {
  const std::pair<SqliteStatement*, std::string> queries[] = {
      {&recordChapter_, withChapterStates(kRecordChapterSql)},
      {&recordText_, "INSERT OR REPLACE INTO chapter_texts(chapter_id, format, text) VALUES(?1, ?2, ?3)"},
      {&renameChapter_, "UPDATE chapters SET file_name = ?3 WHERE book_id = ?1 AND position = ?2"},
      {&recordMerged_, "UPDATE books SET merged_bytes = ?2, merged_checksum = ?3 WHERE id = ?1"},
  };
  for (const auto& [statement, sql] : queries) {
    if (Status prepared = database_.prepare(sql, *statement); !prepared.isOk()) return prepared;
  }
  return Status::ok();
}

void BatchWriter::setClock(Clock& clock) {
  clock_ = &clock;
  batchChanged_.notifyAll();  // a committer asleep on the old clock looks again
}

// Holds the mutex except while waiting. Each wake starts the loop again, so an early one (a new
// batch, a new clock, a commit made by a caller) only recomputes the deadline: a batch begun at 0
// ms and woken at 40 ms waits again until 100 ms.
void BatchWriter::commitOldBatches() {
  MutexLock lock(mutex_);
  while (!closing_) {
    if (!batchOpen_) {
      batchChanged_.wait(mutex_);
      continue;
    }
    const Clock::TimePoint due = batchStarted_ + kBatchAge;
    if (clock_->now() >= due) {
      (void)commit();  // a batch not kept leaves its records to their owners (takeLost)
    } else {
      clock_->waitUntil(batchChanged_, mutex_, due);
    }
  }
}

// The record is queued and its text counted before it moves, so endOfRecord's byte limit sees it.
// The result is ok once the batch is open, even when the commit endOfRecord makes loses records.
Status BatchWriter::recordChapter(std::int64_t bookId, ChapterRecord record) {
  if (Status begun = beginBatch(); !begun.isOk()) return begun;
  waitingTextBytes_ += record.text.size();
  waiting_.emplace_back(bookId, std::move(record));
  return endOfRecord(Status::ok());
}

// Written at once rather than queued. A failed write may end the whole batch when SQLite rolled it
// back, and it also makes endOfRecord commit whatever is still open.
Status BatchWriter::recordMergedFile(std::int64_t bookId, std::int64_t bytes, std::uint32_t checksum) {
  if (Status begun = beginBatch(); !begun.isOk()) return begun;
  Status recorded = recordMerged_.bind(1, bookId).bind(2, bytes).bind(3, static_cast<std::int64_t>(checksum)).run();
  if (recorded.isOk()) {
    inBatch_.emplace_back(bookId, 0);
  } else {
    loseBatchIfRolledBack(recorded);
  }
  return endOfRecord(std::move(recorded));
}

Status BatchWriter::renameChapterFile(std::int64_t bookId, std::int64_t position, const std::string& fileName) {
  if (Status begun = beginBatch(); !begun.isOk()) return begun;
  // A waiting record of the chapter names its file too, and must not come after this.
  writeWaiting();
  Status renamed = renameChapter_.bind(1, bookId).bind(2, position).bind(3, fileName).run();
  if (!renamed.isOk()) loseBatchIfRolledBack(renamed);
  // Committed at once: the caller moves the file only after the library says so.
  if (Status committed = commit(); renamed.isOk()) renamed = committed;
  return renamed;
}

// An open batch is joined. BEGIN IMMEDIATE takes SQLite's write lock at the start. The committer
// thread starts with the first batch and serves every later one; the notification wakes it from
// its wait for a batch.
Status BatchWriter::beginBatch() {
  if (batchOpen_) return Status::ok();
  if (Status begun = database_.execute("BEGIN IMMEDIATE"); !begun.isOk()) return begun;
  batchOpen_ = true;
  batchStarted_ = clock_->now();
  batchRecords_ = 0;
  if (!committer_.joinable()) committer_ = std::thread([this] { commitOldBatches(); });
  batchChanged_.notifyAll();
  return Status::ok();
}

Status BatchWriter::endOfRecord(Status recorded) {
  // The count grows only for accepted records. The 128th record makes it 128, which is not below
  // kBatchRecords, so it commits; a failed record commits at once. The record's own status is
  // returned either way.
  if (recorded.isOk() && ++batchRecords_ < kBatchRecords && waitingTextBytes_ < kBatchTextBytes) return recorded;
  (void)commit();  // what it cannot keep goes to the records' owners
  return recorded;
}

Status BatchWriter::writeRecord(std::int64_t bookId, const ChapterRecord& record) {
  SqliteStatement& statement = recordChapter_;
  statement.bind(1, bookId).bind(2, record.position).bind(3, static_cast<std::int64_t>(record.state));
  statement.bind(4, record.title);
  // An empty name binds NULL, so COALESCE keeps the file name already stored.
  if (record.fileName.empty()) {
    statement.bindNull(5);
  } else {
    statement.bind(5, record.fileName);
  }
  statement.bind(6, static_cast<std::int64_t>(record.withoutText ? 1 : 0))
      .bind(7, record.bytes)
      .bind(8, static_cast<std::int64_t>(record.checksum))
      .bind(9, record.failure)
      .bind(10, recordTime())
      .bind(11, record.fileModified);
  // Stays empty when no chapter has that book and position: nothing is updated, no text is
  // written, and the write still counts as ok.
  std::optional<std::int64_t> chapterId;
  Status recorded =
      statement.forEachRow([&chapterId](const SqliteStatement& row) { chapterId = row.columnInteger(0); });
  // A failed try keeps the text an earlier one fetched.
  if (recorded.isOk() && chapterId && record.state != ChapterState::failed) {
    recorded = recordText_.bind(1, *chapterId).bind(2, kPlainTextFormat).bindBlob(3, record.text).run();
  }
  return recorded;
}

void BatchWriter::writeWaiting() {
  // Moved out first, so that a rollback inside the loop, which makes loseBatch report waiting_,
  // does not report these records twice; clear() makes the moved-from vector surely empty.
  const std::vector<std::pair<std::int64_t, ChapterRecord>> records = std::move(waiting_);
  waiting_.clear();
  waitingTextBytes_ = 0;
  std::string rollback;  // why SQLite rolled the batch back, once it has
  for (const auto& [bookId, record] : records) {
    // Once a failure has rolled the batch back, each remaining record is lost with that failure's
    // reason. A failure that leaves the transaction open loses only its own record, and the loop
    // goes on.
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

// Some SQLite errors roll the transaction back on their own; the connection then reports none open
// while batchOpen_ is still true.
void BatchWriter::loseBatchIfRolledBack(const Status& failure) {
  if (batchOpen_ && !database_.inTransaction()) loseBatch(failure.reason());
}

void BatchWriter::loseBatch(const std::string& reason) {
  for (const auto& [bookId, position] : inBatch_) lost_.push_back({bookId, position, lossReason(position, reason)});
  for (const auto& [bookId, record] : waiting_) {
    lost_.push_back({bookId, record.position, lossReason(record.position, reason)});
  }
  inBatch_.clear();
  waiting_.clear();
  waitingTextBytes_ = 0;
  batchOpen_ = false;
}

Status BatchWriter::commit() {
  if (!batchOpen_) return Status::ok();
  // The returned status covers only this commit: with 3 records lost before and one more lost now,
  // it fails with the newest one's reason.
  const std::size_t lostBefore = lost_.size();
  writeWaiting();
  if (batchOpen_) {
    // Cleared before COMMIT, so either outcome ends the batch; a failed COMMIT is rolled back and
    // all its records lost. When writeWaiting already ended the batch, no COMMIT runs.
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

std::vector<LostRecord> BatchWriter::takeLost(std::int64_t bookId) {
  // Moves out only this book's records, in the order they were lost; other books' records stay for
  // their owners.
  std::vector<LostRecord> taken;
  std::erase_if(lost_, [&](LostRecord& record) {
    if (record.bookId != bookId) return false;
    taken.push_back(std::move(record));
    return true;
  });
  return taken;
}

}  // namespace nc
