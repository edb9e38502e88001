/*
 * Test servers on 127.0.0.1. LoopbackServer wraps a cpp-httplib server: each request is copied
 * into a TestRequest and recorded under the mutex, then handed to the route of its exact path.
 * RawServer accepts on its own thread and runs the handler on one thread per connection, keeping a
 * set of open sockets so its destructor can wake blocked handlers. LoopbackProxy and
 * RecordingRawServer are RawServer handlers that read the request head first. stop() and
 * ~RawServer close the listening socket before ending accepted connections; then they join the
 * threads.
 */
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "demo-site/self_signed_certificate.h"

namespace nc::testing {
namespace {

// Kept-alive connections hold a server thread this long after their last request.
constexpr time_t kKeepAliveSeconds = 5;
// Requests one kept-alive connection may carry before the server closes it.
constexpr std::size_t kKeepAliveMaxRequests = 100000;

// Shuts down the connections the server accepted on `port` and still holds open, so that
// their threads, waiting for a next request, end at once. The listening socket must be closed
// already: then every socket of this process whose local port is `port` is such a connection.
void shutDownAcceptedConnections(int port) {
  // With the error_code overload, an unreadable /proc/self/fd yields no entries instead of
  // throwing.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int socket = std::atoi(entry.path().filename().c_str());
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // Descriptors that are not sockets, including the one the iterator itself holds open, fail
    // getsockname and are skipped.
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
    // Clients of this process connected to the port have an ephemeral local port, so only the
    // server's side of each connection matches.
    if (local.sin_family == AF_INET && ntohs(local.sin_port) == port) ::shutdown(socket, SHUT_RDWR);
  }
}

bool equalIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast to unsigned char keeps bytes of UTF-8 header values from reaching tolower as
    // negative values.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

std::string TestRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (equalIgnoreCase(key, name)) return value;
  }
  return {};
}

bool TestRequest::hasHeader(const std::string& name) const {
  for (const auto& entry : headers) {
    if (equalIgnoreCase(entry.first, name)) return true;
  }
  return false;
}

struct LoopbackServer::Impl {
  SelfSignedCertificate certificate;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::map<std::string, RouteHandler> routes;
  mutable Mutex mutex;
  std::vector<TestRequest> requests GUARDED_BY(mutex);

  // Runs on the httplib worker threads, one call per request.
  void handle(const httplib::Request& request, httplib::Response& response) {
    TestRequest seen;
    seen.method = request.method;
    seen.path = request.path;
    seen.target = request.target;
    // The parameters are a multimap, so for "?a=1&a=2" the later value overwrites the earlier one
    // and query["a"] is "2".
    for (const auto& [key, value] : request.params) seen.query[key] = value;
    for (const auto& [key, value] : request.headers) {
      // httplib adds these entries itself. Dropping them leaves only the headers the client sent.
      if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT") continue;
      seen.headers.emplace_back(key, value);
    }
    seen.body = request.body;
    seen.remotePort = request.remote_port;
    {
      // Recording before route lookup means requests that get the 404 are counted too.
      MutexLock lock(mutex);
      requests.push_back(seen);
    }
    auto route = routes.find(seen.path);
    if (route == routes.end()) {
      response.status = 404;
      response.set_content("not found", "text/plain");
      return;
    }
    // The handler runs without the mutex, so it may call requests() or requestCount().
    TestResponse answer = route->second(seen);
    response.status = answer.status;
    // Headers go into httplib's multimap, so repeated names such as Set-Cookie are all sent.
    for (const auto& [key, value] : answer.headers) response.headers.emplace(key, value);
    response.set_content(answer.body, answer.contentType.c_str());
  }
};

LoopbackServer::LoopbackServer(Scheme scheme) : impl_(std::make_unique<Impl>()), scheme_(scheme) {}

LoopbackServer::~LoopbackServer() {
  stop();
}

