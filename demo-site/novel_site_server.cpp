#include "demo-site/novel_site_server.h"

#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

#include "demo-site/gzip_body.h"
#include "demo-site/hostile_pages.h"
#include "demo-site/network_hostile_pages.h"
#include "demo-site/seeded_random.h"
#include "demo-site/self_signed_certificate.h"
#include "demo-site/sent_page_cache.h"

namespace nc::demo {
namespace {

constexpr std::array<const char*, static_cast<int>(RequestKind::count)> kKindNames = {
    "category pages", "listings", "index pages", "chapter pages", "notices", "pictures", "other"};
constexpr std::array<const char*, static_cast<int>(FaultKind::count)> kFaultNames = {
    "resets", "500 answers", "truncated", "stalled", "429 answers"};
constexpr std::chrono::seconds kTrickleStep{1};
constexpr time_t kKeepAliveSeconds = 5;
constexpr std::size_t kKeepAliveRequests = 1000;
constexpr int kPictureSize = 96;
constexpr std::uint32_t kPictureColour1 = 0x3A7BD5;
constexpr std::uint32_t kPictureColour2 = 0xE8A33D;
constexpr int kStartWaitMs = 5000;  // how long start waits for the server to run

constexpr int kOk = 200;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kTooManyRequests = 429;
constexpr int kInternalError = 500;

constexpr const char* kHtmlType = "text/html; charset=utf-8";
constexpr const char* kPlainTextType = "text/plain; charset=utf-8";
constexpr const char* kJsonType = "application/json; charset=utf-8";

bool parseInt(const std::string& text, int& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// "/book/12/" -> 12, 0; "/book/12/3.html" -> 12, 3; otherwise false.
bool parseBookPath(const std::string& path, int& bookId, int& chapter) {
  static constexpr std::string_view kPrefix = "/book/";
  if (path.rfind(kPrefix, 0) != 0) return false;
  std::size_t slash = path.find('/', kPrefix.size());
  if (slash == std::string::npos || !parseInt(path.substr(kPrefix.size(), slash - kPrefix.size()), bookId))
    return false;
  std::string rest = path.substr(slash + 1);
  if (rest.empty()) {
    chapter = 0;
    return true;
  }
  static constexpr std::string_view kSuffix = ".html";
  if (rest.size() <= kSuffix.size() || rest.compare(rest.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
    return false;
  }
  return parseInt(rest.substr(0, rest.size() - kSuffix.size()), chapter) && chapter > 0;
}

// The path of an absolute URL, without query or fragment: "https://localhost:8443/wuxia/?a" ->
// "/wuxia/". Empty when `url` is not absolute or has no path.
std::string_view urlPath(std::string_view url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::size_t slash = url.find('/', scheme + 3);
  if (slash == std::string_view::npos) return {};
  std::string_view path = url.substr(slash);
  return path.substr(0, path.find_first_of("?#"));
}

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// The sockets of this process bound at local port `port`.
std::vector<int> socketsAt(int port) {
  std::vector<int> found;
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return found;
  const int own = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    int fd = 0;
    if (!parseInt(entry->d_name, fd) || fd == own) continue;
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && portOf(local) == port) {
      found.push_back(fd);
    }
  }
  closedir(directory);
  return found;
}

// The sockets of this process connected at local port `port` (accepted connections of the server
// listening there), only the one whose peer uses `peerPort` unless that is 0.
std::vector<int> connectionsAt(int port, int peerPort) {
  std::vector<int> found;
  for (int fd : socketsAt(port)) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;  // the listener
    if (peerPort != 0 && portOf(peer) != peerPort) continue;
    found.push_back(fd);
  }
  return found;
}

constexpr int kListenQueue = 128;

// Lets the listening socket at local port `port` queue `backlog` connections: the HTTP library
// listens with a queue of 5, and a pool's burst of connections would otherwise see some dropped
// and retried by the kernel a second later. (Listening again only changes the queue's length.)
void widenListenQueue(int port, int backlog) {
  for (int fd : socketsAt(port)) {
    int listening = 0;
    socklen_t length = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0) ::listen(fd, backlog);
  }
}

// What an HTML site's page counts as.
RequestKind requestKindOf(HtmlPageKind kind) {
  switch (kind) {
    case HtmlPageKind::category:
      return RequestKind::category;
    case HtmlPageKind::book:
    case HtmlPageKind::chapterList:
      return RequestKind::index;
    case HtmlPageKind::chapter:
      return RequestKind::chapter;
    case HtmlPageKind::cover:
      return RequestKind::picture;
    case HtmlPageKind::home:
      break;
  }
  return RequestKind::other;
}

