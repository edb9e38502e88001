/*
 * Keeps one Host record per scheme, host and port in hosts_, made on first use by hostLocked, and
 * passes every request thread through begin() and end() under one mutex. begin() loops on the
 * condition variable until the host has a free slot and both its next start and any hold have
 * passed; end() frees the slot and, when adaptive, moves the limit. holdAsked() and noteAnswer()
 * either lengthen a host's hold or record the first halt, after which begin() and pause() return
 * false at once. Each of them notifies so that sleeping waits look at the change.
 */
#include "site/site_traffic.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "web/url_parts.h"

namespace nc {
namespace {

// A set cancel token does not notify the condition variable, so waits wake at least this often to
// look at it; a cancel is seen within about 20 ms.
constexpr std::chrono::milliseconds kCancelCheck{20};
constexpr double kDecreaseFactor = 0.5;

// "scheme://authority" of a URL: all that its host key depends on.
std::string_view originPrefix(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return {};
  return url.substr(0, url.find_first_of("/?#", schemeEnd + 3));
}

std::string hostKey(const std::string& url) {
  // Every request of a download goes to one site: the key of the thread's last URL is kept, and
  // a URL that starts with the same scheme and authority has the same key without a parse.
  thread_local std::string lastPrefix;
  // The cache is per thread, so it needs no lock.
  thread_local std::string lastKey;
  const std::string_view prefix = originPrefix(url);
  if (!prefix.empty() && prefix == lastPrefix) return lastKey;
  const UrlParts parts = parseHttpUrl(url);
  // An unparsable URL keys to the empty string, so all such URLs share one Host record; the cache
  // is left as it was.
  if (!parts.valid()) return {};
  lastPrefix = prefix;
  // The port is part of the key, so two ports of one host are spaced and limited apart.
  lastKey = parts.scheme + "://" + parts.host + ":" + parts.port;
  return lastKey;
}

// Longer than any run waits for one request; a smaller rate's 1 / rate would not fit the clock's
// ticks, and the spacing must never wrap to nothing.
constexpr std::chrono::hours kLongestSpacing{24 * 365};

// The larger of the fixed delay and one request's share of the rate: a delay of 200 ms with 2
// requests per second gives max(200 ms, 500 ms) = 500 ms. A tiny rate is capped at kLongestSpacing
// before the cast.
std::chrono::steady_clock::duration spacingOf(const TrafficOptions& options) {
  std::chrono::steady_clock::duration spacing = options.delay;
  if (options.maxRequestsPerSecond > 0) {
    const double seconds =
        std::min(1.0 / options.maxRequestsPerSecond, std::chrono::duration<double>(kLongestSpacing).count());
    const auto perRequest =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    spacing = std::max(spacing, perRequest);
  }
  return spacing;
}

constexpr std::chrono::seconds kOneHour{3600};
constexpr std::chrono::seconds kOneMinute{60};

// A whole number of hours or minutes as such ("24 h", "3 min"), anything else in seconds.
std::string spoken(std::chrono::seconds duration) {
  const auto count = duration.count();
  // 7200 gives "2 h", 180 gives "3 min", 90 gives "90 s" and 0 gives "0 s".
  if (count > 0 && count % kOneHour.count() == 0) return std::to_string(count / kOneHour.count()) + " h";
  if (count > 0 && count % kOneMinute.count() == 0) return std::to_string(count / kOneMinute.count()) + " min";
  return std::to_string(count) + " s";
}

// Whole seconds, a part of one counting as one.
std::chrono::seconds secondsOf(Clock::Duration duration) {
  // 1.2 s gives 2 s, so a reported wait is never shorter than the real one.
  return std::chrono::ceil<std::chrono::seconds>(duration);
}

// overTotal picks the message: one pause over its own bound, or a sum over maxTotalHold, naming
// the time already waited only when it is positive.
SiteHalt waitTooLong(std::chrono::seconds asked, std::chrono::seconds bound, bool overTotal,
                     std::chrono::seconds waited) {
  SiteHalt halt;
  halt.kind = SiteHalt::Kind::waitTooLong;
  halt.asked = asked;
  halt.bound = bound;
  halt.overTotal = overTotal;
  halt.reason = "the site asks to wait " + spoken(asked);
  if (!overTotal) {
    halt.reason += ", longer than the " + spoken(bound) + " one wait may last";
  } else {
    if (waited.count() > 0) halt.reason += " more after " + spoken(waited) + " of waits";
    halt.reason += ", beyond the " + spoken(bound) + " this run may wait in all";
  }
  return halt;
}

}  // namespace

SiteTraffic::SiteTraffic(TrafficOptions options, Clock& clock)
    : options_(options), spacing_(spacingOf(options)), clock_(clock) {}

// A new host starts at the configured concurrency as its limit, folded into lowestLimit; a known
// host keeps its own, possibly lowered, limit.
SiteTraffic::Host& SiteTraffic::hostLocked(const std::string& url) {
  auto [host, added] = hosts_.try_emplace(hostKey(url));
  if (added && options_.maxConcurrency > 0) {
    host->second.limit = options_.maxConcurrency;
    if (counts_.lowestLimit == 0 || options_.maxConcurrency < counts_.lowestLimit) {
      counts_.lowestLimit = options_.maxConcurrency;
    }
  }
  return host->second;
}

bool SiteTraffic::begin(const std::string& url, const std::atomic<bool>* cancel) {
  MutexLock lock(mutex_);
  Host& host = hostLocked(url);
  for (;;) {
    if ((cancel != nullptr && cancel->load()) || halt_) return false;
    const auto now = clock_.now();
    // The limit is a double and truncates here: a limit of 2.7 lets 2 requests fly.
    const bool slotFree = host.limit <= 0 || host.inFlight < std::max(1, static_cast<int>(host.limit));
    const auto turn = std::max(host.nextStart, host.heldUntil);
    if (slotFree && now >= turn) {
      ++host.inFlight;
      // The spacing counts from this start, so a host idle for long starts at once.
      host.nextStart = now + spacing_;
      return true;
    }
    // A freed slot wakes the wait; the turn and the cancel token are looked at in slices.
    const auto wake = slotFree ? std::min(turn, now + kCancelCheck) : now + kCancelCheck;
    // waiting_ counts sleepers in begin() and pause(), so that end() may skip the notify.
    ++waiting_;
    clock_.waitUntil(changed_, mutex_, wake);
    --waiting_;
  }
}

void SiteTraffic::end(const std::string& url, AnswerKind answer) {
  bool wake = false;
  {
    MutexLock lock(mutex_);
    // Read under the lock, so a waiter that went to sleep before this end() is woken.
    wake = waiting_ > 0;
    Host& host = hostLocked(url);
    // inFlight never goes below zero, even if end() comes more often than begin().
    if (host.inFlight > 0) --host.inFlight;
    if (answer == AnswerKind::pushback) ++counts_.pushbacks;
    if (options_.adaptive && host.limit > 0) {
      ++host.answersSinceDecrease;
      if (answer == AnswerKind::pushback) {
        // Answers to requests sent before the last decrease tell nothing new.
        if (host.answersSinceDecrease >= static_cast<std::size_t>(host.limit)) {
          // Halving keeps at least 1: 1.5 becomes 1, and 1 stays 1.
          host.limit = std::max(1.0, host.limit * kDecreaseFactor);
          host.answersSinceDecrease = 0;
          ++counts_.decreases;
          counts_.lowestLimit = std::min(counts_.lowestLimit, static_cast<int>(host.limit));
        }
      } else if (answer == AnswerKind::healthy) {
        // From 2, healthy answers give 2.5, 2.9, 3.24: about one whole step per window of answers,
        // capped at maxConcurrency. Other answers only count toward answersSinceDecrease.
        host.limit = std::min<double>(options_.maxConcurrency, host.limit + 1.0 / host.limit);
      }
    }
  }
  if (wake) changed_.notifyAll();  // nobody waits for a slot most of the time
}

Status SiteTraffic::holdAsked(const std::string& url, std::chrono::milliseconds pause,
                              std::chrono::milliseconds longest) {
  Status held;
  {
    MutexLock lock(mutex_);
    Host& host = hostLocked(url);
    const auto now = clock_.now();
    // Holds overlap rather than add: when held until now + 10 s, a 4 s pause adds 0, a 15 s pause
    // adds 5 s to heldInAll, and with no hold in force the whole pause is added.
    const auto until = std::max(host.heldUntil, now + pause);
    const auto added = until - std::max(host.heldUntil, now);  // what this pause adds to the hold
    if (halt_) {
      held = Status::failure(halt_.reason);
    } else if (pause > longest) {
      // A pause over `longest` halts before the total is looked at, even when the total would
      // allow it.
      haltLocked(waitTooLong(secondsOf(pause), secondsOf(longest), false, {}));
    } else if (options_.maxTotalHold && host.heldInAll + added > *options_.maxTotalHold) {
      // The total bound is checked against what this pause adds, not against the whole pause.
      haltLocked(waitTooLong(secondsOf(added), *options_.maxTotalHold, true, secondsOf(host.heldInAll)));
    } else {
      host.heldUntil = until;
      host.heldInAll += added;
      ++counts_.holds;
    }
    // A halt set just now fails this call too, so the caller gets the reason in either branch.
    if (halt_ && held.isOk()) held = Status::failure(halt_.reason);
  }
  changed_.notifyAll();
  return held;
}

void SiteTraffic::noteAnswer(const std::string& url, bool answered, const std::string& failure) {
  {
    MutexLock lock(mutex_);
    Host& host = hostLocked(url);
    if (answered) {
      // Any answer clears the streak; the return skips the notify, since no wait depends on it.
      host.unansweredInARow = 0;
      return;
    }
    ++host.unansweredInARow;
    // With unansweredLimit 5, the fifth unanswered request in a row halts; later ones return here
    // because halt_ is set.
    if (halt_ || options_.unansweredLimit <= 0 || host.unansweredInARow < options_.unansweredLimit) return;
    SiteHalt halt;
    halt.kind = SiteHalt::Kind::notAnswering;
    halt.reason = "the site stopped answering: " + std::to_string(host.unansweredInARow) + " requests in a row to " +
                  hostKey(url) + " found no answer (the last: " + failure + ")";
    haltLocked(std::move(halt));
  }
  changed_.notifyAll();
}

bool SiteTraffic::pause(std::chrono::milliseconds pause, const std::atomic<bool>* cancel) {
  MutexLock lock(mutex_);
  // The end time is fixed at entry, so waking on each slice does not stretch the pause.
  const auto until = clock_.now() + pause;
  for (;;) {
    if ((cancel != nullptr && cancel->load()) || halt_) return false;
    const auto now = clock_.now();
    if (now >= until) return true;
    ++waiting_;
    clock_.waitUntil(changed_, mutex_, std::min(until, now + kCancelCheck));
    --waiting_;
  }
}

void SiteTraffic::haltLocked(SiteHalt halt) {
  // The first halt stays; later ones, from any host, are dropped.
  if (halt_) return;
  halt_ = std::move(halt);
  // Release pairs with the acquire load in halted(), which reads without the lock.
  halted_.store(true, std::memory_order_release);
}

SiteHalt SiteTraffic::halt() const {
  MutexLock lock(mutex_);
  return halt_;
}

TrafficCounts SiteTraffic::counts() const {
  MutexLock lock(mutex_);
  return counts_;
}

int SiteTraffic::limitOf(const std::string& url) const {
  MutexLock lock(mutex_);
  const auto found = hosts_.find(hostKey(url));
  // A host never seen reports the configured maxConcurrency, the limit hostLocked would give it.
  if (found == hosts_.end()) return options_.maxConcurrency;
  // Truncates: a limit of 2.9 reports 2.
  return static_cast<int>(found->second.limit);
}

}  // namespace nc
