// ThreadSet: the threads a pool has started and not yet joined, so that every one of them is
// joined exactly once and none outlives the pool.
//
// A thread is added before it starts (with the pool generation it belongs to), gets its joiner
// once its start has succeeded (or is dropped when the start failed), and reports from its own
// thread when its body has returned. reapEnded joins only threads that have reported, so it
// never blocks for long; joinGeneration and joinAll join threads whatever they are doing.
// Thread-safe. A thread must never join itself: joinGeneration and joinAll are for threads
// that are not in the set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/mutex.h"

namespace nc {

class ThreadSet {
 public:
  // Joins one started thread; called once.
  using Joiner = std::function<void()>;

  ThreadSet() = default;
  ThreadSet(const ThreadSet&) = delete;
  ThreadSet& operator=(const ThreadSet&) = delete;

  // A thread about to start; the number names it in the calls below.
  std::uint64_t add(std::uint64_t generation) EXCLUDES(mutex_);
  // Its start succeeded (a non-empty joiner) or failed (an empty one: the thread is dropped).
  void started(std::uint64_t id, Joiner joiner) EXCLUDES(mutex_);
  // Called by the thread itself once its body has returned.
  void ended(std::uint64_t id) EXCLUDES(mutex_);

  // Joins the threads that have ended.
  void reapEnded() EXCLUDES(mutex_);
  // Joins every thread of `generation`.
  void joinGeneration(std::uint64_t generation) EXCLUDES(mutex_);
  // Joins every thread, including any added meanwhile, and returns once none is left and no
  // other caller is still joining one.
  void joinAll() EXCLUDES(mutex_);

  std::size_t size() const EXCLUDES(mutex_);

 private:
  struct Entry {
    std::uint64_t id = 0;
    std::uint64_t generation = 0;
    Joiner join;  // empty while the start is under way
    bool ended = false;
  };

  // Takes out the entries that `pick` selects and joins them; with `waitForStarts`, also waits
  // for the selected entries whose start is still under way. Returns how many it joined.
  std::size_t joinWhere(const std::function<bool(const Entry&)>& pick, bool waitForStarts) EXCLUDES(mutex_);

  mutable Mutex mutex_;
  CondVar changed_;
  std::vector<Entry> entries_ GUARDED_BY(mutex_);
  std::uint64_t nextId_ GUARDED_BY(mutex_) = 0;
  int joining_ GUARDED_BY(mutex_) = 0;  // entries taken out and not yet joined
};

}  // namespace nc
