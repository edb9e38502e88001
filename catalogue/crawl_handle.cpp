/*
 * Keeps the phase under the mutex, and each change wakes every waiter. Each wait rechecks its
 * condition and returns false if the timeout passes first.
 */
#include "catalogue/crawl_handle.h"

namespace nc {

CrawlHandle::Phase CrawlHandle::phase() const {
  MutexLock lock(mutex_);
  return phase_;
}

void CrawlHandle::setPhase(Phase phase) {
  {
    MutexLock lock(mutex_);
    phase_ = phase;
  }
  // Notified after the lock is released, so woken waiters need not block on a mutex that is still
  // held.
  phaseChanged_.notifyAll();
}

bool CrawlHandle::waitUntilNotCrawling(std::chrono::milliseconds timeout) const {
  MutexLock lock(mutex_);
  return phaseChanged_.waitFor(mutex_, timeout, [this]() REQUIRES(mutex_) { return phase_ != Phase::crawling; });
}

bool CrawlHandle::waitUntilFinished(std::chrono::milliseconds timeout) const {
  MutexLock lock(mutex_);
  return phaseChanged_.waitFor(mutex_, timeout, [this]() REQUIRES(mutex_) { return phase_ == Phase::finished; });
}

}  // namespace nc
