/*
 * Makes one GET request: requestSitePage builds an HttpExchangeRequest from a SiteRequest, runs it
 * on this thread's HttpClient and turns the typed outcome and the status into a SiteReply with a
 * failure reason. requestSitePageWithRetries repeats that after a pause while the reply is not ok,
 * and the pause is cut into short sleeps so that the cancel token ends it early.
 */
#include "catalogue/site_request.h"

#include <algorithm>
#include <string>
#include <thread>

#include "text/code_page.h"
#include "web/http_client.h"
#include "web/web_request.h"

namespace nc {
namespace {

constexpr int kFirstSuccessStatus = 200;
constexpr int kLastSuccessStatus = 299;
constexpr long kMillisecondsPerSecond = 1000;
// A cancel ends a pause after at most about one slice.
constexpr std::chrono::milliseconds kPauseSlice{20};

bool cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load();
}

// Sleeps for `pause`, waking early when the cancel token is set.
void pauseUnlessCancelled(std::chrono::milliseconds pause, const std::atomic<bool>* cancel) {
  const auto deadline = std::chrono::steady_clock::now() + pause;
  while (!cancelled(cancel) && std::chrono::steady_clock::now() < deadline) {
    // A pause shorter than a slice is slept as one sleep of its own length.
    std::this_thread::sleep_for(std::min(kPauseSlice, pause));
  }
}

}  // namespace

SiteReply requestSitePage(const SiteRequest& request) {
  SiteReply reply;
  // A cancelled request fails before anything is sent.
  if (cancelled(request.cancel)) {
    reply.failure = "stopped";
    return reply;
  }
  if (!httpServiceAvailable()) {
    reply.failure = "no HTTP service";
    return reply;
  }
  HttpExchangeRequest exchange;
  exchange.url = textToUtf8(request.url);
  exchange.verb = "GET";
  // What a browser sends, as the request routine would; the site serves its pages to browsers.
  exchange.headerLines = defaultGetHeaderLines();
  if (!request.referer.empty()) exchange.headerLines.push_back("Referer: " + textToUtf8(request.referer));
  // Redirects are not followed, so a 3xx reply is outside 200..299 and fails as, say, "HTTP 301".
  exchange.followRedirects = false;
  const int timeoutSeconds = request.timeoutSeconds > 0 ? request.timeoutSeconds : kDefaultTimeoutSeconds;
  // For example, 30 seconds gives a timeout of 30000 ms; zero or a negative value takes
  // kDefaultTimeoutSeconds.
  exchange.timeoutMs = static_cast<long>(timeoutSeconds) * kMillisecondsPerSecond;
  exchange.cancel = request.cancel;
  exchange.bodyLimit = request.bodyLimit;
  HttpExchangeResult result = HttpClient::forThisThread().perform(exchange);
  reply.status = static_cast<int>(result.statusCode);
  switch (result.outcome) {
    case ExchangeOutcome::badUrl:
      reply.failure = "not an http(s) URL: " + exchange.url;
      return reply;
    case ExchangeOutcome::notSent:
      reply.failure = "no connection: refused, unreachable, TLS failure or send failure";
      return reply;
    case ExchangeOutcome::noResponse:
      reply.failure = "no response: timed out or the connection closed";
      return reply;
    case ExchangeOutcome::readFailed:
      // A body cut short or too long is nothing usable.
      reply.failure = "body cut short after HTTP " + std::to_string(reply.status);
      return reply;
    case ExchangeOutcome::complete:
      break;
  }
  // Only a complete exchange gets here; its body is kept even when the status makes the reply
  // fail.
  reply.ok = reply.status >= kFirstSuccessStatus && reply.status <= kLastSuccessStatus;
  if (!reply.ok) reply.failure = "HTTP " + std::to_string(reply.status);
  reply.body = ByteSet(std::move(result.body));
  return reply;
}

SiteReply requestSitePageWithRetries(const SiteRequest& request, const RetryPolicy& policy) {
  SiteReply reply;
  // A maxAttempts below 1 still makes one attempt.
  for (int attempt = 1; attempt <= std::max(1, policy.maxAttempts); ++attempt) {
    if (attempt > 1) pauseUnlessCancelled(policy.pause, request.cancel);
    // A cancel ends the tries and returns the last reply received.
    if (cancelled(request.cancel)) break;
    reply = requestSitePage(request);
    if (reply.ok) break;
  }
  return reply;
}

}  // namespace nc
