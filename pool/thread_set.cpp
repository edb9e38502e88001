/*
 * Keeps one record per thread behind one mutex. add hands out an id, started attaches the joiner
 * or drops the entry, and ended marks it. The three join calls all go through joinWhere, which
 * erases the chosen entries under the lock and then runs their joiners with the lock released.
 * changed_ is notified after every change, so callers waiting for a start to settle or for other
 * joins to finish wake up and look again.
 */
#include "pool/thread_set.h"

#include <algorithm>
#include <utility>

namespace nc {

std::uint64_t ThreadSet::add(std::uint64_t generation) {
  MutexLock lock(mutex_);
  Entry entry;
  entry.id = nextId_++;
  entry.generation = generation;
  entries_.push_back(std::move(entry));
  return entries_.back().id;
}

void ThreadSet::started(std::uint64_t id, Joiner joiner) {
  {
    MutexLock lock(mutex_);
    auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    // An id that is not in the set is ignored.
    if (found == entries_.end()) return;
    if (joiner) {
      found->join = std::move(joiner);
    } else {
      entries_.erase(found);
    }
  }
  changed_.notifyAll();
}

void ThreadSet::ended(std::uint64_t id) {
  {
    MutexLock lock(mutex_);
    auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (found != entries_.end()) found->ended = true;
  }
  changed_.notifyAll();
}

void ThreadSet::reapEnded() {
  joinWhere([](const Entry& entry) { return entry.ended; }, false);
}

void ThreadSet::joinGeneration(std::uint64_t generation) {
  joinWhere([generation](const Entry& entry) { return entry.generation == generation; }, true);
}

void ThreadSet::joinAll() {
  joinWhere([](const Entry&) { return true; }, true);
  MutexLock lock(mutex_);
  while (joining_ != 0) changed_.wait(mutex_);
}

std::size_t ThreadSet::size() const {
  MutexLock lock(mutex_);
  return entries_.size();
}

std::size_t ThreadSet::joinWhere(const std::function<bool(const Entry&)>& pick, bool waitForStarts) {
  std::size_t joined = 0;
  ReleasableMutexLock lock(mutex_);
  while (true) {
    std::vector<Joiner> ready;
    bool starting = false;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
      if (!pick(*entry)) {
        ++entry;
      } else if (!entry->join) {
        starting = true;
        ++entry;
      } else {
        ready.push_back(std::move(entry->join));
        entry = entries_.erase(entry);
      }
    }
    if (ready.empty()) {
      // reapEnded passes waitForStarts false, so it returns at once instead of waiting for an
      // entry whose start is still under way.
      if (!waitForStarts || !starting) return joined;
      changed_.wait(mutex_);  // a start under way ends with a joiner or with the entry gone
      continue;
    }
    joining_ += static_cast<int>(ready.size());
    // The lock is released while joining so that the threads being joined can still call ended and
    // new threads can be added. The entries are already erased, so no other caller can pick the
    // same joiner again.
    lock.unlock();
    for (Joiner& join : ready) join();
    lock.lock();
    joining_ -= static_cast<int>(ready.size());
    joined += ready.size();
    changed_.notifyAll();
  }
}

}  // namespace nc
