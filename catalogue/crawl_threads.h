// The threads of a crawler's crawls: each crawl runs on a thread of its own with its CrawlHandle,
// the newest one can be stopped and waited for, and finished threads are joined as new crawls
// start. The crawl function marks its handle finished when it is done (see CrawlHandle).
//
// start() and stopNewest() are called from one thread (the window thread), the rest from any.
// The destructor asks every crawl to stop and joins its thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "catalogue/crawl_handle.h"

namespace nc {

// What a stop did.
enum class CrawlStop {
  stopped,       // the newest crawl appends no more rows (or had already ended)
  notStopped,    // it did not stop within the wait
  neverStarted,  // no crawl was ever started
};

class CrawlThreads {
 public:
  // How long stopNewest() waits for the crawl to stop appending rows.
  static constexpr std::chrono::milliseconds kStopWait{2000};

  CrawlThreads() = default;
  ~CrawlThreads();
  CrawlThreads(const CrawlThreads&) = delete;
  CrawlThreads& operator=(const CrawlThreads&) = delete;

  // Runs `crawl` with a new handle on a thread of its own; that crawl becomes the newest.
  void start(std::function<void(const std::shared_ptr<CrawlHandle>&)> crawl);

  // Stops the newest crawl (aborting its request in flight) and waits until it appends no more rows.
  CrawlStop stopNewest();

  // The newest crawl (null until the first starts); kept after it has ended.
  std::shared_ptr<const CrawlHandle> newest() const;

  // Number of crawls whose thread has not finished.
  std::size_t runningCount() const;

  // Waits until every crawl has finished; false when `timeout` passed first.
  bool waitAll(std::chrono::milliseconds timeout);

 private:
  struct Crawl {
    std::shared_ptr<CrawlHandle> handle;
    std::thread thread;
  };
  void joinFinishedLocked() REQUIRES(mutex_);

  mutable Mutex mutex_;
  std::vector<std::unique_ptr<Crawl>> crawls_ GUARDED_BY(mutex_);
  std::shared_ptr<CrawlHandle> newest_ GUARDED_BY(mutex_);
};

}  // namespace nc
