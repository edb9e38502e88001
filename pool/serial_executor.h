// One thread that runs the tasks handed to it one after another, in the order they came. The
// queue is bounded: post waits while `capacity` tasks are waiting, so that producers faster than
// the thread slow down instead of piling work up in memory. Closing runs what is queued, then
// ends the thread; a task posted after that runs at once on the caller's thread, so that none is
// ever dropped. Thread-safe; the destructor closes.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <thread>

#include "base/mutex.h"

namespace nc {

class SerialExecutor {
 public:
  explicit SerialExecutor(std::size_t capacity);
  ~SerialExecutor();
  SerialExecutor(const SerialExecutor&) = delete;
  SerialExecutor& operator=(const SerialExecutor&) = delete;

  void post(std::function<void()> task);
  void close();

 private:
  void run();

  const std::size_t capacity_;
  Mutex mutex_;
  CondVar queued_;  // a task came, or the executor closed
  CondVar room_;    // a place in the queue came free, or the executor closed
  std::deque<std::function<void()>> tasks_ GUARDED_BY(mutex_);
  bool closed_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace nc
