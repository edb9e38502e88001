// PacketQueue: the first-in-first-out queue of task packets between posters and workers.
// Packets leave in the order they were posted, but that a packet pushed ahead leaves before every
// ordinary packet waiting (and after the packets pushed ahead before it). A closed queue fails
// every dequeue. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "base/mutex.h"

namespace nc {

struct TaskPacket {
  void (*routine)(std::int32_t, std::int32_t) = nullptr;
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::function<void()> task;  // used instead of routine when set
  bool exitMarker = false;

  static TaskPacket exit() {
    TaskPacket packet;
    packet.exitMarker = true;
    packet.first = -1;
    packet.second = -1;
    return packet;
  }
};

class PacketQueue {
 public:
  static constexpr int kInfinite = -1;

  // False when the queue is closed.
  bool push(TaskPacket packet, bool ahead = false) EXCLUDES(mutex_) {
    bool wake = false;
    {
      MutexLock lock(mutex_);
      if (closed_) return false;
      if (ahead) {
        packets_.insert(packets_.begin() + static_cast<std::ptrdiff_t>(packetsAhead_), std::move(packet));
        ++packetsAhead_;
      } else {
        packets_.push_back(std::move(packet));
      }
      wake = waiters_ > 0;
    }
    if (wake) available_.notifyOne();
    return true;
  }

  // The next packet; nothing on timeout or when the queue is closed.
  std::optional<TaskPacket> pop(int timeoutMs) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    auto ready = [this]() REQUIRES(mutex_) { return closed_ || !packets_.empty(); };
    if (!ready()) {
      ++waiters_;
      bool woken = true;
      if (timeoutMs < 0) {
        available_.wait(mutex_, ready);
      } else {
        woken = available_.waitFor(mutex_, std::chrono::milliseconds(timeoutMs), ready);
      }
      --waiters_;
      if (!woken) return std::nullopt;
    }
    if (closed_) return std::nullopt;
    TaskPacket packet = std::move(packets_.front());
    packets_.pop_front();
    if (packetsAhead_ > 0) --packetsAhead_;
    return packet;
  }

  void close() EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      closed_ = true;
      packets_.clear();
      packetsAhead_ = 0;
    }
    available_.notifyAll();
  }

 private:
  Mutex mutex_;
  CondVar available_;
  std::deque<TaskPacket> packets_ GUARDED_BY(mutex_);
  std::size_t packetsAhead_ GUARDED_BY(mutex_) = 0;  // at the front of packets_
  bool closed_ GUARDED_BY(mutex_) = false;
  int waiters_ GUARDED_BY(mutex_) = 0;  // workers asleep in pop
};

}  // namespace nc
