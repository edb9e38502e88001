/*
 * Checks single requests to a site page, each against a local server on the loopback interface.
 * The tests cover how a 429 or 503 with Retry-After is waited out and counted in the SiteTraffic
 * passed in, how Retry-After values are read, how pauses between tries grow, that bodies are asked
 * for compressed and arrive decoded, that a slow transfer names the bound that ended it, and that
 * a proxy named in the environment carries the request. Where timing matters, the server records
 * when each request arrived.
 */
#include "site/site_request.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "demo-site/gzip_body.h"
#include "site/site_client.h"
#include "tests/support/loopback_server.h"
#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::chrono_literals;
using demo::gzipped;
using testing::LoopbackServer;
using testing::TestRequest;
using testing::TestResponse;
using Clock = std::chrono::steady_clock;

// A page that answers 429 (or 503) with `retryAfter` to its first `refusals` requests, then 200.
class PushingBackSite {
 public:
  // The handler takes its number n and increments count_ in one step, so concurrent requests each
  // get their own n. Requests up to refusals get the refusal; every later one gets 200.
  PushingBackSite(int status, std::string retryAfter, int refusals) {
    server_.route("/page", [this, status, retryAfter, refusals](const TestRequest&) {
      const int n = count_++;
      // The index is clamped, so arrivals past the eighth all overwrite the last slot.
      arrivals_[static_cast<std::size_t>(std::min(n, kArrivals - 1))] = Clock::now();
      if (n >= refusals) return TestResponse{200, "page", "text/html", {}};
      TestResponse refusal{status, "busy", "text/plain", {}};
      // An empty retryAfter sends no header at all. The backoff test relies on this so that only
      // the client's own pause spaces the tries.
      if (!retryAfter.empty()) refusal.headers.emplace_back("Retry-After", retryAfter);
      return refusal;
    });
    EXPECT_TRUE(server_.start());
  }
  std::string url() const { return server_.origin() + "/page"; }
  int count() const { return count_; }
  // Reads slots first and first+1, so it is meaningful only once first+2 requests have arrived.
  // For example, gap(0) is the time from the refused request to its retry.
  Clock::duration gap(int first) const { return arrivals_[first + 1] - arrivals_[first]; }

 private:
  static constexpr int kArrivals = 8;
  std::atomic<int> count_{0};
  std::array<Clock::time_point, kArrivals> arrivals_{};
  LoopbackServer server_;
};

SiteRequest requestOf(const std::string& url, SiteTraffic* traffic = nullptr) {
  SiteRequest request;
  request.url = url;
  request.traffic = traffic;
  return request;
}

