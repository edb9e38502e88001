// Watches a download for the command line: keeps the book list's status cells as the window
// does, counts what the progress line needs, keeps how each book ended for the end report, and
// tells of each failure (and, when asked, of each book's end) as a line as it happens.
//
// Its calls come from the download's threads; the lines go to the sinks from those threads, one
// at a time. The other functions are safe from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "catalogue/book_list.h"
#include "messages/book_status_writer.h"

namespace nc::cli {

// How one book of the download went, as its events told.
struct BookOutcome {
  bool started = false;                       // its index page was asked for
  bool finished = false;                      // its last event came
  ChapterCounts counts;                       // at its end
  std::string indexFailure;                   // why its index page (or directory) failed; empty when it did not
  std::string fileFailure;                    // why its directory or merged file failed; empty when neither did
  std::vector<UnrecordedChapter> unrecorded;  // written, then lost by the library: failed
  std::string title;                          // as the library keeps it, once started: the list's, else its page's
  std::vector<std::string> editedKept;        // chapter files kept as the reader edited them
  bool stopped = false;                       // a stop ended it before its last chapter
};

class DownloadWatcher : public BookStatusWriter {
 public:
  // A line without its line break.
  using LineSink = std::function<void(const std::string&)>;

  // `failures` hears of each failed index page, chapter, directory and merged file; `bookEnds`
  // of each book's end with its status text. Either may be empty: nobody hears.
  DownloadWatcher(BookList& books, LineSink failures, LineSink bookEnds);

  void bookStarted(const BookStartedEvent& event) override;
  void chapterFinished(const ChapterFinishedEvent& event) override;
  void bookFinished(const BookFinishedEvent& event) override;

  std::size_t booksStarted() const { return booksStarted_.load(); }
  std::size_t chaptersFetched() const { return chaptersFetched_.load(); }
  // One entry per row of the book list.
  std::vector<BookOutcome> outcomes() const;

 private:
  void tell(const LineSink& sink, const std::string& line);
  std::string titleOf(std::size_t row) const;

  BookList& books_;
  const LineSink failures_;
  const LineSink bookEnds_;
  std::atomic<std::size_t> booksStarted_{0};
  std::atomic<std::size_t> chaptersFetched_{0};
  mutable Mutex mutex_;
  std::vector<BookOutcome> outcomes_ GUARDED_BY(mutex_);
  Mutex lines_;  // one line at a time
};

}  // namespace nc::cli
