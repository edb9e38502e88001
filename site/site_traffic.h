// How the program's requests share one site politely: spacing between request starts, holds
// while the site has asked for a pause, and a concurrency limit per host that follows the site's
// pushback (additive increase, multiplicative decrease).
//
// Every request to the site goes begin() ... end(). begin() waits for the host's turn: its
// in-flight requests below the current limit, the least spacing since the previous start (the
// larger of `delay` and 1 / `maxRequestsPerSecond`) passed, and no hold in force. end() tells how
// the answer went: with `adaptive`, a pushback (429, 503) halves the host's limit, at most once
// per limit's worth of answers (so one burst of refusals counts once), and every healthy answer
// raises it by 1/limit, so a full window of healthy answers adds one request, up to
// `maxConcurrency`. Counters say how often the site pushed back and how low the limit went.
//
// Every wait is bounded, and so is the run: a pause the site asks for through holdAsked() that is
// longer than one wait may last, or that would take the host's held time past `maxTotalHold`,
// is not kept; nor is a site that left `unansweredLimit` requests in a row without any answer
// waited for. Either way the traffic gives up on the site (halt() says why): from then on no
// turn is given and every wait ends at once, so that the run ends instead of waiting.
// Time is the given Clock's (the steady clock unless a test hands in its own). Thread-safe; one
// object is shared by every thread of a crawl or download.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/status.h"
#include "site/site_halt.h"

namespace nc {

// Requests to one host in a row without any answer after which its site is taken as down.
inline constexpr int kDefaultUnansweredLimit = 5;

struct TrafficOptions {
  std::chrono::milliseconds delay{0};  // least time between two request starts on one host
  double maxRequestsPerSecond = 0;     // per host; 0 = no limit
  int maxConcurrency = 0;              // requests in flight per host; 0 = no limit
  bool adaptive = false;               // the limit follows pushback (needs maxConcurrency)
  // The most time one host may hold the requests with the pauses it asks for, in all; unset =
  // no bound on the total (each pause is still bounded by holdAsked's `longest`).
  std::optional<std::chrono::seconds> maxTotalHold{};
  int unansweredLimit = kDefaultUnansweredLimit;  // 0 = a site is never taken as down
};

enum class AnswerKind {
  healthy,   // a whole 2xx answer
  pushback,  // 429 or 503: the site asks for less
  other,     // anything else (failures, other statuses): the limit stays
};

struct TrafficCounts {
  std::size_t pushbacks = 0;  // 429 and 503 answers
  std::size_t holds = 0;      // Retry-After pauses the host kept
  std::size_t decreases = 0;  // times a host's limit was halved
  int lowestLimit = 0;        // the lowest limit any host had (0: no limit in force)
};

class SiteTraffic {
 public:
  explicit SiteTraffic(TrafficOptions options = {}, Clock& clock = systemClock());
  SiteTraffic(const SiteTraffic&) = delete;
  SiteTraffic& operator=(const SiteTraffic&) = delete;

  // Waits for the turn of `url`'s host. False (and no turn taken) when `cancel` was set first,
  // or the traffic has given up on the site.
  bool begin(const std::string& url, const std::atomic<bool>* cancel) EXCLUDES(mutex_);
  // Ends a turn that begin() gave.
  void end(const std::string& url, AnswerKind answer) EXCLUDES(mutex_);
  // The site asked `url`'s host to pause for `pause` (a Retry-After): no request to the host
  // starts for `pause` from now when the pause is at most `longest` and the host's held time stays
  // within maxTotalHold; otherwise nothing is held, the traffic gives up on the site (waitTooLong)
  // and the failure says why.
  Status holdAsked(const std::string& url, std::chrono::milliseconds pause, std::chrono::milliseconds longest)
      EXCLUDES(mutex_);
  // Tells whether a request to `url`'s host found an answer (any HTTP status) or none at all
  // (`failure` says which and why); the unansweredLimit-th in a row without one gives up on the site
  // (notAnswering). An answer starts the count again.
  void noteAnswer(const std::string& url, bool answered, const std::string& failure) EXCLUDES(mutex_);
  // Sleeps for `pause` on the traffic's clock; false, at once, when `cancel` was set or the
  // traffic gave up on the site first.
  bool pause(std::chrono::milliseconds pause, const std::atomic<bool>* cancel) EXCLUDES(mutex_);

  // Whether the traffic gave up on the site, and why.
  bool halted() const { return halted_.load(std::memory_order_acquire); }
  SiteHalt halt() const EXCLUDES(mutex_);

  TrafficCounts counts() const EXCLUDES(mutex_);
  // The current concurrency limit of `url`'s host (0: none).
  int limitOf(const std::string& url) const EXCLUDES(mutex_);

 private:
  struct Host {
    int inFlight = 0;
    double limit = 0;  // 0 = none
    std::size_t answersSinceDecrease = 0;
    Clock::TimePoint nextStart{};
    Clock::TimePoint heldUntil{};
    Clock::Duration heldInAll{};  // the time its holds have kept it waiting
    int unansweredInARow = 0;
  };
  Host& hostLocked(const std::string& url) REQUIRES(mutex_);
  // Gives up on the site (the first reason stays) and wakes every wait; the caller notifies.
  void haltLocked(SiteHalt halt) REQUIRES(mutex_);

  const TrafficOptions options_;
  const Clock::Duration spacing_;
  Clock& clock_;
  mutable Mutex mutex_;
  CondVar changed_;
  int waiting_ GUARDED_BY(mutex_) = 0;  // threads in begin() waiting for their turn
  std::map<std::string, Host> hosts_ GUARDED_BY(mutex_);
  TrafficCounts counts_ GUARDED_BY(mutex_);
  SiteHalt halt_ GUARDED_BY(mutex_);
  std::atomic<bool> halted_{false};  // set once halt_ is
};

}  // namespace nc
