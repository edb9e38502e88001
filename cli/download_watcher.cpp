/*
 * Receives the download's events, which come from the download's worker threads. Each handler
 * first calls BookStatusWriter to update the row's status cell, then records the book's outcome
 * under mutex_ and bumps atomic counters. It then sends each failure (and, if a book-end sink was
 * given, each book's end) as a line while holding lines_, so lines from different threads never
 * interleave. outcomes_ is sized to the list's rows once, and events for rows past that size
 * update only the status cells and the lines.
 */
#include "cli/download_watcher.h"

#include "cli/terminal_field.h"
#include "text/code_page.h"

namespace nc::cli {

// The row count is read once, at construction; rows added to the list later get no outcome.
DownloadWatcher::DownloadWatcher(BookList& books, LineSink failures, LineSink bookEnds)
    : BookStatusWriter(books),
      books_(books),
      failures_(std::move(failures)),
      bookEnds_(std::move(bookEnds)),
      outcomes_(books.rowCount()) {}

void DownloadWatcher::bookStarted(const BookStartedEvent& event) {
  BookStatusWriter::bookStarted(event);
  ++booksStarted_;
  {
    // The lock is released before any line is told, because titleOf takes mutex_ itself.
    MutexLock lock(mutex_);
    if (event.row < outcomes_.size()) {
      outcomes_[event.row].started = true;
      outcomes_[event.row].title = event.title;
      outcomes_[event.row].indexFailure = event.indexFailed ? event.failure : std::string();
      outcomes_[event.row].editedKept = event.editedKept;
    }
  }
  for (const std::string& file : event.editedKept) {
    tell(failures_, "kept: " + titleOf(event.row) + ": " + escapeField(file) +
                        ": edited since it was written (--refetch-edited fetches the site's text again)");
  }
  // A failure without indexFailed is a failure of the book's directory, so the URL is named only
  // for an index page.
  if (!event.failure.empty()) {
    const std::string what = event.indexFailed ? "index page " + textToUtf8(books_.cell(event.row, kColumnUrl))
                                               : std::string("book directory");
    tell(failures_, "failed: " + titleOf(event.row) + ": " + what + ": " + escapeField(event.failure));
  }
}

void DownloadWatcher::chapterFinished(const ChapterFinishedEvent& event) {
  BookStatusWriter::chapterFinished(event);
  // Every finished chapter is counted for the progress bar, not only failed ones.
  ++chaptersFetched_;
  if (event.outcome == ChapterOutcome::failed) {
    tell(failures_, "failed: " + titleOf(event.row) + ": chapter " + std::to_string(event.number) + " " +
                        escapeField(event.url) + ": " + escapeField(event.failure));
  }
}

void DownloadWatcher::bookFinished(const BookFinishedEvent& event) {
  BookStatusWriter::bookFinished(event);
  {
    MutexLock lock(mutex_);
    if (event.row < outcomes_.size()) {
      BookOutcome& outcome = outcomes_[event.row];
      outcome.finished = true;
      outcome.counts = event.counts;
      outcome.fileFailure = event.failure;
      outcome.unrecorded = event.unrecorded;
      outcome.stopped = event.stopped;
    }
  }
  for (const UnrecordedChapter& chapter : event.unrecorded) {
    tell(failures_, "failed: " + titleOf(event.row) + ": chapter " + std::to_string(chapter.number) + " " +
                        escapeField(chapter.url) + ": " + escapeField(chapter.failure));
  }
  if (!event.directoryFailed && !event.failure.empty()) {
    tell(failures_, "failed: " + titleOf(event.row) + ": merged file: " + escapeField(event.failure));
  }
  // The status is read after BookStatusWriter::bookFinished has written it, so the line shows the
  // book's final status.
  if (bookEnds_)
    tell(bookEnds_, titleOf(event.row) + "\t" + escapeField(textToUtf8(books_.cell(event.row, kColumnStatus))));
}

std::vector<BookOutcome> DownloadWatcher::outcomes() const {
  MutexLock lock(mutex_);
  return outcomes_;
}

void DownloadWatcher::tell(const LineSink& sink, const std::string& line) {
  if (!sink) return;
  // lines_ is separate from mutex_, so a sink that is writing holds up only other lines, never the
  // outcome records.
  MutexLock lock(lines_);
  sink(line);
}

std::string DownloadWatcher::titleOf(std::size_t row) const {
  // When the list's title is empty, the title recorded at bookStarted is used instead; it stays
  // empty for a row that has not started.
  std::string title = books_.utf8Cell(row, kColumnTitle);
  if (title.empty()) {
    MutexLock lock(mutex_);
    if (row < outcomes_.size()) title = outcomes_[row].title;
  }
  return escapeField(title);
}

}  // namespace nc::cli
