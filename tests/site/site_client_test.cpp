// The site client's bounds on waiting: a pause the site asks for is kept only within one wait's
// bound and the run's total, and a site that leaves several requests in a row without any answer
// is given up. Once given up, no request is made any more.
#include "site/site_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_server.h"
#include "tests/support/manual_clock.h"

namespace nc {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::RawServer;
using testing::TestRequest;
using testing::TestResponse;

SiteSettings settingsFor(const std::string& origin, int attempts) {
  SiteSettings settings;
  settings.origin = origin;
  settings.retry.maxAttempts = attempts;
  settings.retry.pause = 0ms;
  return settings;
}

// Moves a manual clock on whenever something waits on it, until stopped.
class RunningClock {
 public:
  RunningClock()
      : thread_([this] {
          while (!stop_) {
            if (clock.sleepers() > 0) {
              clock.advance(1s);
            } else {
              std::this_thread::yield();
            }
          }
        }) {}
  ~RunningClock() {
    stop_ = true;
    thread_.join();
  }
  test::ManualClock clock;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(SiteClientTest, APauseTheSiteAsksForIsKeptOnlyWithinTheBounds) {
  const struct {
    const char* name;
    std::string retryAfter;
    int refusals;                               // answers 429 before it answers 200
    std::optional<std::chrono::seconds> total;  // the traffic's bound on all holds
    bool ok;
    std::size_t requests;
    std::size_t holds;
    std::string reason;  // part of the failure
  } cases[] = {
      {"kept", "30", 2, 100s, true, 3, 2, ""},
      {"a day asked for", "86400", 1, std::nullopt, false, 1, 0,
       "the site asks to wait 24 h, longer than the 1 min one wait may last"},
      {"beyond the total", "30", 5, 50s, false, 2, 1,
       "the site asks to wait 30 s more after 30 s of waits, beyond the 50 s this run may wait in all"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> asked{0};
    LoopbackServer server;
    server.route("/page", [&](const TestRequest&) {
      if (asked++ >= c.refusals) return TestResponse{200, "page", "text/html", {}};
      return TestResponse{429, "busy", "text/plain", {{"Retry-After", c.retryAfter}}};
    });
    ASSERT_TRUE(server.start());
    RunningClock time;
    TrafficOptions options;
    options.maxTotalHold = c.total;
    SiteTraffic traffic(options, time.clock);
    const SiteClient client(settingsFor(server.origin(), 3), &traffic);
    const SiteReply reply = client.fetch(server.origin() + "/page", nullptr);
    EXPECT_EQ(reply.ok(), c.ok) << reply.failure();
    EXPECT_EQ(server.requestCount(), c.requests);
    EXPECT_EQ(traffic.counts().holds, c.holds);
    if (c.ok) continue;
    EXPECT_EQ(reply.failure(), c.reason);
    EXPECT_EQ(traffic.halt().kind, SiteHalt::Kind::waitTooLong);
    // Given up: the next page fails at once with the same reason, without a request.
    EXPECT_EQ(client.fetch(server.origin() + "/other", nullptr).failure(), c.reason);
    EXPECT_EQ(server.requestCount(), c.requests);
  }
}

// A server that answers only the connections its script says (with HTTP 500) and closes the
// others without a word.
class SilentServer {
 public:
  explicit SilentServer(std::vector<bool> answers)
      : answers_(std::move(answers)), server_([this](int socket) {
          if (RawServer::readRequestHead(socket).empty()) return;
          const std::size_t n = connections_++;
          if (n < answers_.size() && answers_[n]) {
            RawServer::writeAll(socket, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
          }
        }) {}
  std::string origin() const { return server_.origin(); }
  std::size_t connections() const { return connections_; }

 private:
  const std::vector<bool> answers_;
  std::atomic<std::size_t> connections_{0};
  RawServer server_;  // last: it stops before the members its handler uses
};

TEST(SiteClientTest, ASiteThatLeavesRequestsInARowWithoutAnswerIsGivenUp) {
  // Four without an answer, an answer, then silence: the fifth in a row since the answer gives up.
  SilentServer server({false, false, false, false, true});
  const SiteClient client(settingsFor(server.origin(), 1));
  const std::string url = server.origin() + "/page";
  for (int request = 1; request <= 9; ++request) {
    const SiteReply reply = client.fetch(url, nullptr);
    EXPECT_FALSE(reply.ok());
    EXPECT_FALSE(client.traffic().halted()) << request << ": " << reply.failure();
  }
  const SiteReply last = client.fetch(url, nullptr);
  ASSERT_TRUE(client.traffic().halted());
  EXPECT_EQ(client.traffic().halt().kind, SiteHalt::Kind::notAnswering);
  EXPECT_EQ(last.failure().rfind("the site stopped answering: 5 requests in a row to " + server.origin() +
                                     " found no answer (the last: " + url + ": no response: ",
                                 0),
            0u)
      << last.failure();
  EXPECT_EQ(server.connections(), 10u);
  EXPECT_EQ(client.fetch(url, nullptr).failure(), last.failure());
  EXPECT_EQ(server.connections(), 10u);  // no request once given up
}

}  // namespace
}  // namespace nc
