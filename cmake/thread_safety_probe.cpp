// Compiled (never linked) by the tests in ThreadSafetyProbe.cmake: without a NC_MISUSE_* macro
// it uses nc::Mutex correctly and must compile cleanly under -Wthread-safety -Werror; with one,
// it holds one fault that the analysis must report. So a build whose annotations have gone
// quiet (macros expanding to nothing under clang, a lock type that lost its attributes) fails.
#include <chrono>

#include "base/mutex.h"

namespace nc {

class Probe {
 public:
  void put(int value) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    value_ = value;
    ready_ = true;
    changed_.notifyAll();
  }

  int take() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    while (!ready_) changed_.wait(mutex_);
    changed_.wait(mutex_, [this]() REQUIRES(mutex_) { return ready_; });
    if (!changed_.waitFor(mutex_, std::chrono::milliseconds(1), [this]() REQUIRES(mutex_) { return ready_; })) {
      return -1;
    }
    return valueLocked();
  }

  int twice() EXCLUDES(mutex_) {
    ReleasableMutexLock lock(mutex_);
    const int first = value_;
    lock.unlock();
    lock.lock();
    return first + value_;
  }

  int tryTake() EXCLUDES(mutex_) {
    if (!mutex_.try_lock()) return -1;
    const int value = value_;
    mutex_.unlock();
    return value;
  }

#if defined(NC_MISUSE_UNGUARDED_READ)
  int misuse() {
    return value_;
  }
#elif defined(NC_MISUSE_CALL_WITHOUT_LOCK)
  int misuse() {
    return valueLocked();
  }
#elif defined(NC_MISUSE_READ_AFTER_RELEASE)
  int misuse() {
    ReleasableMutexLock lock(mutex_);
    lock.unlock();
    return value_;
  }
#elif defined(NC_MISUSE_UNANNOTATED_PREDICATE)
  bool misuse() {
    MutexLock lock(mutex_);
    return changed_.waitFor(mutex_, std::chrono::milliseconds(1), [this]() { return ready_; });
  }
#elif defined(NC_MISUSE_LOCK_HELD_TWICE)
  void misuse() {
    MutexLock lock(mutex_);
    put(1);
  }
#endif

 private:
  int valueLocked() REQUIRES(mutex_) {
    return value_;
  }

  Mutex mutex_;
  CondVar changed_;
  int value_ GUARDED_BY(mutex_) = 0;
  bool ready_ GUARDED_BY(mutex_) = false;
};

int use() {
  Probe probe;
  probe.put(1);
  return probe.take() + probe.twice() + probe.tryTake();
}

}  // namespace nc
