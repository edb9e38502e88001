// Which books a running download is at, for the window's line of what runs.
//
// A DownloadActivity stands between the download and the observer that writes the status
// column: it passes every event on to that observer and keeps the books started and not yet
// finished, in the order they started, and the book started last (still named while the next
// one's index page loads). Events come from the download's threads (several at once in pooled
// mode); current() and clear() are safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "download/download_events.h"

namespace nc {

class DownloadActivity : public DownloadObserver {
 public:
  struct Current {
    std::string title;              // the book started last (UTF-8); empty before the first
    std::size_t booksInFlight = 0;  // books started and not yet finished
  };

  // `next` receives every event after this one has noted it; it must outlive this object.
  explicit DownloadActivity(DownloadObserver& next) : next_(next) {}

  void bookStarted(const BookStartedEvent& event) override;
  void chapterFinished(const ChapterFinishedEvent& event) override;
  void bookFinished(const BookFinishedEvent& event) override;

  Current current() const;

  // Forgets every book (the download has ended).
  void clear();

 private:
  DownloadObserver& next_;
  mutable Mutex mutex_;
  std::vector<std::pair<std::size_t, std::string>> running_ GUARDED_BY(mutex_);  // row and title, by start
  std::string lastTitle_ GUARDED_BY(mutex_);
};

}  // namespace nc
