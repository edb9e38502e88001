// The time as the program's waits see it: what time it is, and sleeping on a condition variable
// until a moment.
//
// Every wait for a moment (pacing between requests, a site's requested pause, the library's
// batch age) asks a Clock, so that a test can hand in a ManualClock (tests/support) and move
// time on by itself instead of sleeping. systemClock() is the steady clock. Implementations are
// safe to call from several threads at once.
#pragma once

#include <chrono>

#include "base/mutex.h"

namespace nc {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;

  virtual TimePoint now() const = 0;

  // Sleeps on `changed` (giving up `mutex` meanwhile) until it is notified or this clock reaches
  // `deadline`; may wake early. The caller re-checks its condition and now() in a loop.
  virtual void waitUntil(CondVar& changed, Mutex& mutex, TimePoint deadline) REQUIRES(mutex) = 0;
};

// The steady clock of the machine. Lives as long as the program.
inline Clock& systemClock() {
  class SteadyClock final : public Clock {
   public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void waitUntil(CondVar& changed, Mutex& mutex, TimePoint deadline) override REQUIRES(mutex) {
      (void)changed.waitUntil(mutex, deadline);
    }
  };
  static SteadyClock clock;
  return clock;
}

}  // namespace nc
