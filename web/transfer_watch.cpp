/*
 * Decides, from progress snapshots and times handed in by the caller, whether one transfer must
 * end. Each observe call checks the fixed deadline first, then silence since the last change in
 * any counter, then the received-byte rate. The rate is measured in fixed windows that open at the
 * answer's first byte. nextWait tells the caller how long to sleep before the next observe call.
 */
#include "web/transfer_watch.h"

#include <algorithm>

namespace nc {
namespace {

constexpr long kMillisecondsPerSecond = 1000;

}  // namespace

TransferWatch::TransferWatch(std::chrono::milliseconds silenceLimit, const TransferBounds& bounds,
                             Clock::TimePoint deadline, Clock::TimePoint start)
    : silenceLimit_(silenceLimit),
      deadline_(deadline),
      rateChecked_(bounds.minBytesPerSecond > 0 && bounds.rateWindowMs > 0),
      rateWindow_(std::max(1L, bounds.rateWindowMs)),
      leastBytesPerWindow_(static_cast<std::size_t>(bounds.minBytesPerSecond) *
                           static_cast<std::size_t>(std::max(1L, bounds.rateWindowMs)) /
                           static_cast<std::size_t>(kMillisecondsPerSecond)),
      lastActivity_(start),
      windowStart_(start) {}

Clock::TimePoint TransferWatch::deadlineFrom(const TransferBounds& bounds, Clock::TimePoint start) {
  // No deadline is a deadline that never comes.
  return bounds.deadlineMs > 0 ? start + std::chrono::milliseconds(bounds.deadlineMs) : Clock::TimePoint::max();
}

ExchangeLimit TransferWatch::observe(const TransferProgress& progress, Clock::TimePoint now) {
  // Comes before the other checks, so even a transfer that is still moving ends once the deadline
  // is reached.
  if (now >= deadline_) return ExchangeLimit::deadline;
  if (movedSinceLastLook(progress)) {
    lastSeen_ = progress;
    lastActivity_ = now;
  } else if (progress.connectedMicros > 0 && now - lastActivity_ > silenceLimit_) {
    return ExchangeLimit::silence;  // connected, but nothing moved for the whole limit
  }
  return checkRate(progress.bytesReceived, now);
}

std::chrono::milliseconds TransferWatch::nextWait(Clock::TimePoint now, std::chrono::milliseconds longestWait) const {
  const auto untilDeadline = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now);
  // For example, 250 ms left with longestWait 1000 ms gives 250 ms; a deadline already passed
  // gives 1 ms rather than a negative wait.
  return std::clamp(untilDeadline, std::chrono::milliseconds(1), longestWait);
}

bool TransferWatch::movedSinceLastLook(const TransferProgress& progress) const {
  return progress.bytesReceived != lastSeen_.bytesReceived || progress.bytesSent != lastSeen_.bytesSent ||
         progress.connectedMicros != lastSeen_.connectedMicros;
}

ExchangeLimit TransferWatch::checkRate(std::size_t bytesReceived, Clock::TimePoint now) {
  if (!rateChecked_) return ExchangeLimit::none;
  // The connection phase and the server's time before its first byte never count against the rate.
  if (!answerBegun_) {
    if (bytesReceived > 0) {
      answerBegun_ = true;
      windowStart_ = now;
      windowStartBytes_ = bytesReceived;
    }
    return ExchangeLimit::none;
  }
  // A window closes only at the first look at least rateWindow_ after it opened.
  if (now - windowStart_ < rateWindow_) return ExchangeLimit::none;
  // For example, a window opened at 10000 bytes and closed at 12000 bytes brought 2000, under the
  // default 3000, so the transfer ends.
  if (bytesReceived - windowStartBytes_ < leastBytesPerWindow_) return ExchangeLimit::rate;
  // The next window opens at this look, not at the end of the previous window.
  windowStart_ = now;
  windowStartBytes_ = bytesReceived;
  return ExchangeLimit::none;
}

}  // namespace nc
