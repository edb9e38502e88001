// The bounds every exchange is held to, whatever the peer does: the least rate once the answer
// has begun, the overall deadline, and the body limit counted on decoded bytes.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>

#include "demo-site/gzip_body.h"
#include "tests/support/loopback_server.h"
#include "web/http_client.h"

namespace nc {
namespace {

using namespace std::chrono_literals;
using demo::gzipped;
using testing::RawServer;

constexpr auto kStep = 100ms;
constexpr int kMostSteps = 300;  // a peer's loop ends within 30 s whatever the client does

// Answers every request with `head`, then `body` one piece of `piece` bytes each step.
RawServer::ConnectionHandler trickle(std::string head, std::string body, std::size_t piece) {
  return [head = std::move(head), body = std::move(body), piece](int socket) {
    RawServer::readRequestHead(socket);
    RawServer::writeAll(socket, head);
    for (std::size_t at = 0, step = 0; at < body.size() && step < kMostSteps; at += piece, ++step) {
      const std::string next = body.substr(at, piece);
      // Ends as soon as the client has gone.
      if (::send(socket, next.data(), next.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(next.size())) return;
      testing::sleepFor(kStep);
    }
  };
}

std::string okHead(std::size_t length, const std::string& extra = {}) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n" + extra + "\r\n";
}

HttpExchangeResult get(const std::string& url, const TransferBounds& bounds, const std::string& encoding = {},
                       std::size_t bodyLimit = kDefaultBodyLimitBytes) {
  HttpExchangeRequest request;
  request.url = url;
  request.verb = "GET";
  request.bounds = bounds;
  request.acceptEncoding = encoding;
  request.bodyLimit = bodyLimit;
  HttpClient client;
  return client.perform(request);
}

TEST(ExchangeBoundsTest, EachBoundEndsWhatTheTimeLimitAloneLetsRun) {
  const std::string body(200, 'x');
  struct Case {
    const char* name;
    std::size_t piece;  // bytes a step
    bool answers;       // false: the peer never answers at all
    TransferBounds bounds;
    ExchangeOutcome outcome;
    ExchangeLimit limit;
  };
  const Case cases[] = {
      // One byte a step is never silent; 10 bytes/s is far below the least rate.
      {"trickle", 1, true, TransferBounds{1000, 500, 0}, ExchangeOutcome::readFailed, ExchangeLimit::rate},
      // Fast enough for the rate, too slow for the deadline.
      {"steady", 2, true, TransferBounds{1, 500, 1000}, ExchangeOutcome::readFailed, ExchangeLimit::deadline},
      {"silent", 0, false, TransferBounds{0, 500, 1000}, ExchangeOutcome::noResponse, ExchangeLimit::deadline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> release{false};
    RawServer server(c.answers ? trickle(okHead(body.size()), body, c.piece) : [&release](int socket) {
      RawServer::readRequestHead(socket);
      for (int step = 0; step < kMostSteps && !release; ++step) testing::sleepFor(kStep);
    });
    const auto started = std::chrono::steady_clock::now();
    const HttpExchangeResult result = get(server.origin() + "/", c.bounds);
    release = true;
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.limit, c.limit);
    // Without the bound each runs 20 s or more; the margin is wide for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  }
}

TEST(ExchangeBoundsTest, TheDefaultsLetASlowButRealPageThrough) {
  const std::string page(3000, 'p');
  RawServer server(trickle(okHead(page.size()), page, 1000));  // 10 kB/s, with pauses between
  const HttpExchangeResult result = get(server.origin() + "/", TransferBounds{});
  EXPECT_EQ(result.outcome, ExchangeOutcome::complete);
  EXPECT_EQ(result.body, page);
}

// Made with the brotli encoder: "<html>brotli page</html>", and 20 MiB of "a" in 40 bytes.
const std::string kBrotliPage(
    "\x8b\x0b\x80\x3c\x68\x74\x6d\x6c\x3e\x62\x72\x6f\x74\x6c\x69\x20\x70\x61\x67\x65\x3c\x2f\x68\x74\x6d\x6c\x3e\x03",
    28);
const std::string kBrotliBomb(
    "\xcb\xff\xff\x3f\xf8\x25\xc2\xe2\xb1\x40\x20\xf7\xfe\x8f\xff\xff\x7f\xf0\x4b\x00\xc4\x61\x11\x80\xee\xfd\x5f"
    "\xfe\xff\xff\xe0\x97\x00\x88\xc3\x02\x00\xdd\xfb\x1f",
    40);

TEST(ExchangeBoundsTest, CompressedAnswersAreDecodedAndTheLimitCountsDecodedBytes) {
  constexpr std::size_t kLimit = 1024 * 1024;
  const std::string page = "<html>gzip page</html>";
  struct Case {
    const char* name;
    std::string coding;
    std::string sent;
    bool complete;
    std::string body;
  };
  const Case cases[] = {
      {"gzip", "gzip", gzipped(page), true, page},
      {"brotli", "br", kBrotliPage, true, "<html>brotli page</html>"},
      {"gzip bomb", "gzip", gzipped(std::string(20 * kLimit, '\0'), 9), false, {}},
      {"brotli bomb", "br", kBrotliBomb, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingRawServer server(okHead(c.sent.size(), "Content-Encoding: " + c.coding + "\r\n") + c.sent);
    const HttpExchangeResult result = get(server.origin() + "/", TransferBounds{}, "gzip, br", kLimit);
    EXPECT_NE(server.lastHead().find("Accept-Encoding: gzip, br\r\n"), std::string::npos);
    if (c.complete) {
      EXPECT_EQ(result.outcome, ExchangeOutcome::complete);
      EXPECT_EQ(result.body, c.body);
    } else {
      EXPECT_EQ(result.outcome, ExchangeOutcome::readFailed);
      EXPECT_EQ(result.limit, ExchangeLimit::size);
      EXPECT_LE(result.body.size(), kLimit);
    }
  }
}

// Sends a status line, then `header` in pieces of `piece` bytes up to `most` bytes in all; ends as
// soon as the client has gone.
RawServer::ConnectionHandler endlessHeader(std::string header, std::size_t piece, std::size_t most) {
  return [header = std::move(header), piece, most](int socket) {
    RawServer::readRequestHead(socket);
    RawServer::writeAll(socket, "HTTP/1.1 200 OK\r\n");
    for (std::size_t sent = 0; sent < most; sent += piece) {
      std::string next;
      while (next.size() < piece) next += header;
      next.resize(piece);
      if (::send(socket, next.data(), next.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(next.size())) return;
    }
  };
}

// A header that never ends is a failure that says so, never "Out of memory" (what the transfer
// library says when its buffer for one line is full); a long but finished header line is read.
TEST(ExchangeBoundsTest, AnEndlessHeaderIsRefusedWithItsReason) {
  constexpr std::size_t kPiece = 16 * 1024;
  const struct {
    const char* name;
    std::string header;  // repeated to fill the headers
    std::size_t bytes;   // sent in all before the peer gives up
    std::string failure;
  } cases[] = {
      {"one endless line", "X-Endless: " + std::string(kPiece, 'a'), 64 * kPiece,
       "the server sent a header line longer than " + std::to_string(kHeaderLineLimitBytes) + " bytes"},
      {"endless short lines", "X-Many: " + std::string(90, 'b') + "\r\n", 256 * kPiece,
       "the server sent a header block longer than " + std::to_string(kHeaderBlockLimitBytes) + " bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(endlessHeader(c.header, kPiece, c.bytes));
    const HttpExchangeResult result = get(server.origin() + "/", TransferBounds{});
    EXPECT_EQ(result.outcome, ExchangeOutcome::noResponse);
    EXPECT_EQ(result.transferFailure, c.failure);
  }
  const std::string longLine = "X-Long: " + std::string(kHeaderLineLimitBytes / 2, 'c') + "\r\n";
  testing::RecordingRawServer server(okHead(2, longLine) + "ok");
  const HttpExchangeResult result = get(server.origin() + "/", TransferBounds{});
  EXPECT_EQ(result.outcome, ExchangeOutcome::complete);
  EXPECT_NE(result.headerBlock.find(longLine), std::string::npos);
  EXPECT_EQ(result.body, "ok");
}

}  // namespace
}  // namespace nc
