/*
 * Holds a table of book rows behind one mutex: each row has a decimal index cell and url, author,
 * title and intro cells as Text. For any cell whose Text form does not convert back to the same
 * UTF-8, the source bytes are also kept, and utf8Cell returns those. Appends and edits call the
 * change hook only when they open a batch. takeChanges then reports the rows added since the last
 * call and the sorted older rows edited, and closes the batch.
 */
#include "catalogue/book_list.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "text/code_page.h"

namespace nc {

std::size_t BookList::appendRow(const BookEntry& entry) {
  return append(entry, {});
}

std::size_t BookList::appendBook(const SourceBook& book) {
  // Converted before the lock, so that the window thread reading cells never waits on it.
  const BookEntry entry{utf8ToText(book.url), utf8ToText(book.author), utf8ToText(book.title), utf8ToText(book.intro)};
  std::vector<std::pair<int, std::string>> originals;
  for (const auto& [column, original, cell] :
       {std::tuple{kColumnUrl, &book.url, &entry.url}, std::tuple{kColumnAuthor, &book.author, &entry.author},
        std::tuple{kColumnTitle, &book.title, &entry.title}, std::tuple{kColumnIntro, &book.intro, &entry.intro}}) {
    // Only cells that fail the round trip are stored, so originals_ holds just the lossy ones.
    if (textToUtf8(*cell) != *original) originals.emplace_back(column, *original);
  }
  return append(entry, std::move(originals));
}

std::size_t BookList::append(const BookEntry& entry, std::vector<std::pair<int, std::string>> originals) {
  std::function<void()> hook;
  std::size_t index;
  {
    MutexLock lock(mutex_);
    index = rows_.size();
    BookRow& row = rows_.emplace_back();
    row[kColumnIndex] = decimalText(index);
    row[kColumnUrl] = entry.url;
    row[kColumnAuthor] = entry.author;
    row[kColumnTitle] = entry.title;
    row[kColumnIntro] = entry.intro;
    for (auto& [column, original] : originals) originals_.emplace(std::pair{index, column}, std::move(original));
    // Only the first change after takeChanges copies the hook; later changes until the next
    // takeChanges stay silent.
    if (!batchOpen_) {
      batchOpen_ = true;
      hook = hook_;
    }
  }
  // The hook runs after the lock is released, so it can read the list without waiting on the
  // mutex.
  if (hook) hook();
  return index;
}

std::string BookList::utf8Cell(std::size_t row, int column) const {
  Text cell;
  {
    MutexLock lock(mutex_);
    // A stored original wins over converting the Text cell back.
    if (const auto found = originals_.find({row, column}); found != originals_.end()) return found->second;
    if (row >= rows_.size() || column < 0 || column >= kBookColumnCount) return {};
    cell = rows_[row][column];
  }
  return textToUtf8(cell);
}

std::size_t BookList::rowCount() const {
  MutexLock lock(mutex_);
  return rows_.size();
}

Text BookList::cell(std::size_t row, int column) const {
  MutexLock lock(mutex_);
  if (row >= rows_.size() || column < 0 || column >= kBookColumnCount) return {};
  return rows_[row][column];
}

BookRow BookList::row(std::size_t row) const {
  MutexLock lock(mutex_);
  if (row >= rows_.size()) return {};
  return rows_[row];
}

void BookList::setCell(std::size_t row, int column, Text value) {
  // Columns at or below kColumnIndex, and out-of-range columns, are ignored.
  if (column <= kColumnIndex || column >= kBookColumnCount) return;
  std::function<void()> hook;
  {
    MutexLock lock(mutex_);
    if (row >= rows_.size()) return;
    Text& target = rows_[row][column];
    if (target == value) return;
    target = std::move(value);
    // Rows not yet reported are left unmarked because takeChanges reports them as new. For
    // example, with reportedRows_ at 10, editing row 12 marks nothing, and editing row 3 twice
    // queues it once.
    if (row < reportedRows_) {
      if (dirtyFlags_.size() < reportedRows_) dirtyFlags_.resize(reportedRows_, false);
      if (!dirtyFlags_[row]) {
        dirtyFlags_[row] = true;
        dirtyRows_.push_back(row);
      }
    }
    if (!batchOpen_) {
      batchOpen_ = true;
      hook = hook_;
    }
  }
  if (hook) hook();
}

BookListChanges BookList::takeChanges() {
  MutexLock lock(mutex_);
  BookListChanges changes;
  changes.firstNewRow = reportedRows_;
  changes.rowCount = rows_.size();
  // The swap also leaves dirtyRows_ empty for the next batch.
  changes.changedRows.swap(dirtyRows_);
  std::sort(changes.changedRows.begin(), changes.changedRows.end());
  for (std::size_t row : changes.changedRows) dirtyFlags_[row] = false;
  reportedRows_ = rows_.size();
  batchOpen_ = false;
  return changes;
}

void BookList::setChangeHook(std::function<void()> hook) {
  MutexLock lock(mutex_);
  hook_ = std::move(hook);
}

}  // namespace nc
