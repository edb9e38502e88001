// Records the library accepted and could not keep reach their owner, whichever call or thread
// wrote their batch: one refused row, and whole batches on a full, read-only or failing disk.
#include <gtest/gtest.h>

#include "library/batch_writer.h"
#include "library/book_library.h"
#include "library/sqlite_database.h"
#include "tests/download/temp_dir.h"
#include "tests/library/faulty_vfs.h"
#include "tests/pool/eventually.h"
#include "tests/support/library_seed.h"
#include "tests/support/manual_clock.h"

namespace nc {
namespace {

constexpr const char* kRefuseChapter2 =
    "CREATE TRIGGER refuse_chapter_2 BEFORE UPDATE OF state ON chapters WHEN NEW.position = 2 AND NEW.state = 1 "
    "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;";

ChapterRecord written(std::int64_t position) {
  ChapterRecord record;
  record.position = position;
  record.state = ChapterState::written;
  record.title = record.fileName = std::to_string(position);
  record.text = "text " + std::to_string(position);
  record.bytes = static_cast<std::int64_t>(record.text.size());
  return record;
}

// The states of the book's chapters as another connection sees them (committed only).
std::vector<ChapterState> committedStates(const std::string& directory, std::int64_t bookId) {
  const Result<std::unique_ptr<BookLibrary>> reader = BookLibrary::openForReading(directory);
  std::vector<LibraryChapter> chapters;
  if (reader.isOk()) (void)(*reader)->chapters(bookId, chapters);
  std::vector<ChapterState> states;
  for (const LibraryChapter& chapter : chapters) states.push_back(chapter.state);
  return states;
}

std::vector<std::int64_t> positionsOf(const std::vector<LostRecord>& lost) {
  std::vector<std::int64_t> positions;
  for (const LostRecord& record : lost) positions.push_back(record.position);
  return positions;
}

class LostRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = testing::libraryOf(BookLibrary::open(dir_.path()));
    ASSERT_TRUE(library_);
    library_->setClock(clock_);
    BookSource source;
    source.sourceUrl = "https://site/book/1/";
    source.title = source.directoryName = "书";
    source.chapterUrls = {"/1", "/2", "/3"};
    MergedBook merged;
    ASSERT_TRUE(library_->mergeBook(source, merged).isOk());
    bookId_ = merged.book.id;
  }

  testing::FaultyVfs vfs_;  // first: every connection of the test goes through it
  testing::TempDir dir_;
  test::ManualClock clock_;  // outlives the library
  std::unique_ptr<BookLibrary> library_;
  std::int64_t bookId_ = 0;
};

// The committer thread writes the batch on its own; the row it cannot write was dropped with
// no word before. Now its owner gets it, once, with the reason; the rest of the batch is kept.
TEST_F(LostRecordsTest, ARowTheCommitterCannotWriteIsHandedToItsOwner) {
  {
    SqliteDatabase other;  // another connection changes the schema, as a tampering program would
    ASSERT_TRUE(other.open(dir_.path() + "/" + BookLibrary::kFileName).isOk());
    ASSERT_TRUE(other.execute(kRefuseChapter2).isOk());
  }
  for (std::int64_t position = 1; position <= 3; ++position) {
    ASSERT_TRUE(library_->recordChapter(bookId_, written(position)).isOk());
  }
  // Nothing but the committer writes the batch, and not before it is old enough: the committer
  // sleeps on the clock until the test moves it over the batch's age.
  ASSERT_TRUE(testing::eventually([&] { return clock_.sleepers() > 0; }));
  EXPECT_EQ(committedStates(dir_.path(), bookId_), std::vector<ChapterState>(3, ChapterState::pending));
  clock_.advance(BatchWriter::kBatchAge);
  const std::vector<ChapterState> expected{ChapterState::written, ChapterState::pending, ChapterState::written};
  ASSERT_TRUE(testing::eventually([&] { return committedStates(dir_.path(), bookId_) == expected; }));

  const std::vector<LostRecord> lost = library_->takeLost(bookId_);
  ASSERT_EQ(positionsOf(lost), std::vector<std::int64_t>{2});
  EXPECT_NE(lost[0].reason.find("chapter 2"), std::string::npos) << lost[0].reason;
  EXPECT_NE(lost[0].reason.find("refused by the test"), std::string::npos) << lost[0].reason;
  EXPECT_TRUE(library_->takeLost(bookId_).empty());  // handed over once
  EXPECT_TRUE(library_->takeLost(bookId_ + 1).empty());
}

// A batch that cannot reach the disk is lost whole, the flush says so, and the library works
// again once the disk does.
TEST_F(LostRecordsTest, ABatchTheDiskRefusesIsLostWholeAndTheLibraryRecovers) {
  struct Case {
    testing::FaultyVfs::Fault fault;
    const char* reason;  // a part of SQLite's message
  };
  const Case cases[] = {
      {testing::FaultyVfs::Fault::diskFull, "full"},
      {testing::FaultyVfs::Fault::readOnly, "readonly"},
      {testing::FaultyVfs::Fault::ioError, "I/O error"},
      {testing::FaultyVfs::Fault::corrupt, "malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    vfs_.set(c.fault);
    for (std::int64_t position = 1; position <= 3; ++position) {
      ASSERT_TRUE(library_->recordChapter(bookId_, written(position)).isOk());  // accepted: waits in memory
    }
    const Status flushed = library_->flush();
    vfs_.set(testing::FaultyVfs::Fault::none);
    EXPECT_FALSE(flushed.isOk());
    const std::vector<LostRecord> lost = library_->takeLost(bookId_);
    EXPECT_EQ(positionsOf(lost), (std::vector<std::int64_t>{1, 2, 3}));
    for (const LostRecord& record : lost) EXPECT_NE(record.reason.find(c.reason), std::string::npos) << record.reason;
    EXPECT_EQ(committedStates(dir_.path(), bookId_), std::vector<ChapterState>(3, ChapterState::pending));
  }
  EXPECT_GT(vfs_.failures(), 0u);

  for (std::int64_t position = 1; position <= 3; ++position) {
    ASSERT_TRUE(library_->recordChapter(bookId_, written(position)).isOk());
  }
  ASSERT_TRUE(library_->flush().isOk());
  EXPECT_TRUE(library_->takeLost(bookId_).empty());
  EXPECT_EQ(committedStates(dir_.path(), bookId_), std::vector<ChapterState>(3, ChapterState::written));
}

}  // namespace
}  // namespace nc
