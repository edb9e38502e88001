// Redirect chains, proxies, cancellation and hostile server replies.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <future>
#include <thread>

#include "tests/support/loopback_server.h"
#include "text/code_page.h"
#include "web/com_web_request.h"
#include "web/web_request.h"

namespace nc {
namespace {

using testing::LoopbackProxy;
using testing::LoopbackServer;
using testing::RawServer;
using testing::TestRequest;
using testing::TestResponse;

Text t(const char* utf8) {
  return utf8ToText(utf8);
}

// A port nobody listens on: bind one, learn it, close it.
int closedPort() {
  RawServer closed([](int) {});
  return closed.port();
}

// Reads the request, then stays silent until the client goes away.
void silentPeer(int socket) {
  RawServer::readRequestHead(socket);
  char byte;
  while (::recv(socket, &byte, 1, 0) > 0) {
  }
}

class RedirectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto redirect = [](int status, std::string target) {
      return [status, target](const TestRequest&) {
        return TestResponse{status, "redirect body", "text/plain", {{"Location", target}}};
      };
    };
    server_.route("/echo", [](const TestRequest& request) {
      return TestResponse{
          200,
          request.method + " " + request.target + " [" + request.body + "] " + request.header("Authorization"),
          "text/plain",
          {}};
    });
    server_.route("/302", redirect(302, "/echo"));
    server_.route("/303", redirect(303, "/echo"));
    server_.route("/307", redirect(307, "/echo"));
    server_.route("/ftp", redirect(302, "ftp://127.0.0.1/file"));
    server_.route("/closed", redirect(302, "http://127.0.0.1:" + std::to_string(closedPort()) + "/"));
    other_.route("/echo", [](const TestRequest& request) {
      return TestResponse{200, "other " + request.header("Authorization"), "text/plain", {}};
    });
    ASSERT_TRUE(other_.start());
    server_.route("/elsewhere", redirect(302, other_.origin() + "/echo"));
    ASSERT_TRUE(server_.start());
  }

  Text url(const std::string& path) const { return Text(server_.origin() + path); }

  LoopbackServer other_;
  LoopbackServer server_;
};

TEST_F(RedirectTest, MethodAndBodyPerRedirectKind) {
  struct Case {
    const char* path;
    int method;
    const char* page;
  };
  const Case cases[] = {
      {"/302", kMethodPost, "GET /echo [] "},      // 301/302 turn a POST into a GET
      {"/303", kMethodPut, "GET /echo [] "},       // 303 turns every method into a GET
      {"/307", kMethodPost, "POST /echo [b=1] "},  // 307 repeats the request
      {"/302", kMethodDelete, "DELETE /echo [b=1] "},
  };
  for (const Case& c : cases) {
    WebRequestCall call;
    call.url = url(c.path);
    call.method = c.method;
    call.bodyText = Text("b=1");
    EXPECT_EQ(WebRequest(call), c.page) << c.path << " " << c.method;
    EXPECT_EQ(call.status, "200 OK");
  }
}

TEST_F(RedirectTest, CredentialsStayWithTheFirstOrigin) {
  WebRequestCall same;
  same.url = url("/302");
  same.userName = Text("u");
  same.password = Text("p");
  EXPECT_EQ(WebRequest(same), "GET /echo [] Basic dTpw");

  WebRequestCall elsewhere;
  elsewhere.url = url("/elsewhere");
  elsewhere.userName = Text("u");
  elsewhere.password = Text("p");
  EXPECT_EQ(WebRequest(elsewhere), "other ");
}

TEST_F(RedirectTest, UnusableTargetsEndTheChain) {
  WebRequestCall ftp;
  ftp.url = url("/ftp");
  EXPECT_EQ(WebRequest(ftp), "redirect body");
  EXPECT_EQ(ftp.status, "302 Found");
  EXPECT_EQ(ftp.location, "ftp://127.0.0.1/file");

  // A hop that cannot connect fails the whole call as its own failure.
  WebRequestCall closed;
  closed.url = url("/closed");
  closed.location = Text("untouched");
  EXPECT_EQ(WebRequest(closed), "");
  EXPECT_EQ(closed.status, t("711 发送请求失败!"));
  EXPECT_EQ(closed.location, "untouched");
}

TEST(WebRequestUrlTest, CredentialsInsideTheUrlAreNotUsed) {
  LoopbackServer server;
  server.route("/", [](const TestRequest& request) {
    return TestResponse{200, request.header("Authorization"), "text/plain", {}};
  });
  ASSERT_TRUE(server.start());
  WebRequestCall call;
  call.url = Text("http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/");
  EXPECT_EQ(WebRequest(call), "");
  EXPECT_EQ(call.status, "200 OK");
}

