// Requests per second of WebRequest against the curl command-line tool: 2,000 sequential GETs
// of a 10 KB page from a loopback HTTPS server (TCP_NODELAY on), both reusing one connection.
// Rounds alternate between the two so that a busy machine weighs on both alike. Each round also
// times a single request the same way (curl: process start, TLS set-up and one GET; WebRequest:
// a fresh client, TLS set-up and one GET), so that the rates compared are of the 1,999 requests
// beyond the first, set-up left out for both; the median of the per-round ratios is printed.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"
#include "web/web_request.h"

namespace {

constexpr int kRequests = 2000;
constexpr int kRounds = 5;
constexpr std::size_t kPageBytes = 10 * 1024;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// `requests` GETs with WebRequest on a fresh client, so that it starts with a new connection
// and TLS handshake as each curl run does; returns the seconds taken and counts the replies that
// were not whole.
double webRequestRun(const std::string& url, int requests, int& failures) {
  auto start = std::chrono::steady_clock::now();
  nc::HttpClient client;
  for (int i = 0; i < requests; ++i) {
    nc::WebRequestCall call;
    call.url = nc::Text(url);
    call.client = &client;
    nc::WebRequest(call);
    if (call.status != "200 OK" || call.responseBody.size() != kPageBytes) ++failures;
  }
  return secondsSince(start);
}

// One run of the curl tool over a -K list; the seconds taken, or a negative number when curl failed.
double curlRun(const std::string& config) {
  auto start = std::chrono::steady_clock::now();
  int status = std::system(("curl -sk --fail -K " + config).c_str());
  double seconds = secondsSince(start);
  return status == 0 ? seconds : -1.0;
}

// Requests per second beyond the first: the whole run less the single-request run.
double rateBeyondFirst(double whole, double single) {
  return whole > single ? (kRequests - 1) / (whole - single) : 0.0;
}

}  // namespace

int main() {
  nc::testing::LoopbackServer server(nc::testing::LoopbackServer::Scheme::https);
  const std::string page(kPageBytes, 'x');
  server.route("/page", [&page](const nc::testing::TestRequest&) {
    return nc::testing::TestResponse{200, page, "text/html; charset=utf-8", {}};
  });
  if (!server.start()) {
    std::fprintf(stderr, "cannot start the loopback server\n");
    return 1;
  }
  const std::string url = server.origin() + "/page";

  const std::string config = "/tmp/web_bench_curl_" + std::to_string(::getpid()) + ".cfg";
  const std::string single = config + ".1";
  {
    std::ofstream list(config);
    for (int i = 0; i < kRequests; ++i) list << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    std::ofstream one(single);
    one << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
  }

  int failures = 0;
  webRequestRun(url, kRequests, failures);  // warm-up: TLS set-up, allocator, page cache
  failures = 0;
  std::vector<double> ours;
  std::vector<double> theirs;
  std::vector<double> ratios;
  bool curlFailed = false;
  for (int round = 0; round < kRounds; ++round) {
    const bool curlFirst = round % 2 == 1;
    double curlWhole = 0;
    double curlSingle = 0;
    auto runCurl = [&] {
      curlWhole = curlRun(config);
      curlSingle = curlRun(single);
    };
    if (curlFirst) runCurl();
    const double ourWhole = webRequestRun(url, kRequests, failures);
    const double ourSingle = webRequestRun(url, 1, failures);
    if (!curlFirst) runCurl();
    if (curlWhole < 0 || curlSingle < 0) curlFailed = true;
    ours.push_back(rateBeyondFirst(ourWhole, ourSingle));
    theirs.push_back(rateBeyondFirst(curlWhole, curlSingle));
    if (theirs.back() > 0) ratios.push_back(ours.back() / theirs.back());
  }
  std::remove(config.c_str());
  std::remove(single.c_str());

  std::printf("page size: %zu bytes, %d requests per round, %d rounds, failed replies: %d\n", kPageBytes, kRequests,
              kRounds, failures);
  std::printf("requests per second beyond the first (set-up and process start left out for both)\n");
  std::printf("%-38s %8.0f requests/s (median)\n", "WebRequest (one thread, sequential)", median(ours));
  if (curlFailed || ratios.empty()) {
    std::printf("curl failed in a round; no ratio\n");
    return 1;
  }
  std::printf("%-38s %8.0f requests/s (median)\n", "curl (one process, -K list)", median(theirs));
  std::printf("%-38s %8.2f (goal: at least 0.90)\n", "median of ratios WebRequest / curl", median(ratios));
  return 0;
}