void LoopbackServer::route(const std::string& path, RouteHandler handler) {
  impl_->routes[path] = std::move(handler);
}

bool LoopbackServer::start() {
  if (scheme_ == Scheme::https) {
    // A certificate that could not be made fails start() before any server exists.
    if (!impl_->certificate.valid()) return false;
    impl_->server = std::make_unique<httplib::SSLServer>(impl_->certificate.certificate(), impl_->certificate.key());
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  httplib::Server& server = *impl_->server;
  server.set_tcp_nodelay(true);
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.set_keep_alive_max_count(kKeepAliveMaxRequests);
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    impl_->handle(request, response);
  };
  // ".*" matches every path, so routing is left to handle() and its exact-path map.
  const std::string any = ".*";
  server.Get(any, handler);
  server.Post(any, handler);
  server.Put(any, handler);
  server.Delete(any, handler);
  server.Options(any, handler);
  server.Patch(any, handler);
  // Binding to port 0 lets the system choose; a failure leaves port_ at or below zero.
  port_ = server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  impl_->thread = std::thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void LoopbackServer::stop() {
  // This closes the listening socket first, which shutDownAcceptedConnections requires.
  if (impl_->server) impl_->server->stop();
  // The joinable check makes a second stop(), or the destructor after stop(), do nothing.
  if (impl_->thread.joinable()) {
    // Without this, join would wait up to kKeepAliveSeconds for idle kept-alive connections.
    shutDownAcceptedConnections(port_);
    impl_->thread.join();
  }
}

std::string LoopbackServer::origin() const {
  return std::string(scheme_ == Scheme::https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<TestRequest> LoopbackServer::requests() const {
  MutexLock lock(impl_->mutex);
  return impl_->requests;
}

std::size_t LoopbackServer::requestCount() const {
  MutexLock lock(impl_->mutex);
  return impl_->requests.size();
}

// On any failure below, no thread starts and port_ stays 0.
RawServer::RawServer(ConnectionHandler handler) : handler_(std::move(handler)) {
  listenSocket_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // getsockname reads back the port the system chose for port 0.
  if (::bind(listenSocket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenSocket_, 64) != 0 ||
      ::getsockname(listenSocket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The order matters. Shutting the listening socket makes accept fail and the loop end. After the
// join, connections_ no longer grows. Open sockets are then shut so blocked handlers return, and
// finally every handler is joined.
RawServer::~RawServer() {
  ::shutdown(listenSocket_, SHUT_RDWR);
  ::close(listenSocket_);
  if (acceptThread_.joinable()) acceptThread_.join();
  {
    MutexLock lock(openMutex_);
    for (int socket : openSockets_) ::shutdown(socket, SHUT_RDWR);
  }
  for (std::thread& connection : connections_) connection.join();
}

void RawServer::acceptLoop() {
  while (true) {
    int socket = ::accept(listenSocket_, nullptr, nullptr);
    // A failed accept, as after the destructor's shutdown, ends the loop.
    if (socket < 0) return;
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    {
      MutexLock lock(openMutex_);
      // The socket is inserted before its thread starts, so the destructor can always see it.
      openSockets_.insert(socket);
    }
    connections_.emplace_back([this, socket] {
      handler_(socket);
      // The erase comes before the close, under the lock. The destructor then never shuts down a
      // descriptor number already closed and reused.
      MutexLock lock(openMutex_);
      openSockets_.erase(socket);
      ::close(socket);
    });
  }
}

std::string RawServer::readRequestHead(int socket) {
  std::string head;
  char byte = 0;
  // Reading one byte at a time consumes nothing past the blank line, leaving any body for the
  // handler. End of stream, or 65536 bytes without a blank line, gives an empty result.
  while (head.size() < 65536 && ::recv(socket, &byte, 1, 0) == 1) {
    head.push_back(byte);
    if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) return head;
  }
  return {};
}

void RawServer::writeAll(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE. Errors
    // end the write quietly.
    ssize_t result = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (result <= 0) return;
    sent += static_cast<std::size_t>(result);
  }
}

namespace {

int connectToLoopback(int port) {
  int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket);
    return -1;
  }
  int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return socket;
}

// Copies bytes both ways until either side ends its stream or fails.
void relay(int client, int upstream) {
  constexpr std::size_t kChunk = 16384;
  char buffer[kChunk];
  pollfd sockets[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
  // With no timeout, poll waits until either side has data or hangs up. A hang-up then reads 0 and
  // ends the relay.
  while (::poll(sockets, 2, -1) > 0) {
    for (int side = 0; side < 2; ++side) {
      if (sockets[side].revents == 0) continue;
      ssize_t got = ::recv(sockets[side].fd, buffer, kChunk, 0);
      if (got <= 0) return;
      RawServer::writeAll(sockets[1 - side].fd, std::string(buffer, static_cast<std::size_t>(got)));
    }
  }
}

bool startsWithIgnoreCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && equalIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

LoopbackProxy::LoopbackProxy(int upstreamPort)
    : upstreamPort_(upstreamPort), server_([this](int socket) { serve(socket); }) {}

std::vector<std::string> LoopbackProxy::heads() const {
  MutexLock lock(mutex_);
  return heads_;
}

void LoopbackProxy::serve(int socket) {
  std::string head = RawServer::readRequestHead(socket);
  if (head.empty()) return;
  {
    MutexLock lock(mutex_);
    heads_.push_back(head);
  }
  int upstream = connectToLoopback(upstreamPort_);
  if (upstream < 0) {
    RawServer::writeAll(socket, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  // The CONNECT head is not forwarded; after the 200 reply the tunnel carries the client's bytes,
  // such as a TLS handshake, unchanged.
  if (head.rfind("CONNECT ", 0) == 0) {
    RawServer::writeAll(socket, "HTTP/1.1 200 Connection established\r\n\r\n");
  } else {
    // "GET http://host:port/path HTTP/1.1" goes on as "GET /path HTTP/1.1".
    std::string forwarded;
    // The head ends in "\r\n\r\n", so each line is found before the blank line stops the loop.
    std::size_t lineStart = 0;
    bool requestLine = true;
    while (lineStart < head.size()) {
      std::size_t lineEnd = head.find("\r\n", lineStart);
      std::string line = head.substr(lineStart, lineEnd - lineStart);
      lineStart = lineEnd + 2;
      if (requestLine) {
        requestLine = false;
        std::size_t targetStart = line.find(' ') + 1;
        std::size_t schemeEnd = line.find("://", targetStart);
        std::size_t pathStart = schemeEnd == std::string::npos ? targetStart : line.find('/', schemeEnd + 3);
        forwarded += line.substr(0, targetStart) + line.substr(pathStart) + "\r\n";
      } else if (line.empty()) {
        // This header stands in for the dropped connection headers. Upstream closes after one
        // answer, which ends the relay.
        forwarded += "Connection: close\r\n\r\n";
        break;
      } else if (!startsWithIgnoreCase(line, "Connection:") && !startsWithIgnoreCase(line, "Proxy-Connection:")) {
        forwarded += line + "\r\n";
      }
    }
    RawServer::writeAll(upstream, forwarded);
  }
  // The relay also carries any request body the client sends after the head.
  relay(socket, upstream);
  ::close(upstream);
}

RecordingRawServer::RecordingRawServer(std::string reply)
    : reply_(std::move(reply)), server_([this](int socket) {
        // A failed read stores an empty head; the reply is sent regardless.
        std::string head = RawServer::readRequestHead(socket);
        {
          MutexLock lock(mutex_);
          lastHead_ = std::move(head);
        }
        RawServer::writeAll(socket, reply_);
      }) {}

std::string RecordingRawServer::lastHead() const {
  MutexLock lock(mutex_);
  return lastHead_;
}

}  // namespace nc::testing