TEST(WebRequestHeaderTest, OnlyTheBlockGoesOut) {
  testing::RecordingRawServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  WebRequestCall call;
  call.url = Text(server.origin() + "/");
  call.completeHeaders = false;
  // A line with a bare line feed inside would smuggle a second header in: it is left out.
  call.extraHeaders = Text("X-Empty:\r\nX-Full: 1\r\nX-Smuggler: a\nInjected: b");
  EXPECT_EQ(WebRequest(call), "ok");
  EXPECT_EQ(server.lastHead(), "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                   "\r\nX-Empty:\r\nX-Full: 1\r\n\r\n");  // the library adds none of its own
}

TEST(WebRequestProxyTest, HttpAndHttpsThroughAForwardingProxy) {
  LoopbackServer plain;
  plain.route("/page", [](const TestRequest& request) {
    return TestResponse{200, "plain " + request.header("Proxy-Authorization"), "text/plain", {}};
  });
  ASSERT_TRUE(plain.start());
  LoopbackServer secure(LoopbackServer::Scheme::https);
  secure.route("/page", [](const TestRequest& request) {
    return TestResponse{200, "secure " + request.header("Proxy-Authorization"), "text/plain", {}};
  });
  ASSERT_TRUE(secure.start());
  LoopbackProxy plainProxy(plain.port());
  LoopbackProxy secureProxy(secure.port());

  WebRequestCall http;
  http.url = Text("http://books.invalid/page");
  http.proxy = Text(plainProxy.address());
  EXPECT_EQ(WebRequest(http), "plain ");
  EXPECT_EQ(http.status, "200 OK");
  ASSERT_EQ(plainProxy.heads().size(), 1u);
  EXPECT_EQ(plainProxy.heads()[0].rfind("GET http://books.invalid/page HTTP/1.1\r\n", 0), 0u);

  WebRequestCall https;
  https.url = Text("https://books.invalid/page");
  https.proxy = Text(secureProxy.address());
  https.proxyUserName = Text("pu");
  https.proxyPassword = Text("pp");
  EXPECT_EQ(WebRequest(https), "secure ");  // the credentials went to the proxy only
  EXPECT_EQ(https.status, "200 OK");
  ASSERT_FALSE(secureProxy.heads().empty());
  const std::string connect = secureProxy.heads()[0];
  EXPECT_EQ(connect.rfind("CONNECT books.invalid:443 HTTP/1.1\r\n", 0), 0u) << connect;
  EXPECT_NE(connect.find("Proxy-Authorization: Basic cHU6cHA="), std::string::npos) << connect;

  WebRequestCall noProxy;
  noProxy.url = Text("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
  noProxy.proxy = Text("127.0.0.1:" + std::to_string(closedPort()));
  EXPECT_EQ(WebRequest(noProxy), "");
  EXPECT_EQ(noProxy.status, t("711 发送请求失败!"));
}

TEST(ComWebRequestProxyTest, ProxyAuthorisationStaysWithTheProxy) {
  LoopbackServer secure(LoopbackServer::Scheme::https);
  secure.route("/a.png", [](const TestRequest& request) {
    return TestResponse{200, "png " + request.header("Proxy-Authorization"), "image/png", {}};
  });
  ASSERT_TRUE(secure.start());
  LoopbackProxy proxy(secure.port());
  ComWebRequestCall call;
  call.url = Text("https://pictures.invalid/a.png");
  call.proxy = Text(proxy.address());
  call.proxyUserName = Text("user");
  call.proxyPassword = Text("secret");
  EXPECT_EQ(ComWebRequest(call), "png ");
  EXPECT_EQ(call.statusCode, 200);
  ASSERT_FALSE(proxy.heads().empty());
  EXPECT_NE(proxy.heads()[0].find("Proxy-Authorization: Basic dXNlcjpzZWNyZXQ="), std::string::npos);
}

TEST(WebRequestCancelTest, CancelWhileTheBodyArrivesKeepsThePart) {
  std::promise<void> partSent;
  RawServer slowBody([&partSent](int socket) {
    RawServer::readRequestHead(socket);
    RawServer::writeAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst part");
    partSent.set_value();
    char byte;
    while (::recv(socket, &byte, 1, 0) > 0) {
    }
  });
  std::atomic<bool> cancel{false};
  std::thread canceller([&cancel, sent = partSent.get_future()] {
    sent.wait_for(std::chrono::minutes(1));  // bounded should the request never arrive
    cancel = true;
  });
  WebRequestCall call;
  call.url = Text(slowBody.origin() + "/");
  call.cancel = &cancel;
  WebRequest(call);
  canceller.join();
  EXPECT_EQ(call.responseBody, "first part");
  EXPECT_EQ(call.status, "200 OK");  // the status line replaces the read failure
  EXPECT_FALSE(call.bodyComplete);
}

TEST(WebRequestCancelTest, CancelledComRequestGivesNothing) {
  RawServer silent(silentPeer);
  std::atomic<bool> cancel{true};
  ComWebRequestCall call;
  call.url = Text(silent.origin() + "/");
  call.cancel = &cancel;
  call.statusCode = 5;
  EXPECT_EQ(ComWebRequest(call), "");
  EXPECT_EQ(call.statusCode, 0);
}

TEST(ComWebRequestTimeoutTest, MinusOneKeepsTheClientsOwnLimit) {
  RawServer silent(silentPeer);
  HttpClient client;
  client.setOwnTimeoutMs(1000);
  ComWebRequestCall call;
  call.url = Text(silent.origin() + "/");
  call.timeoutSeconds = kKeepClientTimeouts;
  call.requestObject = &client;
  EXPECT_EQ(ComWebRequest(call), "");
  EXPECT_EQ(call.statusCode, 0);
}

TEST(ComWebRequestFailureTest, CutBodyGivesNothing) {
  RawServer cut([](int socket) {
    RawServer::readRequestHead(socket);
    RawServer::writeAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
  });
  ComWebRequestCall call;
  call.url = Text(cut.origin() + "/");
  EXPECT_EQ(ComWebRequest(call), "");
  EXPECT_EQ(call.statusCode, 0);
  EXPECT_EQ(call.responseHeaders, "");
}

TEST(WebRequestBadInputTest, LargeBodyArrivesWhole) {
  constexpr std::size_t kBodyBytes = 50u * 1024u * 1024u;
  constexpr std::size_t kBlock = 1u << 16;
  RawServer big([](int socket) {
    RawServer::readRequestHead(socket);
    RawServer::writeAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodyBytes) + "\r\n\r\n");
    const std::string block(kBlock, 'x');
    for (std::size_t sent = 0; sent < kBodyBytes; sent += kBlock) RawServer::writeAll(socket, block);
  });
  WebRequestCall call;
  call.url = Text(big.origin() + "/");
  Text page = WebRequest(call);
  EXPECT_EQ(call.status, "200 OK");
  EXPECT_TRUE(call.bodyComplete);
  EXPECT_EQ(call.responseBody.size(), kBodyBytes);
  EXPECT_EQ(page.size(), kBodyBytes);
}

