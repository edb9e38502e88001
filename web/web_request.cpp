/*
 * Runs one request described by a WebRequestCall. It checks the service, client and URL, then
 * builds a CRLF header block from the caller's extra headers, any missing defaults and the
 * cookies. The block is turned into wire lines, and the request is handed to HttpClient::perform.
 * The outcome is mapped to a numbered failure text. When a response arrived, its header block
 * fills status, cookies and location, and the body is decoded by its declared charset.
 */
#include "web/web_request.h"

#include <array>

#include "text/code_page.h"
#include "web/charset_detection.h"
#include "web/header_operations.h"

namespace nc {

namespace web_failure {
// Each failure text is converted from UTF-8 to Text anew on every call.
Text noHttpService() {
  return utf8ToText("700 当前系统不支持WinHttp服务!");
}
Text badUrl() {
  return utf8ToText("701 解析URL地址失败!");
}
Text sessionFailed() {
  return utf8ToText("702 创建WinHttp会话失败!");
}
Text connectionFailed() {
  return utf8ToText("703 创建WinHttp连接失败!");
}
Text requestFailed() {
  return utf8ToText("704 创建WinHttp请求失败!");
}
Text timeoutFailed() {
  return utf8ToText("705 设置超时时间失败!");
}
Text credentialsFailed() {
  return utf8ToText("707 设置代理凭证失败!");
}
Text certificateFailed() {
  return utf8ToText("忽略错误/证书错误  失败！");
}
Text cookieOptionFailed() {
  return utf8ToText("708 禁止自动设置Cookies失败!");
}
Text redirectOptionFailed() {
  return utf8ToText("709 重定向设置失败!");
}
Text headersFailed() {
  return utf8ToText("710 设置协议头失败!");
}
Text sendFailed() {
  return utf8ToText("711 发送请求失败!");
}
Text noResponse() {
  return utf8ToText("712 服务器未响应!");
}
Text readFailed() {
  return utf8ToText("713 读取数据失败!");
}
}  // namespace web_failure

namespace {

// Indexed by the HttpMethod value, so the order must match kMethodGet through kMethodConnect.
constexpr std::array<const char*, 8> kMethodNames = {"GET",     "POST",   "HEAD",  "PUT",
                                                     "OPTIONS", "DELETE", "TRACE", "CONNECT"};

// probe is searched for, case disregarded, in the block; line is appended when it is absent;
// postOnly limits the line to POST.
struct DefaultHeader {
  std::string_view probe;
  std::string_view line;
  bool postOnly;
};

constexpr std::array<DefaultHeader, 6> kDefaultHeaders = {{
    {"User-Agent: ", "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n", false},
    {"Accept: ", "Accept: text/html, application/xhtml+xml, */*\r\n", false},
    {"Accept-Encoding: ", "Accept-Encoding: identity\r\n", false},
    {"Accept-Language: ", "Accept-Language: zh-cn\r\n", false},
    {"Content-Type:", "Content-Type: application/x-www-form-urlencoded\r\n", true},
    {"Cache-Control: ", "Cache-Control: no-cache\r\n", false},
}};

void removeAll(Text& text, std::string_view what) {
  std::size_t at = findText(text, what);
  while (at != kNotFound) {
    text.erase(at, what.size());
    // The search resumes at the erase position, so copies that were adjacent are removed too.
    at = findText(text, what, at);
  }
}

Text buildHeaderBlock(const WebRequestCall& call, int method) {
  // The trailing CRLF makes each appended default start on its own line.
  Text block = call.extraHeaders.empty() ? Text() : call.extraHeaders + "\r\n";
  if (call.completeHeaders) {
    for (const DefaultHeader& header : kDefaultHeaders) {
      if (header.postOnly && method != kMethodPost) continue;
      if (findTextIgnoreCase(block, header.probe) == kNotFound) block += Text(header.line);
    }
  }
  if (call.normaliseHeaderNames) block = normaliseHeaders(block);
  // Removes only the exact text "Connection: keep-alive\r\n", every occurrence of it.
  if (findText(block, "Connection") != kNotFound && headerValue(block, "Connection") == "keep-alive") {
    removeAll(block, "Connection: keep-alive\r\n");
  }
  // A Cookie line is added only when the block has none; cookies that already contain "Cookie:"
  // are appended as they are, and otherwise they get the prefix.
  if (findTextIgnoreCase(block, "Cookie:") == kNotFound && !call.cookies.empty()) {
    block += "\r\n";
    block += findTextIgnoreCase(call.cookies, "Cookie:") == kNotFound ? "Cookie: " + call.cookies : call.cookies;
    block += "\r\n";
  }
  return block;
}

// The header lines as they go on the wire; lines without a name are left out.
std::vector<std::string> wireHeaderLines(const Text& block) {
  std::vector<std::string> lines;
  for (const Text& line : splitText(block, kCrlf)) {
    std::size_t colon = line.find(':');
    // Skips lines without a colon and lines whose name is empty, such as ": x".
    if (colon == std::string::npos || colon == 0) continue;
    std::string wire = textToUtf8(line);
    // A line with an empty value still goes out ("Name:" alone would withdraw the header).
    if (headerLineValue(line).empty()) wire = textToUtf8(line.substr(0, colon)) + ";";
    lines.push_back(std::move(wire));
  }
  return lines;
}

// True when one of the wire lines ("Name: value" or "Name;") has the name `name` (case disregarded).
bool hasHeaderLine(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    // The character after the name must be ':' or ';', so "Accept" does not match
    // "Accept-Language: zh-cn".
    if (line.size() > name.size() && (line[name.size()] == ':' || line[name.size()] == ';') &&
        startsWithIgnoreCase(line, name)) {
      return true;
    }
  }
  return false;
}

// Fills status, responseHeaders, returnedCookies, location and the merged cookies.
void processResponse(WebRequestCall& call, const std::string& rawHeaders) {
  static constexpr std::size_t kStatusOffset = 9;  // after "HTTP/1.1 "
  static constexpr std::string_view kLocationPrefix = "Location: ";
  call.responseHeaders = utf8ToText(rawHeaders);
  const Text& headers = call.responseHeaders;
  // For "HTTP/1.1 200 OK\r\n..." the status is "200 OK"; a block of 9 characters or fewer leaves
  // it empty.
  std::size_t lineEnd = findText(headers, kCrlf, kStatusOffset);
  if (headers.size() > kStatusOffset) {
    call.status = headers.substr(kStatusOffset, lineEnd == kNotFound ? Text::npos : lineEnd - kStatusOffset);
  } else {
    call.status.clear();
  }
  std::vector<Text> lines = splitText(headers, kCrlf);
  call.returnedCookies = extractSetCookies(lines);
  for (const Text& line : lines) {
    // Needs the exact space after the colon; when several lines match, the last one wins.
    if (startsWithIgnoreCase(line, kLocationPrefix)) call.location = line.substr(kLocationPrefix.size());
  }
  if (call.mergeCookies && !call.cookies.empty()) {
    // The cookies sent are merged with those returned, and the result replaces returnedCookies.
    call.returnedCookies = mergeCookieText(call.cookies, call.returnedCookies);
  }
}

}  // namespace

