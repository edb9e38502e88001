/*
 * Notes each book's start and end under the mutex, then passes the event on to next_ after the
 * lock is released.
 */
#include "app/download_activity.h"

#include <algorithm>

namespace nc {

void DownloadActivity::bookStarted(const BookStartedEvent& event) {
  {
    MutexLock lock(mutex_);
    running_.emplace_back(event.row, event.title);
    lastTitle_ = event.title;
  }
  next_.bookStarted(event);
}

void DownloadActivity::chapterFinished(const ChapterFinishedEvent& event) {
  next_.chapterFinished(event);
}

void DownloadActivity::bookFinished(const BookFinishedEvent& event) {
  {
    MutexLock lock(mutex_);
    // Removal goes by row, so books that finish out of start order in pooled mode leave the others
    // in order.
    std::erase_if(running_, [&event](const auto& book) { return book.first == event.row; });
  }
  next_.bookFinished(event);
}

DownloadActivity::Current DownloadActivity::current() const {
  MutexLock lock(mutex_);
  // The newest book still running is named; with none running, the last one started stays named.
  return {running_.empty() ? lastTitle_ : running_.back().second, running_.size()};
}

void DownloadActivity::clear() {
  MutexLock lock(mutex_);
  running_.clear();
  lastTitle_.clear();
}

}  // namespace nc