TEST(WebRequestBadInputTest, StallsAndFloodsFailWithinTheTimeout) {
  struct Case {
    std::function<void(int)> serve;
    const char* status;  // UTF-8
    std::string body;
  };
  const Case cases[] = {
      // Headers, part of the body, then silence: the read fails, the part stays.
      {[](int socket) {
         RawServer::readRequestHead(socket);
         RawServer::writeAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhalf");
         silentPeer(socket);
       },
       "200 OK", "half"},
      // Header lines without end: no answer at all.
      {[](int socket) {
         RawServer::readRequestHead(socket);
         RawServer::writeAll(socket, "HTTP/1.1 200 OK\r\n");
         const std::string line = "X-Filler: " + std::string(1000, 'f') + "\r\n";
         for (int i = 0; i < 2000; ++i) RawServer::writeAll(socket, line);
       },
       "712 服务器未响应!", ""},
      // Half a status line, then silence.
      {[](int socket) {
         RawServer::readRequestHead(socket);
         RawServer::writeAll(socket, "HTTP/1.1 2");
         silentPeer(socket);
       },
       "712 服务器未响应!", ""},
  };
  for (const Case& c : cases) {
    RawServer server(c.serve);
    WebRequestCall call;
    call.url = Text(server.origin() + "/");
    call.timeoutSeconds = 1;
    call.responseBody = ByteSet();
    WebRequest(call);
    EXPECT_EQ(call.status, t(c.status));
    EXPECT_EQ(call.responseBody, ByteSet(c.body));
    EXPECT_FALSE(call.bodyComplete);
  }
}

TEST(WebRequestBadInputTest, ChunkTrailersStayOutOfTheHeaders) {
  RawServer chunked([](int socket) {
    RawServer::readRequestHead(socket);
    RawServer::writeAll(socket,
                        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: Set-Cookie\r\n\r\n"
                        "2\r\nok\r\n0\r\nSet-Cookie: late=1; path=/\r\n\r\n");
  });
  WebRequestCall call;
  call.url = Text(chunked.origin() + "/");
  EXPECT_EQ(WebRequest(call), "ok");
  EXPECT_TRUE(call.bodyComplete);
  EXPECT_EQ(call.responseHeaders.find("late=1"), Text::npos);
  EXPECT_EQ(call.returnedCookies, "");
}

TEST(WebRequestBadInputTest, ThousandsOfCookiesAreMerged) {
  constexpr int kCookies = 5000;
  RawServer cookieJar([](int socket) {
    RawServer::readRequestHead(socket);
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
    for (int i = 0; i < kCookies; ++i) head += "Set-Cookie: c" + std::to_string(i) + "=v; path=/\r\n";
    RawServer::writeAll(socket, head + "\r\n");
  });
  WebRequestCall call;
  call.url = Text(cookieJar.origin() + "/");
  call.cookies = Text("c0=old; mine=1");
  WebRequest(call);
  EXPECT_EQ(call.status, "200 OK");
  EXPECT_EQ(call.returnedCookies.substr(0, 13), "c0=v; c1=v; c");
  EXPECT_EQ(call.returnedCookies.substr(call.returnedCookies.size() - 17), "; c4999=v; mine=1");
  EXPECT_EQ(call.cookies, call.returnedCookies);
}

}  // namespace
}  // namespace nc
