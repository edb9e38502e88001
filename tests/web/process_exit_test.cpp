// A process whose pool threads made HTTPS requests ends normally through exit(): the pool joins
// its threads, and with them their thread-local web clients, before exit runs OpenSSL's own
// clean-up. Nothing holds OpenSSL's state in place at exit any more.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "pool/thread_pool.h"
#include "tests/support/loopback_server.h"
#include "web/web_request.h"

namespace nc {
namespace {

using testing::LoopbackServer;
using testing::TestRequest;
using testing::TestResponse;

constexpr int kWorkers = 4;
constexpr int kRequests = 16;

// Runs in the child process of the death test; the exit code tells how many requests failed.
void requestOnPoolThreadsThenExit() {
  LoopbackServer server(LoopbackServer::Scheme::https);
  server.route("/page", [](const TestRequest&) { return TestResponse{200, "secure", "text/plain", {}}; });
  if (!server.start()) std::exit(kRequests + 1);
  std::atomic<int> failed{0};
  {
    ThreadPool pool;
    if (!pool.create(kWorkers, kWorkers)) std::exit(kRequests + 2);
    for (int i = 0; i < kRequests; ++i) {
      pool.post([&] {
        WebRequestCall call;
        call.url = Text(server.origin() + "/page");
        if (WebRequest(call) != "secure") ++failed;
      });
    }
    pool.shutdown(1);
  }  // every pool thread, and its web client, is gone here
  server.stop();
  std::exit(failed.load());
}

TEST(ProcessExitDeathTest, ExitEndsCleanlyAfterPoolThreadsMadeTlsRequests) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(requestOnPoolThreadsThenExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace nc
