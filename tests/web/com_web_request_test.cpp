/*
 * Runs ComWebRequest against a local HTTPS LoopbackServer, a closed port and a recording raw
 * proxy. It checks what goes out on the wire: the method, default and caller headers, cookies and
 * proxy credentials. It also checks what comes back in the ComWebRequestCall fields: the status
 * code, response headers without the status line, and cookies.
 */
#include "web/com_web_request.h"

#include <gtest/gtest.h>

#include "tests/support/loopback_server.h"
#include "text/code_page.h"

namespace nc {
namespace {

using testing::LoopbackServer;
using testing::RawServer;
using testing::TestRequest;
using testing::TestResponse;

// The fixture serves /picture.png with an answer that sets a cookie, and /moved as a 301 pointing
// to it, so a single call exercises redirect following.
class ComWebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The picture holds zero bytes and 300 0xFF bytes. The body must therefore come back as raw
    // bytes, neither cut at a zero nor converted as text.
    picture_ = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + std::string(300, '\xFF');
    server_.route("/picture.png", [this](const TestRequest&) {
      return TestResponse{200, picture_, "image/png", {{"Set-Cookie", "seen=1; Path=/"}}};
    });
    server_.route("/moved", [](const TestRequest&) {
      return TestResponse{301, "", "text/plain", {{"Location", "/picture.png"}}};
    });
    ASSERT_TRUE(server_.start());
  }

  // Returns an empty TestRequest when nothing has arrived, so header checks fail on their values
  // instead of reading past an empty vector.
  TestRequest lastRequest() const {
    std::vector<TestRequest> requests = server_.requests();
    return requests.empty() ? TestRequest{} : requests.back();
  }

  std::string picture_;
  LoopbackServer server_{LoopbackServer::Scheme::https};
};

// After the 301, statusCode is that of the final answer, and the request that reaches the picture
// carries the first URL as its Referer. Without a body, no Content-Type is sent.
TEST_F(ComWebRequestTest, UrlOnlyFetchesBytesWithDefaultHeaders) {
  ComWebRequestCall call;
  call.url = Text(server_.origin() + "/moved");
  ByteSet body = ComWebRequest(call);
  EXPECT_EQ(body, ByteSet(picture_));
  EXPECT_EQ(call.statusCode, 200);
  TestRequest request = lastRequest();
  EXPECT_EQ(request.header("Accept"), "*/*");
  EXPECT_EQ(request.header("Referer"), server_.origin() + "/moved");
  EXPECT_EQ(request.header("Accept-Language"), "zh-cn");
  EXPECT_EQ(request.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  EXPECT_FALSE(request.hasHeader("Content-Type"));
  EXPECT_NE(call.responseHeaders.find("Set-Cookie: seen=1"), Text::npos);
  EXPECT_EQ(call.responseHeaders.find("HTTP/"), Text::npos);
  EXPECT_EQ(call.returnedCookies, "seen=1");
}

// With completeHeaders false, no Accept, User-Agent or Content-Type is added, even for method 1
// with a body. Only the caller's own extraHeaders are sent.
TEST_F(ComWebRequestTest, WithoutCompletedHeadersOnlyTheNamedOnesGoOut) {
  struct Case {
    int method;
    const char* extraHeaders;
  };
  for (const Case& c : {Case{0, ""}, Case{1, ""}, Case{1, "X-Only: 1"}}) {
    SCOPED_TRACE(std::to_string(c.method) + " " + c.extraHeaders);
    ComWebRequestCall call;
    call.url = Text(server_.origin() + "/picture.png");
    call.method = c.method;
    call.bodyText = Text(c.method == 1 ? "a=1" : "");
    call.extraHeaders = Text(c.extraHeaders);
    call.completeHeaders = false;
    (void)ComWebRequest(call);
    const TestRequest request = lastRequest();
    EXPECT_FALSE(request.hasHeader("Accept"));
    EXPECT_FALSE(request.hasHeader("Content-Type"));
    EXPECT_FALSE(request.hasHeader("User-Agent"));
    EXPECT_EQ(request.hasHeader("X-Only"), std::string(c.extraHeaders).size() > 0);
  }
}

// Method 1 goes out as POST with a form Content-Type. The caller's lowercase user-agent line
// replaces the default one. The "Cookie: " prefix in call.cookies is stripped before sending.
TEST_F(ComWebRequestTest, HeadersCookiesAndMethods) {
  ComWebRequestCall call;
  call.url = Text(server_.origin() + "/picture.png");
  call.method = 1;
  call.extraHeaders = Text("user-agent: Mine\r\nConnection: keep-alive\r\nX-Keep: yes");
  call.cookies = Text("Cookie: a=1");
  ComWebRequest(call);
  TestRequest request = lastRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("User-Agent"), "Mine");
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.header("X-Keep"), "yes");
  EXPECT_EQ(request.header("Cookie"), "a=1");
  EXPECT_EQ(*call.cookies, "seen=1; a=1");  // prefix gone, response cookie merged in

  ComWebRequestCall close;
  close.url = Text(server_.origin() + "/picture.png");
  // A method value of -3 still sends GET, and a single extra header line without a trailing CRLF
  // is sent as written.
  close.method = -3;
  close.extraHeaders = Text("X-Single: one");
  ComWebRequest(close);
  EXPECT_EQ(lastRequest().method, "GET");
  EXPECT_EQ(lastRequest().header("X-Single"), "one");
}

// Binding a RawServer and then dropping it leaves a port nothing listens on. On failure,
// statusCode resets to 0 and responseHeaders is cleared, while returnedCookies holds the cookies
// the caller passed in.
TEST(ComWebRequestFailureTest, UnreachableHostGivesNothing) {
  int port = 0;
  {
    RawServer closed([](int) {});
    port = closed.port();
  }
  ComWebRequestCall call;
  call.url = Text("http://127.0.0.1:" + std::to_string(port) + "/x");
  call.statusCode = 77;
  call.cookies = Text("a=1");
  EXPECT_EQ(ComWebRequest(call), "");
  EXPECT_EQ(call.statusCode, 0);
  EXPECT_EQ(call.responseHeaders, "");
  EXPECT_EQ(call.returnedCookies, "a=1");
}

TEST(ComWebRequestProxyTest, ProxyAuthorisationHeader) {
  // The raw proxy answers with a fixed 200 and records the request head. This checks the Basic
  // Proxy-Authorization header built from proxyUserName and proxyPassword; the request goes to the
  // proxy, not to the named host.
  testing::RecordingRawServer proxy("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  ComWebRequestCall call;
  call.url = Text("http://pictures.invalid/a.png");
  call.proxy = Text("127.0.0.1:" + std::to_string(proxy.port()));
  call.proxyUserName = Text("user");
  call.proxyPassword = Text("secret");
  EXPECT_EQ(ComWebRequest(call), "ok");
  const std::string head = proxy.lastHead();
  EXPECT_NE(head.find("Proxy-Authorization: Basic dXNlcjpzZWNyZXQ="), std::string::npos) << head;
}

TEST(ComWebRequestHelpersTest, Base64) {
  struct Case {
    std::string bytes;
    const char* encoded;
  };
  // Inputs of 0 to 3 bytes cover each padding length, and the zero and 0xFF bytes check that every
  // byte value is encoded.
  const Case cases[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {std::string("\0\xFF", 2), "AP8="}};
  for (const Case& c : cases) EXPECT_EQ(base64Encode(c.bytes), c.encoded);
}

}  // namespace
}  // namespace nc