// Whether a page of `type` is text, which the site may compress.
bool isText(std::string_view type) {
  return type.starts_with("text/") || type.starts_with("application/json");
}

// Whether a page of `type` goes out deflated: text, to a client that accepts gzip.
bool answersGzip(const std::string& type, bool gzip, std::string_view acceptEncoding) {
  return gzip && isText(type) && acceptsGzip(acceptEncoding);
}

// Sends bytes already encoded, with their length announced. httplib leaves a sized content
// provider's bytes as they are, where it would compress a plain body by its own reading of
// Accept-Encoding (taking "gzip;q=0" as a yes).
void sendBytes(httplib::Response& response, std::shared_ptr<const std::string> sent, const std::string& type,
               bool gzipped) {
  if (gzipped) response.set_header("Content-Encoding", "gzip");
  if (isText(type)) response.set_header("Vary", "Accept-Encoding");
  response.set_content_provider(sent->size(), type.c_str(),
                                [sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                  return sink.write(sent->data() + offset, sent->size() - offset);
                                });
}

// The server of `options` with its connection settings; null when HTTPS is asked for and the
// certificate could not be made.
std::unique_ptr<httplib::Server> makeServer(const SiteOptions& options, const SelfSignedCertificate& certificate) {
  std::unique_ptr<httplib::Server> server;
  if (options.https) {
    if (!certificate.valid()) return nullptr;
    server = std::make_unique<httplib::SSLServer>(certificate.certificate(), certificate.key());
  } else {
    server = std::make_unique<httplib::Server>();
  }
  server->set_tcp_nodelay(true);
  server->set_keep_alive_timeout(kKeepAliveSeconds);
  server->set_keep_alive_max_count(kKeepAliveRequests);
  int threads = std::max(1, options.threads);
  server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  return server;
}

// Binds `server` at the address and port of `options` (any free port for port 0); the bound
// port, or a port of 0 or less when it could not be bound.
int bindPort(httplib::Server& server, const SiteOptions& options) {
  return options.port == 0 ? server.bind_to_any_port(options.address)
                           : (server.bind_to_port(options.address, options.port) ? options.port : -1);
}

// Serves with `server`, bound already, until it stops. Runs on the server's own thread.
void listenWithoutSigpipe(httplib::Server& server) {
  // The worker threads are made by this one and inherit the mask: a write to a connection the
  // client has closed fails with EPIPE instead of raising SIGPIPE in the hosting process.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  server.listen_after_bind();
}

// Ends a connection the server still owns: the peer sees it closed (or reset once the server
// closes it) and every later read or write on it fails at once. The descriptor stays open for
// its owner to close.
void dropConnection(int fd) {
  linger abort{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  shutdown(fd, SHUT_RDWR);
}

}  // namespace

std::uint64_t SiteStats::totalRequests() const {
  std::uint64_t total = 0;
  for (std::uint64_t count : requests) total += count;
  return total;
}

std::uint64_t SiteStats::totalFaults() const {
  std::uint64_t total = 0;
  for (std::uint64_t count : faults) total += count;
  return total;
}

std::string SiteStats::summary() const {
  std::ostringstream out;
  out << "requests: " << totalRequests() << " (";
  for (std::size_t i = 0; i < requests.size(); ++i) out << (i ? ", " : "") << kKindNames[i] << " " << requests[i];
  out << "), refused listings without referer: " << forbidden << "\n";
  out << "bytes sent: " << bytes << "\n";
  out << "faults injected: " << totalFaults() << " (";
  for (std::size_t i = 0; i < faults.size(); ++i) out << (i ? ", " : "") << kFaultNames[i] << " " << faults[i];
  out << ")\n";
  return out.str();
}

struct NovelSiteServer::Impl {
  SelfSignedCertificate certificate;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::atomic<std::uint64_t> requestNumber{0};
  std::array<std::atomic<std::uint64_t>, static_cast<int>(RequestKind::count)> requests{};
  std::array<std::atomic<std::uint64_t>, static_cast<int>(FaultKind::count)> faults{};
  std::atomic<std::uint64_t> forbidden{0};
  std::atomic<std::uint64_t> bytes{0};
  SentPageCache sentPages;
  std::atomic<bool> stopping{false};
  std::mutex stopMutex;
  std::condition_variable stopped;

