// Mutex, MutexLock, ReleasableMutexLock and CondVar: a std::mutex and std::condition_variable
// that Clang's thread-safety analysis can follow (base/thread_annotations.h).
//
// Members that a mutex guards are declared GUARDED_BY it and reached only under a MutexLock;
// functions that expect the caller to hold it say REQUIRES. A wait on a CondVar names the mutex
// it gives up while it sleeps, so the analysis checks the waiting code as well: write the
// condition as a loop in the calling function,
//
//   MutexLock lock(mutex_);
//   while (!ready_) changed_.wait(mutex_);
//
// or pass a predicate lambda annotated REQUIRES(mutex_). Thread-safe like the standard types
// they wrap; the overhead is none.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "base/thread_annotations.h"

namespace nc {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class CondVar;
  std::mutex mutex_;
};

// Holds `mutex` from construction to the end of its scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

// A MutexLock that can let the mutex go, and take it again, before its scope ends.
class SCOPED_CAPABILITY ReleasableMutexLock {
 public:
  explicit ReleasableMutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~ReleasableMutexLock() RELEASE() {
    if (held_) mutex_.unlock();
  }
  ReleasableMutexLock(const ReleasableMutexLock&) = delete;
  ReleasableMutexLock& operator=(const ReleasableMutexLock&) = delete;

  // The analysis follows these through the annotations; it cannot see that `held_` mirrors them.
  void unlock() RELEASE() NO_THREAD_SAFETY_ANALYSIS {
    mutex_.unlock();
    held_ = false;
  }
  void lock() ACQUIRE() NO_THREAD_SAFETY_ANALYSIS {
    mutex_.lock();
    held_ = true;
  }

 private:
  Mutex& mutex_;
  bool held_ = true;
};

// A condition variable whose waits give up, and take back, an nc::Mutex the caller holds.
class CondVar {
 public:
  using Clock = std::chrono::steady_clock;

  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  void notifyOne() noexcept { changed_.notify_one(); }
  void notifyAll() noexcept { changed_.notify_all(); }

  // Sleeps until notified (or woken spuriously); `mutex` is held again on return.
  void wait(Mutex& mutex) REQUIRES(mutex) {
    std::unique_lock<std::mutex> adopted(mutex.mutex_, std::adopt_lock);
    changed_.wait(adopted);
    adopted.release();  // still held: it stays the caller's
  }

  // As wait, until `deadline` at the latest; false when the deadline passed.
  template <typename TimePoint>
  bool waitUntil(Mutex& mutex, const TimePoint& deadline) REQUIRES(mutex) {
    std::unique_lock<std::mutex> adopted(mutex.mutex_, std::adopt_lock);
    const bool notified = changed_.wait_until(adopted, deadline) == std::cv_status::no_timeout;
    adopted.release();
    return notified;
  }

  template <typename Rep, typename Period>
  bool waitFor(Mutex& mutex, const std::chrono::duration<Rep, Period>& timeout) REQUIRES(mutex) {
    return waitUntil(mutex, Clock::now() + timeout);
  }

  // Waits until `ready()` is true. The analysis takes the predicate's own REQUIRES(mutex) on
  // trust here and checks its body against it.
  template <typename Predicate>
  void wait(Mutex& mutex, Predicate ready) REQUIRES(mutex) NO_THREAD_SAFETY_ANALYSIS {
    while (!ready()) wait(mutex);
  }

  // Waits until `ready()` is true or `deadline` has passed; returns `ready()`.
  template <typename TimePoint, typename Predicate>
  bool waitUntil(Mutex& mutex, const TimePoint& deadline, Predicate ready) REQUIRES(mutex) NO_THREAD_SAFETY_ANALYSIS {
    while (!ready()) {
      if (!waitUntil(mutex, deadline)) return ready();
    }
    return true;
  }

  template <typename Rep, typename Period, typename Predicate>
  bool waitFor(Mutex& mutex, const std::chrono::duration<Rep, Period>& timeout, Predicate ready)
      REQUIRES(mutex) NO_THREAD_SAFETY_ANALYSIS {
    return waitUntil(mutex, Clock::now() + timeout, std::move(ready));
  }

 private:
  std::condition_variable changed_;
};

}  // namespace nc
