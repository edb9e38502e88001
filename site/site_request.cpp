/*
 * Performs one GET of a site page and turns the exchange's result into a SiteReply.
 * requestSitePage checks cancellation and the HTTP service, builds the exchange with exchangeFor,
 * asks the SiteTraffic for a turn, performs the exchange on the thread's HttpClient, and reports
 * back to the traffic how the answer went. outcomeOf maps the exchange outcome and status to a
 * message, using boundFailure when a transfer bound ended it. On 429 or 503 the Retry-After header
 * is found by headerValueOf and read by parseRetryAfter.
 */
#include "site/site_request.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>
#include <string_view>

#include "site/site_failure.h"
#include "web/http_client.h"
#include "web/web_request.h"

namespace nc {
namespace {

constexpr int kFirstSuccessStatus = 200;
constexpr int kLastSuccessStatus = 299;
constexpr int kTooManyRequests = 429;
constexpr int kServiceUnavailable = 503;
constexpr long kMillisecondsPerSecond = 1000;
constexpr std::chrono::seconds kLongestRetryAfter{86400};  // before the policy's bound applies

// A null token means the request cannot be cancelled.
bool cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load();
}

// The browser's header lines, but for Accept-Encoding, which the exchange sets itself.
const std::vector<std::string>& siteHeaderLines() {
  // Built once on first use; local static initialisation is thread-safe, so concurrent first calls
  // share one list.
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> kept;
    for (const std::string& line : defaultGetHeaderLines()) {
      // rfind at position 0 is a case-sensitive prefix test, so only lines starting exactly with
      // "Accept-Encoding:" are dropped.
      if (line.rfind("Accept-Encoding:", 0) != 0) kept.push_back(line);
    }
    return kept;
  }();
  return lines;
}

// The value of the first header `name` in a raw header block (name compared without case).
std::string headerValueOf(const std::string& block, std::string_view name) {
  // Walks the block line by line on "\n"; a line matches when the name is followed directly by
  // ':'. Blanks around the value and a trailing '\r' are trimmed, so "retry-after:  120\r" gives
  // "120". An absent header gives an empty string, which parseRetryAfter turns into -1.
  std::size_t lineStart = 0;
  while (lineStart < block.size()) {
    std::size_t lineEnd = block.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = block.size();
    const std::string_view line(block.data() + lineStart, lineEnd - lineStart);
    if (line.size() > name.size() && line[name.size()] == ':') {
      bool same = true;
      for (std::size_t i = 0; i < name.size() && same; ++i) {
        same = std::tolower(static_cast<unsigned char>(line[i])) == std::tolower(static_cast<unsigned char>(name[i]));
      }
      if (same) {
        std::string_view value = line.substr(name.size() + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) {
          value.remove_suffix(1);
        }
        return std::string(value);
      }
    }
    lineStart = lineEnd + 1;
  }
  return {};
}

std::string duration(long milliseconds) {
  // 1500 gives "1500 ms", 30000 gives "30 s".
  if (milliseconds % kMillisecondsPerSecond != 0) return std::to_string(milliseconds) + " ms";
  return std::to_string(milliseconds / kMillisecondsPerSecond) + " s";
}

// Why an exchange that a bound ended failed.
std::string boundFailure(const HttpExchangeResult& result, const SiteRequest& request) {
  // Silence and none give an empty string: outcomeOf reports silence with its own timeout message
  // and treats empty as no bound.
  switch (result.limit) {
    case ExchangeLimit::rate:
      return "too slow: less than " + std::to_string(request.bounds.minBytesPerSecond) + " bytes/s over " +
             duration(request.bounds.rateWindowMs);
    case ExchangeLimit::deadline:
      return "not done within the deadline of " + duration(request.bounds.deadlineMs);
    case ExchangeLimit::size:
      return "page larger than " + std::to_string(request.bodyLimit) + " bytes";
    case ExchangeLimit::silence:
    case ExchangeLimit::none:
      break;
  }
  return {};
}

}  // namespace

std::chrono::milliseconds parseRetryAfter(std::string_view value) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // All-digit values are delay-seconds; every step clamps to one day, so even twenty nines cannot
  // overflow and give 86400 s.
  if (!value.empty() && std::all_of(value.begin(), value.end(), isDigit)) {
    long long secondsValue = 0;
    for (char c : value) {
      secondsValue = std::min<long long>(secondsValue * 10 + (c - '0'), kLongestRetryAfter.count());
    }
    return std::chrono::seconds(secondsValue);
  }
  std::tm parts{};
  const std::string text(value);
  // Otherwise only the fixed HTTP date form is accepted, parsed with POSIX strptime; any text left
  // after it refuses the value.
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
  if (end == nullptr || *end != '\0') return std::chrono::milliseconds(-1);
  // timegm reads the fields as UTC; a past date clamps to 0, and one more than a day ahead to
  // 86400 s.
  const std::time_t when = timegm(&parts);
  const std::time_t now = std::time(nullptr);
  const long long wait =
      std::clamp<long long>(static_cast<long long>(when) - static_cast<long long>(now), 0, kLongestRetryAfter.count());
  return std::chrono::seconds(wait);
}