  // Waits until `deadline` or until the server stops; false when it stopped.
  bool waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(stopMutex);
    return !stopped.wait_until(lock, deadline, [this] { return stopping.load(); });
  }

  // Holds a request that is never to be answered until the server stops.
  void holdUntilStopped() {
    std::unique_lock lock(stopMutex);
    stopped.wait(lock, [this] { return stopping.load(); });
  }

  // The fault for the next request, if any; the draw depends only on the seed and the count.
  std::optional<FaultKind> drawFault(const FaultOptions& options) {
    std::uint64_t n = requestNumber.fetch_add(1);
    double draw = static_cast<double>(splitMix(options.seed * kGoldenGamma + n) >> 11) / 9007199254740992.0;
    double limit = options.resetProbability;
    if (draw < limit) return FaultKind::reset;
    if (draw < (limit += options.errorProbability)) return FaultKind::error;
    if (draw < (limit += options.truncateProbability)) return FaultKind::truncate;
    if (draw < (limit += options.stallProbability)) return FaultKind::stall;
    if (draw < (limit += options.tooManyProbability)) return FaultKind::tooMany;
    return std::nullopt;
  }
};

namespace {

// The answer of a body fault: announces the whole length of `body`, delivers half of it, then
// drops the connection, at once or after a stall of `stallMs` (cut short when the server stops).
void sendCutShort(httplib::Response& response, std::string body, const std::string& type, int stallMs,
                  NovelSiteServer::Impl& impl) {
  const std::size_t deliver = body.size() / 2;
  impl.bytes += deliver;
  auto shared = std::make_shared<std::string>(std::move(body));
  response.set_content_provider(
      shared->size(), type.c_str(),
      [shared, deliver, stallMs, &impl](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset < deliver) {
          sink.write(shared->data() + offset, deliver - offset);
          return true;
        }
        if (stallMs > 0) impl.waitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(stallMs));
        return false;  // closes the connection with the body cut short
      });
}

}  // namespace

struct NovelSiteServer::Page {
  RequestKind kind = RequestKind::other;
  int status = kOk;
  std::string body;
  std::string type = kHtmlType;
  std::string cacheKey;                       // set for a book page that is sent the same every time
  std::shared_ptr<const std::string> cached;  // the bytes sent for cacheKey before, if any
};

NovelSiteServer::NovelSiteServer(SiteOptions options)
    : options_(std::move(options)),
      content_(options_.content),
      htmlSite_(options_.shape ? makeHtmlSite(*options_.shape, options_.content) : nullptr),
      impl_(std::make_unique<Impl>()) {}

NovelSiteServer::~NovelSiteServer() {
  stop();
}

std::string NovelSiteServer::origin() const {
  return std::string(options_.https ? "https" : "http") + "://" + options_.address + ":" + std::to_string(port_);
}

SiteStats NovelSiteServer::stats() const {
  SiteStats stats;
  for (std::size_t i = 0; i < stats.requests.size(); ++i) stats.requests[i] = impl_->requests[i].load();
  for (std::size_t i = 0; i < stats.faults.size(); ++i) stats.faults[i] = impl_->faults[i].load();
  stats.forbidden = impl_->forbidden.load();
  stats.bytes = impl_->bytes.load();
  return stats;
}