const std::vector<std::string>& defaultGetHeaderLines() {
  // Built once on first use, with the POST-only line left out and each CRLF removed.
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> getLines;
    for (const DefaultHeader& header : kDefaultHeaders) {
      if (header.postOnly) continue;
      std::string_view line = header.line;
      line.remove_suffix(kCrlf.size());
      getLines.emplace_back(line);
    }
    return getLines;
  }();
  return lines;
}

Text WebRequest(WebRequestCall& call) {
  // Reset first, so every early return below leaves it false.
  call.bodyComplete = false;
  if (!httpServiceAvailable()) {
    call.status = web_failure::noHttpService();
    return {};
  }
  HttpClient& client = call.client != nullptr ? *call.client : HttpClient::forThisThread();
  if (!client.valid()) {
    call.status = web_failure::sessionFailed();
    return {};
  }
  std::string url = textToUtf8(call.url);
  if (!isHttpUrl(url)) {
    call.status = web_failure::badUrl();
    return {};
  }
  // Also keeps the kMethodNames index below in range.
  int method = (call.method >= kMethodGet && call.method <= kMethodConnect) ? call.method : kMethodGet;
  int timeoutSeconds = call.timeoutSeconds > 0 ? call.timeoutSeconds : kDefaultTimeoutSeconds;

  Text block = buildHeaderBlock(call, method);
  // Happens, for example, with no extra headers, completeHeaders false and no cookies.
  if (block.empty()) {
    call.status = web_failure::headersFailed();
    return {};
  }

  HttpExchangeRequest request;
  request.url = std::move(url);
  request.verb = kMethodNames[static_cast<std::size_t>(method)];
  request.headerLines = wireHeaderLines(block);
  // Lines the block lacks are not sent at all: no Content-Type for a body, no Accept.
  for (std::string_view name : {"Content-Type", "Accept"}) {
    if (!hasHeaderLine(request.headerLines, name)) request.headerLines.push_back(std::string(name) + ":");
  }
  // bodyBytes wins when it is not empty.
  request.body = call.bodyBytes.empty() ? call.bodyText.str() : call.bodyBytes.str();
  request.followRedirects = !call.disableRedirects;
  request.proxy = textToUtf8(call.proxy);
  request.proxyUserName = textToUtf8(call.proxyUserName);
  request.proxyPassword = textToUtf8(call.proxyPassword);
  request.userName = textToUtf8(call.userName);
  request.password = textToUtf8(call.password);
  // Seconds to milliseconds: the default 30 gives 30000.
  request.timeoutMs = static_cast<long>(timeoutSeconds) * 1000;
  request.cancel = call.cancel;
  request.bodyLimit = call.bodyLimit;
  request.bounds = call.bounds;

  HttpExchangeResult result = client.perform(request);
  switch (result.outcome) {
    // These outcomes return before processResponse, so the response out-members keep whatever the
    // caller preset.
    case ExchangeOutcome::badUrl:
      call.status = web_failure::badUrl();
      return {};
    case ExchangeOutcome::notSent:
      call.status = web_failure::sendFailed();
      return {};
    case ExchangeOutcome::noResponse:
      call.status = web_failure::noResponse();
      return {};
    case ExchangeOutcome::readFailed:
      // Does not return: the partial body is still kept, and processResponse then overwrites
      // status with the server's status line.
      call.status = web_failure::readFailed();
      break;
    case ExchangeOutcome::complete:
      call.bodyComplete = true;
      break;
  }
  processResponse(call, result.headerBlock);
  call.responseBody = ByteSet(std::move(result.body));
  // The page text stops at the body's first zero byte, and the charset the page declares decides
  // its decoding.
  Text pageText = textUpToZero(call.responseBody);
  return decodeDeclaredCharset(pageText, call.responseBody);
}

}  // namespace nc
