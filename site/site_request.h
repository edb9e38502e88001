// One GET request to the novel site, as the site client makes it, and the policy of trying a
// failed one again.
//
// The request goes straight to the HTTP exchange (numeric status, typed outcome): the browser's
// usual request headers, except that gzip and brotli answers are asked for and decoded (the
// page limit counts the decoded bytes, so a compression bomb fails like any page too large);
// an optional referer, no redirects, no cookies, no charset decoding of the reply. Each request
// is held to its TransferBounds, goes through the proxy its ProxyConfig names for the URL, and
// takes its turn from the SiteTraffic, when one is given. The cancel token aborts a request in
// flight. Safe from any thread; each call is self-contained (the thread's connections are
// reused underneath).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

#include "base/status.h"
#include "site/site_traffic.h"
#include "text/text.h"
#include "web/proxy_config.h"
#include "web/transfer_bounds.h"

namespace nc {

// Listing, index and chapter pages are a few kilobytes to a few megabytes; a page far beyond
// that is an attack or a fault, and reading it whole would cost memory for nothing.
inline constexpr std::size_t kDefaultPageLimitBytes = 16u * 1024u * 1024u;
// The content codings asked for.
inline constexpr std::string_view kSiteAcceptEncoding = "gzip, br";

// What one request of a site page gave.
struct SiteReply {
  // Ok when a response with a success status (2xx) arrived whole; else why not, in UTF-8, with the
  // transfer library's own reason where it gave one ("HTTP 503", "no response: timed out after
  // 30 s", "no connection: Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to
  // server (Connection refused)").
  Status outcome = Status::failure("not requested");
  int status = 0;         // HTTP status, 0 when no response arrived
  ByteSet body;           // the body as received, decoded (empty on failure)
  bool pushback = false;  // 429 or 503: the site asks for fewer requests
  // The pause the answer's Retry-After asks for (seconds, or a date); negative when none.
  std::chrono::milliseconds retryAfter{-1};

  bool ok() const { return outcome.isOk(); }
  const std::string& failure() const { return outcome.reason(); }
};

struct SiteRequest {
  std::string url;         // UTF-8
  std::string referer;     // sent as the Referer header when not empty (UTF-8)
  int timeoutSeconds = 0;  // longest silence; 0 = the request routine's default
  // A longer body is not read on: the reply fails. The pages of the site are far smaller.
  std::size_t bodyLimit = kDefaultPageLimitBytes;
  TransferBounds bounds;
  ProxyConfig proxy;               // direct unless it names a proxy for the URL
  SiteTraffic* traffic = nullptr;  // spacing, holds and concurrency; null = none
  const std::atomic<bool>* cancel = nullptr;
  bool checkCertificates = false;  // the server's certificate chain and name; off, any is taken
};

SiteReply requestSitePage(const SiteRequest& request);

inline constexpr std::chrono::milliseconds kDefaultMaxRetryPause{10000};
inline constexpr std::chrono::milliseconds kDefaultMaxRetryAfter{60000};

// How often a failed page request is tried in all, and the pauses between tries: `pause` before
// the second, doubled before each later one up to `maxPause`, each drawn at random between half
// and one and a half of that (so that threads refused together do not come back together). A
// pushback's Retry-After, up to `maxRetryAfter`, lengthens the pause and holds the whole host.
struct RetryPolicy {
  int maxAttempts = 3;
  std::chrono::milliseconds pause{300};
  std::chrono::milliseconds maxPause = kDefaultMaxRetryPause;
  std::chrono::milliseconds maxRetryAfter = kDefaultMaxRetryAfter;
};

// The pause a Retry-After value asks for: delay-seconds, or an HTTP date (0 when past); negative
// when the value is neither.
std::chrono::milliseconds parseRetryAfter(std::string_view value);

}  // namespace nc