bool NovelSiteServer::start() {
  if (impl_->server) return false;
  impl_->server = makeServer(options_, impl_->certificate);
  if (!impl_->server) return false;
  httplib::Server& server = *impl_->server;
  server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
  port_ = bindPort(server, options_);
  if (port_ <= 0) {
    port_ = 0;
    return false;
  }
  widenListenQueue(port_, kListenQueue);
  impl_->thread = std::thread([&server] { listenWithoutSigpipe(server); });
  for (int waited = 0; waited < kStartWaitMs && !server.is_running(); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return server.is_running();
}

void NovelSiteServer::answer(const httplib::Request& request, httplib::Response& response) {
  const auto arrival = std::chrono::steady_clock::now();
  std::optional<Page> page = makePage(request, response);
  if (!page) return;
  if (page->status == kNotFound) {
    page->body = "not found";
    page->type = kPlainTextType;
  }
  ++impl_->requests[static_cast<int>(page->kind)];
  if (page->kind == options_.heldAnswers && !answerGate_.pass()) {
    dropOwnConnection(request);  // stopping: no answer at all
    return;
  }
  // The latency runs from the request's arrival, whatever the page took to make.
  if (options_.latencyMs > 0 && !impl_->waitUntil(arrival + std::chrono::milliseconds(options_.latencyMs))) {
    dropOwnConnection(request);  // stopping: no answer at all
    return;
  }
  sendPage(request, response, std::move(*page));
}

std::optional<NovelSiteServer::Page> NovelSiteServer::makePage(const httplib::Request& request,
                                                               httplib::Response& response) {
  if (htmlSite_) return htmlSitePage(request);
  Page page;
  int bookId = 0;
  int chapter = 0;
  if (request.path == "/json") {
    return listingPage(request, response);
  } else if (int sortId = NovelSiteContent::sortIdOfCategoryPath(request.path); sortId != 0) {
    page.kind = RequestKind::category;
    page.body = content_.categoryPage(sortId);
  } else if (parseBookPath(request.path, bookId, chapter)) {
    return bookPage(request, response, bookId, chapter);
  } else if (request.path == "/wp-content/novel_crawler.json") {
    page.kind = RequestKind::notice;
    if (options_.notice.served) {
      page.body = NovelSiteContent::noticeJson(options_.notice, origin());
      page.type = kJsonType;
    } else {
      page.status = kNotFound;
    }
  } else if (request.path == kPicturePath1 || request.path == kPicturePath2) {
    page.kind = RequestKind::picture;
    page.body = makePng(kPictureSize, request.path == kPicturePath1 ? kPictureColour1 : kPictureColour2);
    page.type = "image/png";
  } else if (request.path == "/" || request.path == "/download/") {
    page.body = NovelSiteContent::homePage();
  } else {
    page.status = kNotFound;
  }
  return page;
}

NovelSiteServer::Page NovelSiteServer::htmlSitePage(const httplib::Request& request) const {
  Page page;
  std::optional<HtmlPage> html = htmlSite_->page(request.target, origin());
  if (!html) {
    page.status = kNotFound;
    return page;
  }
  page.kind = requestKindOf(html->kind);
  page.body = std::move(html->body);
  page.type = std::move(html->contentType);
  return page;
}

std::optional<NovelSiteServer::Page> NovelSiteServer::listingPage(const httplib::Request& request,
                                                                  httplib::Response& response) {
  Page page;
  page.kind = RequestKind::listing;
  int sortId = 0;
  int number = 0;
  parseInt(request.get_param_value("sortid"), sortId);
  parseInt(request.get_param_value("page"), number);
  // The listing answers only for the category's own page as referer, on whatever origin.
  const std::string categoryPath = NovelSiteContent::categoryPath(sortId);
  const std::string referer = request.get_header_value("Referer");
  if (categoryPath.empty() || urlPath(referer) != categoryPath) {
    ++impl_->forbidden;
    page.status = kForbidden;
    page.body = "forbidden: the listing answers only with the category page as referer";
    page.type = kPlainTextType;
    return page;
  }
  std::optional<HostileReply> hostile;
  if (options_.hostileNetwork) hostile = networkListing(sortId, number, options_.otherHostPort);
  if (!hostile && options_.hostile) hostile = hostileListing(sortId, number, origin() + request.target);
  if (hostile) {
    ++impl_->requests[static_cast<int>(page.kind)];
    answerHostile(request, response, std::move(*hostile));
    return std::nullopt;
  }
  page.body = content_.listingJson(sortId, number);
  page.type = kJsonType;
  return page;
}

void NovelSiteServer::answerHostile(const httplib::Request& request, httplib::Response& response, HostileReply reply) {
  if (reply.neverAnswer) {
    impl_->holdUntilStopped();
    dropOwnConnection(request);
    return;
  }
  response.status = reply.status;
  if (!reply.location.empty()) response.set_header("Location", reply.location);
  impl_->bytes += reply.body.size();
  if (reply.trickle) {
    trickle(response, std::move(reply.body), reply.contentType);
  } else {
    response.set_content(std::move(reply.body), reply.contentType.c_str());
  }
}

std::optional<NovelSiteServer::Page> NovelSiteServer::bookPage(const httplib::Request& request,
                                                               httplib::Response& response, int bookId, int chapter) {
  Page page;
  page.kind = chapter == 0 ? RequestKind::index : RequestKind::chapter;
  std::optional<HostileReply> hostile;
  if (options_.hostileNetwork) hostile = networkBookPage(bookId, chapter, options_.otherHostPort);
  if (!hostile && options_.hostile) hostile = hostileBookPage(bookId, chapter);
  if (hostile && hostile->trickle) {
    ++impl_->requests[static_cast<int>(page.kind)];
    trickle(response, std::move(hostile->body), hostile->contentType);
    return std::nullopt;
  }
  if (hostile) {
    page.body = std::move(hostile->body);
  } else {
    // A site without faults sends the same bytes for the same page every time.
    if (!options_.faults.any()) {
      const bool deflated = answersGzip(page.type, options_.gzip, request.get_header_value("Accept-Encoding"));
      page.cacheKey = (deflated ? "gzip " : "plain ") + request.path;
      page.cached = impl_->sentPages.find(page.cacheKey);
    }
    if (!page.cached) page.body = chapter == 0 ? content_.indexPage(bookId) : content_.chapterPage(bookId, chapter);
  }
  if (page.body.empty() && !page.cached) page.status = kNotFound;
  return page;
}

void NovelSiteServer::sendPage(const httplib::Request& request, httplib::Response& response, Page page) {
  const bool faultable =
      !options_.faults.onlyChapters || page.kind == RequestKind::chapter || page.kind == RequestKind::index;
  std::optional<FaultKind> fault;
  if (faultable && page.status == kOk) fault = impl_->drawFault(options_.faults);
  if (fault) ++impl_->faults[static_cast<int>(*fault)];
  if (fault == FaultKind::reset) {
    dropOwnConnection(request);
    return;
  }
  if (fault == FaultKind::error) {
    response.status = kInternalError;
    response.set_content("internal error (injected)", "text/plain");
    return;
  }
  if (fault == FaultKind::tooMany) {
    response.status = kTooManyRequests;
    if (options_.faults.retryAfterSeconds >= 0) {
      response.set_header("Retry-After", std::to_string(options_.faults.retryAfterSeconds));
    }
    response.set_content("too many requests (injected)", "text/plain");
    return;
  }
  response.status = page.status;
  if (!fault) {
    sendWhole(request, response, std::move(page));
    return;
  }
  const int stallMs = *fault == FaultKind::stall ? options_.faults.stallMs : 0;
  sendCutShort(response, std::move(page.body), page.type, stallMs, *impl_);
}

void NovelSiteServer::sendWhole(const httplib::Request& request, httplib::Response& response, Page page) {
  const bool deflated = answersGzip(page.type, options_.gzip, request.get_header_value("Accept-Encoding"));
  std::shared_ptr<const std::string> sent = std::move(page.cached);
  if (!sent) {
    std::string bytes = deflated ? gzipped(page.body) : std::move(page.body);
    sent = page.status == kOk && !page.cacheKey.empty() ? impl_->sentPages.keep(page.cacheKey, std::move(bytes))
                                                        : std::make_shared<const std::string>(std::move(bytes));
  }
  impl_->bytes += sent->size();
  sendBytes(response, std::move(sent), page.type, deflated);
}

void NovelSiteServer::trickle(httplib::Response& response, std::string body, const std::string& type) const {
  auto shared = std::make_shared<std::string>(std::move(body));
  Impl& impl = *impl_;
  response.set_content_provider(shared->size(), type.c_str(),
                                [shared, &impl](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                  if (offset >= shared->size()) return true;
                                  if (!sink.write(shared->data() + offset, 1)) return false;
                                  // Stopping ends the trickle with the body cut short.
                                  return impl.waitUntil(std::chrono::steady_clock::now() + kTrickleStep);
                                });
}

void NovelSiteServer::dropOwnConnection(const httplib::Request& request) const {
  for (int fd : connectionsAt(port_, request.remote_port)) dropConnection(fd);
}

void NovelSiteServer::stop() {
  if (!impl_->thread.joinable()) {
    impl_->stopping = true;
    answerGate_.shutDown();
    return;
  }
  impl_->server->stop();
  {
    std::lock_guard lock(impl_->stopMutex);
    impl_->stopping = true;
  }
  // Idle keep-alive connections would otherwise hold their workers until the keep-alive timeout;
  // the requests waiting in latency, stalls or never-answered pages find theirs gone on waking.
  for (int fd : connectionsAt(port_, 0)) dropConnection(fd);
  impl_->stopped.notify_all();
  answerGate_.shutDown();
  impl_->thread.join();
}

}  // namespace nc::demo
