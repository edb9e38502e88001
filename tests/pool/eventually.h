// Polling helper for the pool's tests: waits for a condition that other threads make true.
#pragma once

#include <chrono>
#include <thread>

namespace nc::testing {

// Polls `condition` for up to 10 s; the bound only keeps a broken pool from hanging the suite.
template <typename Condition>
bool eventually(Condition condition) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

}  // namespace nc::testing