// Each case refuses once and then answers, so exactly two requests arrive, with one pushback and
// one hold counted. Retry-After 1 must delay the retry by at least 900 ms, a margin below the full
// second. A past date asks for no wait, so its least gap is 0 ms.
TEST(SiteRequestTest, PushbackIsHonouredWithinTheBoundAndCounted) {
  struct Case {
    const char* name;
    int status;
    std::string retryAfter;
    std::chrono::milliseconds maxRetryAfter;
    std::chrono::milliseconds leastGap;  // between the refused request and the next
  };
  const Case cases[] = {
      {"429 with seconds", 429, "1", kDefaultMaxRetryAfter, 900ms},
      {"503 with seconds", 503, "1", kDefaultMaxRetryAfter, 900ms},
      {"429 with a date in the past", 429, "Wed, 21 Oct 2015 07:28:00 GMT", kDefaultMaxRetryAfter, 0ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PushingBackSite site(c.status, c.retryAfter, 1);
    SiteTraffic traffic;
    SiteSettings settings;
    settings.retry.pause = 1ms;
    settings.retry.maxRetryAfter = c.maxRetryAfter;
    const SiteReply reply = SiteClient(settings, &traffic).fetch(site.url(), nullptr);
    EXPECT_TRUE(reply.ok());
    EXPECT_EQ(site.count(), 2);
    EXPECT_GE(site.gap(0), c.leastGap);
    // The upper bound catches a wait far longer than the one the site asked for.
    EXPECT_LT(site.gap(0), 30s);
    EXPECT_EQ(traffic.counts().pushbacks, 1u);
    EXPECT_EQ(traffic.counts().holds, 1u);
  }
}

// A past date yields 0, not a negative. A negative result marks a value that could not be read,
// including empty text and negative seconds.
TEST(SiteRequestTest, RetryAfterReadsSecondsAndDates) {
  EXPECT_EQ(parseRetryAfter("120"), 120s);
  EXPECT_EQ(parseRetryAfter("0"), 0s);
  EXPECT_EQ(parseRetryAfter("Wed, 21 Oct 2015 07:28:00 GMT"), 0s);
  EXPECT_GT(parseRetryAfter("Fri, 01 Jan 2100 00:00:00 GMT"), 0s);
  EXPECT_LT(parseRetryAfter("soon"), 0s);
  EXPECT_LT(parseRetryAfter(""), 0s);
  EXPECT_LT(parseRetryAfter("-5"), 0s);
}

// Three 503s without Retry-After and then 200. Four attempts cover the three refusals plus the
// success. Each check uses the lowest value its randomised pause can take.
TEST(SiteRequestTest, BackoffGrowsBetweenTries) {
  PushingBackSite site(503, "", 3);
  SiteSettings settings;
  settings.retry.maxAttempts = 4;
  settings.retry.pause = 200ms;
  const SiteReply reply = SiteClient(settings).fetch(site.url(), nullptr);
  EXPECT_TRUE(reply.ok());
  // 200 ms, 400 ms, 800 ms, each drawn between half and one and a half of it.
  EXPECT_GE(site.gap(0), 100ms);
  EXPECT_GE(site.gap(1), 200ms);
  EXPECT_GE(site.gap(2), 400ms);
}

// The 100000-byte body goes out gzipped with an exact Content-Length. The reply must equal the
// original bytes. The recorded request head must offer gzip and br, never identity, and carry a
// User-Agent.
TEST(SiteRequestTest, SitePagesAskForGzipAndBrotliAndArriveDecoded) {
  const std::string page(100000, 'z');
  const std::string sent = gzipped(page);
  testing::RecordingRawServer server("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                     std::to_string(sent.size()) + "\r\n\r\n" + sent);
  const SiteReply reply = requestSitePage(requestOf(server.origin() + "/"));
  EXPECT_TRUE(reply.ok());
  EXPECT_EQ(reply.body.str(), page);
  EXPECT_NE(server.lastHead().find("Accept-Encoding: gzip, br\r\n"), std::string::npos);
  EXPECT_EQ(server.lastHead().find("identity"), std::string::npos);
  EXPECT_NE(server.lastHead().find("User-Agent: "), std::string::npos);
}

TEST(SiteRequestTest, ABoundThatEndsARequestNamesItselfInTheFailure) {
  // The URL is filled in later, once the server exists and its origin is known.
  SiteRequest request = requestOf("");
  // The server promises 1000 bytes but sends one byte every 100 ms, about 10 bytes/s. MSG_NOSIGNAL
  // keeps a send on a closed connection from raising SIGPIPE, so the loop simply returns once the
  // client has gone.
  testing::RawServer trickle([](int socket) {
    testing::RawServer::readRequestHead(socket);
    testing::RawServer::writeAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
    for (int step = 0; step < 100; ++step) {
      if (::send(socket, "x", 1, MSG_NOSIGNAL) != 1) return;
      testing::sleepFor(100ms);
    }
  });
  request.url = trickle.origin() + "/";
  // At least 100 bytes/s measured over 500 ms. The trickle falls short of this, so the failure
  // names both numbers and the status already received.
  request.bounds = TransferBounds{100, 500, 0};
  const SiteReply reply = requestSitePage(request);
  EXPECT_FALSE(reply.ok());
  EXPECT_EQ(reply.failure(), "too slow: less than 100 bytes/s over 500 ms after HTTP 200");
}

// Sets http_proxy (and clears no_proxy) for one test.
class ProxyVariable {
 public:
  // Saves http_proxy, no_proxy and NO_PROXY, then unsets all three so that no exclusion list can
  // bypass the proxy. After that it sets http_proxy. The destructor restores each saved value, or
  // unsets it if it was absent.
  explicit ProxyVariable(const std::string& value) {
    for (const char* name : {"http_proxy", "no_proxy", "NO_PROXY"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(name);
    }
    setenv("http_proxy", value.c_str(), 1);
  }
  ~ProxyVariable() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

 private:
  // The names are string literals, so the const char* pointers stay valid for the object's life.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The request names novel.example with the site's port. The "through" body can come back only if
// the proxy, built with the site's port, forwarded the request. The single head the proxy recorded
// must carry that host.
TEST(SiteRequestTest, TheProxyTheEnvironmentNamesCarriesTheSiteTraffic) {
  LoopbackServer site;
  site.route("/page", [](const TestRequest&) { return TestResponse{200, "through", "text/html", {}}; });
  ASSERT_TRUE(site.start());
  testing::LoopbackProxy proxy(site.port());
  ProxyVariable variable("http://" + proxy.address());
  SiteRequest request = requestOf("http://novel.example:" + std::to_string(site.port()) + "/page");
  // This read must come after ProxyVariable has set the environment, or the proxy would not be
  // picked up.
  request.proxy = ProxyConfig::fromEnvironment();
  const SiteReply reply = requestSitePage(request);
  EXPECT_TRUE(reply.ok()) << reply.failure();
  EXPECT_EQ(reply.body.str(), "through");
  ASSERT_EQ(proxy.heads().size(), 1u);
  EXPECT_NE(proxy.heads()[0].find("novel.example"), std::string::npos);
}

}  // namespace
}  // namespace nc