namespace {

// The exchange that asks for `request`'s page as a browser would (the site serves its pages to
// browsers), without following redirects.
HttpExchangeRequest exchangeFor(const SiteRequest& request, int timeoutSeconds) {
  HttpExchangeRequest exchange;
  exchange.url = request.url;
  exchange.verb = "GET";
  // A copy of the shared list, so adding the Referer below leaves the shared one unchanged.
  exchange.headerLines = siteHeaderLines();
  if (!request.referer.empty()) exchange.headerLines.push_back("Referer: " + request.referer);
  // Compression is asked for through this field, which is why siteHeaderLines drops the browser's
  // own Accept-Encoding line.
  exchange.acceptEncoding = std::string(kSiteAcceptEncoding);
  exchange.followRedirects = false;
  // 30 s becomes 30000 ms.
  exchange.timeoutMs = static_cast<long>(timeoutSeconds) * kMillisecondsPerSecond;
  exchange.cancel = request.cancel;
  exchange.bodyLimit = request.bodyLimit;
  exchange.bounds = request.bounds;
  exchange.proxy = request.proxy.proxyFor(exchange.url);
  exchange.verifyTls = request.checkCertificates;
  return exchange;
}

// A page the site gave no answer for: `kind` (kNoConnectionReason or kNoResponseReason) and why.
Status unanswered(std::string_view kind, const std::string& why) {
  return Status::failure(std::string(kind) + ": " + why);
}

// Why an exchange that gave `status` is no usable page, or ok.
Status outcomeOf(const HttpExchangeResult& result, int status, const SiteRequest& request, int timeoutSeconds) {
  // Computed once for all cases; empty when no bound ended the exchange.
  const std::string bound = boundFailure(result, request);
  switch (result.outcome) {
    case ExchangeOutcome::badUrl:
      return Status::failure("not an http(s) URL: " + request.url);
    case ExchangeOutcome::notSent:
      if (result.certificateRejected) {
        return unanswered(kNoConnectionReason, "the site's certificate was not accepted: " + result.transferFailure);
      }
      return unanswered(kNoConnectionReason, result.transferFailure.empty()
                                                 ? std::string("refused, unreachable, TLS failure or send failure")
                                                 : result.transferFailure);
    case ExchangeOutcome::noResponse:
      if (result.limit == ExchangeLimit::silence) {
        return unanswered(kNoResponseReason, "timed out after " + std::to_string(timeoutSeconds) + " s");
      }
      if (!bound.empty()) return unanswered(kNoResponseReason, bound);
      return unanswered(kNoResponseReason,
                        result.transferFailure.empty() ? std::string("the connection closed") : result.transferFailure);
    case ExchangeOutcome::readFailed:
      // A body cut short or too long is nothing usable.
      return Status::failure((bound.empty() ? "body cut short" : bound) + " after HTTP " + std::to_string(status));
    case ExchangeOutcome::complete:
      break;
  }
  // Only a complete exchange reaches this test; since redirects are not followed, a 301 fails as
  // "HTTP 301".
  if (status < kFirstSuccessStatus || status > kLastSuccessStatus) {
    return Status::failure("HTTP " + std::to_string(status));
  }
  return Status::ok();
}

}  // namespace

SiteReply requestSitePage(const SiteRequest& request) {
  SiteReply reply;
  // Checked before anything is sent, so a stopped job makes no request and takes no turn.
  if (cancelled(request.cancel)) {
    reply.outcome = Status::failure("stopped");
    return reply;
  }
  if (!httpServiceAvailable()) {
    reply.outcome = Status::failure("no HTTP service");
    return reply;
  }
  // A zero or negative timeout falls back to the default.
  const int timeoutSeconds = request.timeoutSeconds > 0 ? request.timeoutSeconds : kDefaultTimeoutSeconds;
  const HttpExchangeRequest exchange = exchangeFor(request, timeoutSeconds);
  // When begin refuses, the request is reported as stopped and end is not called for it.
  if (request.traffic != nullptr && !request.traffic->begin(exchange.url, request.cancel)) {
    reply.outcome = Status::failure("stopped");
    return reply;
  }
  HttpExchangeResult result = HttpClient::forThisThread().perform(exchange);
  reply.status = static_cast<int>(result.statusCode);
  reply.outcome = outcomeOf(result, reply.status, request, timeoutSeconds);
  const bool whole = result.outcome == ExchangeOutcome::complete;
  // Pushback needs a whole response, so a 503 whose body was cut short reports as other.
  reply.pushback = whole && (reply.status == kTooManyRequests || reply.status == kServiceUnavailable);
  // Only pushback replies read Retry-After; all others keep retryAfter at -1.
  if (reply.pushback) reply.retryAfter = parseRetryAfter(headerValueOf(result.headerBlock, "Retry-After"));
  // Each request that passed begin reports back exactly once: healthy, pushback or other.
  if (request.traffic != nullptr) {
    request.traffic->end(exchange.url, reply.ok()       ? AnswerKind::healthy
                                       : reply.pushback ? AnswerKind::pushback
                                                        : AnswerKind::other);
  }
  // The body is moved out of the result only for a complete exchange, whatever its status.
  if (whole) reply.body = ByteSet(std::move(result.body));
  return reply;
}

}  // namespace nc
