/*
 * Keeps one record per crawl, a handle and its thread, in a list under the mutex, plus the newest
 * handle, which stays set after its crawl ends. Threads are joined lazily: start() first joins
 * those whose handle is finished, and the destructor stops and joins the rest. Waits run on copied
 * handles outside the mutex, so they hold no lock while blocking.
 */
#include "catalogue/crawl_threads.h"

#include <algorithm>
#include <utility>

namespace nc {

CrawlThreads::~CrawlThreads() {
  // The list is moved out under the lock and joined outside it; every stop is requested before any
  // join, so the crawls wind down together rather than one after another.
  std::vector<std::unique_ptr<Crawl>> crawls;
  {
    MutexLock lock(mutex_);
    crawls.swap(crawls_);
  }
  for (auto& crawl : crawls) crawl->handle->requestStop();
  for (auto& crawl : crawls) {
    if (crawl->thread.joinable()) crawl->thread.join();
  }
}

void CrawlThreads::start(std::function<void(const std::shared_ptr<CrawlHandle>&)> crawl) {
  auto started = std::make_unique<Crawl>();
  started->handle = std::make_shared<CrawlHandle>();
  MutexLock lock(mutex_);
  joinFinishedLocked();
  // The thread starts and the crawl is recorded under one lock, so no other caller sees the thread
  // set without it.
  started->thread = std::thread([crawl = std::move(crawl), handle = started->handle] { crawl(handle); });
  newest_ = started->handle;
  crawls_.push_back(std::move(started));
}

CrawlStop CrawlThreads::stopNewest() {
  std::shared_ptr<CrawlHandle> handle;
  {
    MutexLock lock(mutex_);
    handle = newest_;
  }
  if (!handle) return CrawlStop::neverStarted;
  handle->requestStop();
  // The crawl thread never waits for this thread while it is crawling, so this wait is short:
  // an aborted request returns at once and no row is appended after the stop was seen.
  return handle->waitUntilNotCrawling(kStopWait) ? CrawlStop::stopped : CrawlStop::notStopped;
}

std::shared_ptr<const CrawlHandle> CrawlThreads::newest() const {
  MutexLock lock(mutex_);
  return newest_;
}

std::size_t CrawlThreads::runningCount() const {
  MutexLock lock(mutex_);
  return static_cast<std::size_t>(std::count_if(crawls_.begin(), crawls_.end(), [](const auto& crawl) {
    return crawl->handle->phase() != CrawlHandle::Phase::finished;
  }));
}

bool CrawlThreads::waitAll(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::shared_ptr<CrawlHandle>> handles;
  {
    MutexLock lock(mutex_);
    for (const auto& crawl : crawls_) handles.push_back(crawl->handle);
  }
  for (const auto& handle : handles) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // One deadline is shared by all handles: once it has passed, each wait gets zero and only
    // reports whether that crawl has already finished.
    if (!handle->waitUntilFinished(std::max(left, std::chrono::milliseconds(0)))) return false;
  }
  return true;
}

void CrawlThreads::joinFinishedLocked() {
  // Moves the unfinished crawls to the front, keeping their order; the finished ones behind them
  // have already marked their handle finished before they are joined.
  auto finished = std::stable_partition(crawls_.begin(), crawls_.end(), [](const auto& crawl) {
    return crawl->handle->phase() != CrawlHandle::Phase::finished;
  });
  for (auto it = finished; it != crawls_.end(); ++it) {
    if ((*it)->thread.joinable()) (*it)->thread.join();
  }
  crawls_.erase(finished, crawls_.end());
}

}  // namespace nc
