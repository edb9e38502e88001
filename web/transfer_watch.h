// The watch over one running transfer: from the bytes seen so far and the time that has passed,
// it decides when the transfer must end because it has been silent too long, has fallen below
// the least rate, or has passed its deadline.
//
// The caller looks at the transfer now and then and hands the watch what it saw together with
// the current time; the watch keeps no clock of its own, so the same rules run unchanged under
// a test's made-up times. One watch serves one transfer on one thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "base/clock.h"
#include "web/transfer_bounds.h"

namespace nc {

// What the transfer has done so far, as counted by the transport.
struct TransferProgress {
  std::size_t bytesReceived = 0;     // header and body bytes of every response so far
  std::int64_t bytesSent = 0;        // request bytes sent so far
  std::int64_t connectedMicros = 0;  // time from the start to the request going out; 0 = still connecting
};

class TransferWatch {
 public:
  // `silenceLimit`: the longest a connected transfer may go without anything moving. `deadline`
  // ends the transfer whatever it does (TimePoint::max() for none). `start` is when the
  // transfer began; silence is counted from it until something first moves.
  TransferWatch(std::chrono::milliseconds silenceLimit, const TransferBounds& bounds, Clock::TimePoint deadline,
                Clock::TimePoint start);

  // The moment `bounds` allows an exchange started at `start` to last until: TimePoint::max()
  // when the bounds name no deadline.
  static Clock::TimePoint deadlineFrom(const TransferBounds& bounds, Clock::TimePoint start);

  // Takes in what the transfer has done by `now` (which never goes back); the bound the
  // transfer has just passed, or ExchangeLimit::none while it may go on. The deadline is
  // checked first, then the silence, then the rate.
  ExchangeLimit observe(const TransferProgress& progress, Clock::TimePoint now);

  // How long the caller may wait before it looks again: the time left to the deadline, but at
  // least 1 ms and at most `longestWait`.
  std::chrono::milliseconds nextWait(Clock::TimePoint now, std::chrono::milliseconds longestWait) const;

 private:
  bool movedSinceLastLook(const TransferProgress& progress) const;
  // Starts the rate's first window at the answer's first byte, and closes each full window.
  ExchangeLimit checkRate(std::size_t bytesReceived, Clock::TimePoint now);

  // Constant after construction.
  const std::chrono::milliseconds silenceLimit_;
  const Clock::TimePoint deadline_;
  const bool rateChecked_;
  const std::chrono::milliseconds rateWindow_;
  const std::size_t leastBytesPerWindow_;

  TransferProgress lastSeen_;
  Clock::TimePoint lastActivity_;
  // The rate is measured in windows from the answer's first byte on.
  bool answerBegun_ = false;
  Clock::TimePoint windowStart_;
  std::size_t windowStartBytes_ = 0;
};

}  // namespace nc
