// The demo novel site as a server: listings, category, index and chapter pages, the notice file
// and its pictures, over HTTPS (a certificate made at start) or plain HTTP, on loopback. Given a
// shape, it serves that HTML fixture site (html_site.h) in place of the demo site, with the same
// latency, faults, gate and counters.
//
// Options add a per-request latency (requests still run in parallel) and faults injected with a
// fixed seed: dropped connections, 500 and 429 answers, truncated and stalled bodies; a test may
// hold answers of one kind at a gate it controls. Counters of what was served are kept for the summary. start, stop and
// the destructor are called from one thread; stats() from any thread; handlers run on the server's own worker threads,
// which never receive SIGPIPE, so a client that goes away cannot end the process hosting the site.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "demo-site/answer_gate.h"
#include "demo-site/html_site.h"
#include "demo-site/novel_site_content.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace nc::demo {

struct HostileReply;

struct FaultOptions {
  // The connection is dropped before any byte of the answer. A client that sent the request on a
  // reused keep-alive connection may send it again at once on a new one, as HTTP clients do.
  double resetProbability = 0;
  double errorProbability = 0;     // "500 Internal Server Error"
  double truncateProbability = 0;  // half the body, then the connection closes
  double stallProbability = 0;     // half the body, a pause of stallMs, then the connection closes
  int stallMs = 2000;
  double tooManyProbability = 0;  // "429 Too Many Requests"
  int retryAfterSeconds = -1;     // the Retry-After of a 429; negative = none sent
  std::uint32_t seed = 1;
  bool onlyChapters = false;  // faults only on chapter and index pages

  bool any() const {
    return resetProbability > 0 || errorProbability > 0 || truncateProbability > 0 || stallProbability > 0 ||
           tooManyProbability > 0;
  }
};

enum class RequestKind : int { category, listing, index, chapter, notice, picture, other, count };

struct SiteOptions {
  std::string address = "127.0.0.1";
  int port = 8443;  // 0 = any free port
  bool https = true;
  bool gzip = true;  // text pages deflated for clients that accept gzip; false: always as they are
  int latencyMs = 0;
  int threads = 64;
  bool hostile = false;                    // listings 1-8 and their books carry the hostile pages
  bool hostileNetwork = false;             // listings 1-4 and their books carry the network attacks
  int otherHostPort = 9;                   // the port that links "to another host" name
  std::optional<RequestKind> heldAnswers;  // answers of this kind wait at answerGate() until let through
  // The HTML site of this shape, its books sized by `content`, in place of the demo site. Its pages
  // count as: listing pages "category", book and chapter-list pages "index", chapter pages (each
  // part) "chapter", covers "picture", the home page and unknown pages "other".
  std::optional<SiteShape> shape;

  ContentOptions content;
  NoticeOptions notice;
  FaultOptions faults;
};

enum class FaultKind : int { reset, error, truncate, stall, tooMany, count };

struct SiteStats {
  std::array<std::uint64_t, static_cast<int>(RequestKind::count)> requests{};
  std::array<std::uint64_t, static_cast<int>(FaultKind::count)> faults{};
  std::uint64_t forbidden = 0;  // listings asked for without the category page as referer
  std::uint64_t bytes = 0;

  std::uint64_t totalRequests() const;
  std::uint64_t totalFaults() const;
  // A few lines for people: requests by kind, bytes, faults by kind.
  std::string summary() const;
};

class NovelSiteServer {
 public:
  explicit NovelSiteServer(SiteOptions options = {});
  ~NovelSiteServer();
  NovelSiteServer(const NovelSiteServer&) = delete;
  NovelSiteServer& operator=(const NovelSiteServer&) = delete;

  // Binds and starts serving on a thread of its own; false when the port cannot be bound.
  // A server starts once.
  bool start();
  // Stops listening, drops every open connection (idle keep-alive ones too) and cuts short the
  // latency, stalls and held requests, then waits for the handlers to end.
  void stop();

  int port() const { return port_; }
  // "https://127.0.0.1:PORT" (or http://).
  std::string origin() const;
  const NovelSiteContent& content() const { return content_; }
  // The HTML site served in place of the demo site; null without a shape.
  const HtmlSite* htmlSite() const { return htmlSite_.get(); }
  SiteStats stats() const;
  // Where answers of the held kind wait; stop() shuts it down.
  AnswerGate& answerGate() { return answerGate_; }

  struct Impl;

 private:
  // A page as the site makes it for a request, before the latency and the faults.
  struct Page;

  // The handler of every request, on a worker thread of the server.
  void answer(const httplib::Request& request, httplib::Response& response);
  // The page `request` asks for; nothing when the request has been answered (or dropped) already.
  std::optional<Page> makePage(const httplib::Request& request, httplib::Response& response);
  std::optional<Page> listingPage(const httplib::Request& request, httplib::Response& response);
  // The page of the HTML site that `request` asks for.
  Page htmlSitePage(const httplib::Request& request) const;
  std::optional<Page> bookPage(const httplib::Request& request, httplib::Response& response, int bookId, int chapter);
  // Answers a listing request with the hostile `reply`.
  void answerHostile(const httplib::Request& request, httplib::Response& response, HostileReply reply);
  // Sends `page`, or the fault the draw gives it.
  void sendPage(const httplib::Request& request, httplib::Response& response, Page page);
  // Sends the whole of `page`, deflated for a client that accepts gzip.
  void sendWhole(const httplib::Request& request, httplib::Response& response, Page page);
  // Answers with `body` one byte a second, until it is all sent or the server stops.
  void trickle(httplib::Response& response, std::string body, const std::string& type) const;
  // Drops the connection that carried `request`, so the client gets no answer at all.
  void dropOwnConnection(const httplib::Request& request) const;

  SiteOptions options_;
  NovelSiteContent content_;
  std::unique_ptr<const HtmlSite> htmlSite_;
  std::unique_ptr<Impl> impl_;
  AnswerGate answerGate_;
  int port_ = 0;
};

}  // namespace nc::demo
