// How far a pooled download reads index pages ahead of the book it finishes next.
//
// The pool's workers fetch chapters; a book's chapters can be queued only once its index page
// is there. Short books drain the queue fast, so the download asks for the index pages of the
// next books early, in parallel, as long as the chapters queued (and those the pages asked for
// are expected to bring, at the average so far) would not keep every worker busy for two
// rounds. It asks for at most two index pages per worker at once: one a worker fetches, one
// waiting for it, so that a worker that ends an index page takes the next at once instead of
// waiting for the download's coordinating thread to start the book and ask for another. It
// never holds more books (asked for, started or waiting to finish in list order) than four per
// worker, so that what the download keeps in memory stays small whatever the list.
//
// A value type; the download's coordinating thread owns it.
#pragma once

#include <cstddef>

namespace nc {

class IndexLookAhead {
 public:
  explicit IndexLookAhead(std::size_t workers) : workers_(workers > 0 ? workers : 1) {}

  // What the download holds at the moment of asking.
  struct Load {
    std::size_t chaptersQueued = 0;  // posted to the pool and not finished
    std::size_t indexFetches = 0;    // index pages asked for and not yet back
    std::size_t booksHeld = 0;       // books started and not finished, and those asked for
  };

  // Whether the index page of one more book should be asked for now.
  bool wantsAnotherIndex(const Load& load) const {
    if (load.booksHeld >= maxBooksHeld()) return false;
    // A page asked for counts at least one chapter: no more than two pages per worker are out.
    return load.chaptersQueued + load.indexFetches * expectedChaptersPerBook() < targetQueued();
  }

  // A book was started with `chaptersToFetch` chapters to fetch.
  void bookStarted(std::size_t chaptersToFetch) {
    ++booksStarted_;
    chaptersStarted_ += chaptersToFetch;
  }

  std::size_t targetQueued() const { return 2 * workers_; }
  std::size_t maxBooksHeld() const { return 4 * workers_; }
  // The average of the books started so far, at least 1 (1 before the first).
  std::size_t expectedChaptersPerBook() const {
    if (booksStarted_ == 0) return 1;
    const std::size_t average = chaptersStarted_ / booksStarted_;
    return average > 0 ? average : 1;
  }

 private:
  std::size_t workers_;
  std::size_t booksStarted_ = 0;
  std::size_t chaptersStarted_ = 0;
};

}  // namespace nc
