/*
 * Tests a row store for the book list. appendRow returns the new row's position and writes that
 * position into the index column itself. Reads out of range return empty text, and such writes are
 * ignored. Edits are collected until takeChanges, which reports the rows that are new and the
 * older rows that changed. A change hook fires on the first change after each take, and concurrent
 * writers and a polling reader must see every row exactly once.
 */
#include "catalogue/book_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace nc {
namespace {

BookEntry entry(const std::string& title) {
  return {Text("https://site/" + title), Text("author"), Text(title), Text("intro")};
}

TEST(BookListTest, AppendedRowsCarryTheirOwnIndex) {
  BookList list;
  EXPECT_EQ(list.appendRow(entry("a")), 0u);
  EXPECT_EQ(list.appendRow(entry("b")), 1u);
  EXPECT_EQ(list.rowCount(), 2u);
  const BookRow row = list.row(1);
  // The index column holds the decimal row position, counting from 0, and the status column starts
  // empty.
  EXPECT_EQ(row[kColumnIndex], "1");
  EXPECT_EQ(row[kColumnUrl], "https://site/b");
  EXPECT_EQ(row[kColumnAuthor], "author");
  EXPECT_EQ(row[kColumnTitle], "b");
  EXPECT_EQ(row[kColumnIntro], "intro");
  EXPECT_EQ(row[kColumnStatus], "");
}

TEST(BookListTest, OutOfRangeReadsAreEmptyAndWritesIgnored) {
  BookList list;
  list.appendRow(entry("a"));
  list.setCell(5, kColumnStatus, Text("x"));
  // kBookColumnCount is one past the last column.
  list.setCell(0, kBookColumnCount, Text("x"));
  list.setCell(0, kColumnIndex, Text("7"));  // the index column belongs to the list
  EXPECT_EQ(list.cell(0, kColumnIndex), "0");
  EXPECT_EQ(list.cell(5, kColumnStatus), "");
  // A negative column reads as empty, and so does any cell of a missing row.
  EXPECT_EQ(list.cell(0, -1), "");
  EXPECT_EQ(list.row(9)[kColumnTitle], "");
}

TEST(BookListTest, ChangesArriveInBatches) {
  BookList list;
  int hookCalls = 0;
  list.setChangeHook([&] { ++hookCalls; });
  list.appendRow(entry("a"));
  list.appendRow(entry("b"));
  list.setCell(0, kColumnStatus, Text("s"));  // a row not yet reported counts as new, not as changed
  // Three edits fire the hook only once, because it fires on the first change after the last take.
  EXPECT_EQ(hookCalls, 1);

  BookListChanges changes = list.takeChanges();
  // The batch covers rows 0 to 1. Row 0's edit is folded into "new", so no row is listed as
  // changed.
  EXPECT_EQ(changes.firstNewRow, 0u);
  EXPECT_EQ(changes.rowCount, 2u);
  EXPECT_TRUE(changes.changedRows.empty());
  EXPECT_TRUE(list.takeChanges().empty());

  list.setCell(1, kColumnStatus, Text("1"));
  list.setCell(0, kColumnStatus, Text("2"));
  list.setCell(1, kColumnStatus, Text("3"));
  list.setCell(1, kColumnStatus, Text("3"));  // same text: no change
  list.appendRow(entry("c"));
  EXPECT_EQ(hookCalls, 2);
  changes = list.takeChanges();
  // Rows 0 and 1 were already reported and "c" became row 2. changedRows is sorted and holds each
  // row once, even though row 1 was edited first and three times.
  EXPECT_EQ(changes.firstNewRow, 2u);
  EXPECT_EQ(changes.rowCount, 3u);
  EXPECT_EQ(changes.changedRows, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(list.cell(1, kColumnStatus), "3");

  list.setCell(1, kColumnStatus, Text("4"));
  EXPECT_EQ(list.takeChanges().changedRows, (std::vector<std::size_t>{1}));
}

TEST(BookListTest, ConcurrentAppendsAndWritesLoseNothing) {
  BookList list;
  std::atomic<int> hookCalls{0};
  list.setChangeHook([&] { ++hookCalls; });
  constexpr int kThreads = 4;
  constexpr int kRowsPerThread = 250;
  std::atomic<bool> done{false};
  std::size_t seenRows = 0;
  std::thread reader([&] {
    // Each batch must start where the previous one ended, so the batches cover all rows with no
    // gap and no overlap.
    while (!done.load()) {
      const BookListChanges changes = list.takeChanges();
      EXPECT_EQ(changes.firstNewRow, seenRows);
      seenRows = changes.rowCount;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&list, t] {
      for (int i = 0; i < kRowsPerThread; ++i) {
        // Writing to the returned row keeps each writer on its own row even while other threads
        // append.
        const std::size_t row = list.appendRow(entry(std::to_string(t)));
        list.setCell(row, kColumnStatus, Text("done"));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  done = true;
  reader.join();
  ASSERT_EQ(list.rowCount(), static_cast<std::size_t>(kThreads * kRowsPerThread));
  for (std::size_t row = 0; row < list.rowCount(); ++row) {
    // Interleaved appends still leave each index equal to its row's position.
    EXPECT_EQ(list.cell(row, kColumnIndex), decimalText(row));
    EXPECT_EQ(list.cell(row, kColumnStatus), "done");
  }
  // The final take covers every row the reader had not yet seen, so its rowCount equals the total.
  EXPECT_EQ(list.takeChanges().rowCount, list.rowCount());
  EXPECT_GE(hookCalls.load(), 1);
}

}  // namespace
}  // namespace nc
