/*
 * Holds handlers in pass() until the test releases answers, opens the gate or shuts it down. Each
 * change is made under one mutex, then notify_all on one condition variable wakes the handlers and
 * waitUntil alike.
 */
#include "demo-site/answer_gate.h"

namespace nc::demo {

void AnswerGate::release(std::size_t count) {
  {
    std::lock_guard lock(mutex_);
    allowed_ += count;
  }
  changed_.notify_all();
}

void AnswerGate::open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  changed_.notify_all();
}

void AnswerGate::shutDown() {
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
  }
  changed_.notify_all();
}

bool AnswerGate::pass() {
  std::unique_lock lock(mutex_);
  ++counts_.held;
  // Also notifies on arrival, so a test waiting for held to rise wakes up.
  changed_.notify_all();
  changed_.wait(lock, [this] { return shutDown_ || open_ || allowed_ > 0; });
  --counts_.held;
  if (shutDown_) {
    changed_.notify_all();
    return false;
  }
  // Credits are spent only while the gate is closed. Once the gate is open, allowed_ keeps its
  // value.
  if (!open_) --allowed_;
  ++counts_.passed;
  changed_.notify_all();
  return true;
}

AnswerGate::Counts AnswerGate::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

bool AnswerGate::waitUntil(const std::function<bool(const Counts&)>& ready,
                           std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, deadline, [&] { return ready(counts_); });
}

}  // namespace nc::demo
