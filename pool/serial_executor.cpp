/*
 * Runs posted tasks one at a time on its own thread, in arrival order. post waits on room_ while
 * capacity_ tasks are queued. run takes a task under the mutex and runs it outside it. close sets
 * closed_, wakes both waits and joins the thread.
 */
#include "pool/serial_executor.h"

#include <algorithm>
#include <utility>

namespace nc {

// A capacity of 0 becomes 1, so post can still queue a task.
SerialExecutor::SerialExecutor(std::size_t capacity) : capacity_(std::max<std::size_t>(1, capacity)) {
  thread_ = std::thread([this] { run(); });
}

SerialExecutor::~SerialExecutor() {
  close();
}

void SerialExecutor::post(std::function<void()> task) {
  {
    MutexLock lock(mutex_);
    room_.wait(mutex_, [this]() REQUIRES(mutex_) { return closed_ || tasks_.size() < capacity_; });
    if (!closed_) {
      tasks_.push_back(std::move(task));
      queued_.notifyOne();
      return;
    }
  }
  // Runs outside the lock on the caller's thread, once the executor is closed.
  task();
}

void SerialExecutor::close() {
  {
    MutexLock lock(mutex_);
    closed_ = true;
    queued_.notifyAll();
    room_.notifyAll();
  }
  // A task that closes its own executor would otherwise make the thread join itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void SerialExecutor::run() {
  for (;;) {
    std::function<void()> task;
    {
      MutexLock lock(mutex_);
      queued_.wait(mutex_, [this]() REQUIRES(mutex_) { return closed_ || !tasks_.empty(); });
      // After close, any queued tasks still run; only an empty queue ends the loop.
      if (tasks_.empty()) return;  // closed, and nothing left to run
      task = std::move(tasks_.front());
      tasks_.pop_front();
      room_.notifyOne();  // one waiting poster takes the place
    }
    task();
  }
}

}  // namespace nc
