// A Clock that stands still until the test moves it on: advance() adds time and wakes every
// wait in progress, so a test that once slept for a pacing gap or a batch age now steps over it.
// Thread-safe.
#pragma once

#include <algorithm>
#include <vector>

#include "base/clock.h"

namespace nc::test {

class ManualClock final : public Clock {
 public:
  TimePoint now() const override {
    MutexLock lock(mutex_);
    return now_;
  }

  // Moves the clock on by `step` and wakes every wait, which then looks at the time again. The
  // woken waits stop counting as sleepers at once, so a test that advances whenever something
  // sleeps never moves the clock twice before a wait has seen the new time.
  void advance(Duration step) {
    std::vector<Waiter> waiters;
    {
      MutexLock lock(mutex_);
      now_ += step;
      waiters.swap(waiters_);
    }
    // Taking a waiter's mutex before notifying means it is either asleep or not yet registered
    // (it registers and starts to sleep under that mutex), so no wake-up falls between the two.
    for (const Waiter& waiter : waiters) {
      MutexLock held(*waiter.mutex);
      waiter.changed->notifyAll();
    }
  }

  // How many waits are asleep on this clock now.
  int sleepers() const {
    MutexLock lock(mutex_);
    return static_cast<int>(waiters_.size());
  }

  void waitUntil(CondVar& changed, Mutex& mutex, TimePoint deadline) override REQUIRES(mutex) {
    const Waiter waiter{&changed, &mutex};
    {
      MutexLock lock(mutex_);
      if (now_ >= deadline) return;
      waiters_.push_back(waiter);
    }
    changed.wait(mutex);
    MutexLock lock(mutex_);
    if (const auto found = std::find(waiters_.begin(), waiters_.end(), waiter); found != waiters_.end()) {
      waiters_.erase(found);
    }
  }

 private:
  struct Waiter {
    CondVar* changed;
    Mutex* mutex;
    bool operator==(const Waiter&) const = default;
  };

  mutable Mutex mutex_;
  TimePoint now_ GUARDED_BY(mutex_){std::chrono::hours(1)};
  std::vector<Waiter> waiters_ GUARDED_BY(mutex_);
};

}  // namespace nc::test
