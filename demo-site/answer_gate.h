// Holds answers back until a test lets them through, so that the test knows a client is waiting
// on the site (a request received and not yet answered) without guessing from time.
//
// Thread-safe: the server's handlers wait in pass(); the test calls the rest from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace nc::demo {

class AnswerGate {
 public:
  struct Counts {
    std::size_t held = 0;    // requests waiting at the gate now
    std::size_t passed = 0;  // answers let through so far
  };

  // Lets `count` more answers through, those held first.
  void release(std::size_t count);
  // Lets every answer through from now on.
  void open();
  // Ends every wait: held and later requests get false from pass(). For the server's stop.
  void shutDown();

  // Waits until this request's answer may go (true) or the gate shuts down (false).
  bool pass();

  Counts counts() const;
  // Waits until `ready` holds for the counts or `deadline` passes; whether it held.
  bool waitUntil(const std::function<bool(const Counts&)>& ready, std::chrono::steady_clock::time_point deadline);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Counts counts_;
  std::size_t allowed_ = 0;  // answers released and not yet passed
  bool open_ = false;
  bool shutDown_ = false;
};

}  // namespace nc::demo
