#include "pool/thread_set.h"

#include <algorithm>
#include <utility>

namespace nc {

std::uint64_t ThreadSet::add(std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  Entry entry;
  entry.id = nextId_++;
  entry.generation = generation;
  entries_.push_back(std::move(entry));
  return entries_.back().id;
}

void ThreadSet::started(std::uint64_t id, Joiner joiner) {
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (found == entries_.end()) return;
    if (joiner) {
      found->join = std::move(joiner);
    } else {
      entries_.erase(found);
    }
  }
  changed_.notify_all();
}

void ThreadSet::ended(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (found != entries_.end()) found->ended = true;
  }
  changed_.notify_all();
}

void ThreadSet::reapEnded() {
  joinWhere([](const Entry& entry) { return entry.ended; }, false);
}

void ThreadSet::joinGeneration(std::uint64_t generation) {
  joinWhere([generation](const Entry& entry) { return entry.generation == generation; }, true);
}

void ThreadSet::joinAll() {
  joinWhere([](const Entry&) { return true; }, true);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return joining_ == 0; });
}

std::size_t ThreadSet::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::size_t ThreadSet::joinWhere(const std::function<bool(const Entry&)>& pick, bool waitForStarts) {
  std::size_t joined = 0;
  std::unique_lock lock(mutex_);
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
      if (!waitForStarts || !starting) return joined;
      changed_.wait(lock);  // a start under way ends with a joiner or with the entry gone
      continue;
    }
    joining_ += static_cast<int>(ready.size());
    lock.unlock();
    for (Joiner& join : ready) join();
    lock.lock();
    joining_ -= static_cast<int>(ready.size());
    joined += ready.size();
    changed_.notify_all();
  }
}

}  // namespace nc
