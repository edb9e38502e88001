/*
 * Runs one HTTP exchange described by a ComWebRequestCall and returns the response body as bytes.
 * The caller's extra headers get default lines appended and their names normalised, then are
 * parsed line by line into an ordered, case-insensitive header table that already holds any
 * Proxy-Authorization and Cookie entries. The table becomes HttpExchangeRequest lines, the
 * exchange runs on the lent or per-thread HttpClient, and the status, header lines and cookies are
 * written back into the call.
 */
#include "web/com_web_request.h"

#include <array>
#include <vector>

#include "text/code_page.h"
#include "web/header_operations.h"

namespace nc {
namespace {

// Indexed by the method number; ComWebRequest maps anything outside 0..7 to 0 before indexing.
constexpr std::array<const char*, 8> kVerbs = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};
constexpr std::string_view kUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// A default is appended only when its name appears nowhere in the text so far, compared without
// case, and Content-Type only for method 1. With empty extra headers the block starts with CRLF;
// normaliseHeaders drops that empty first line, and unnormalised text has it skipped by the split
// in ComWebRequest.
Text buildHeaderText(const ComWebRequestCall& call, int method) {
  Text headers = call.extraHeaders;
  if (call.completeHeaders) {
    auto addUnlessNamed = [&headers](std::string_view name, const Text& line) {
      if (findTextIgnoreCase(headers, name) == kNotFound) headers += line;
    };
    addUnlessNamed("Accept:", Text("\r\nAccept: */*"));
    addUnlessNamed("Referer:", "\r\nReferer: " + call.url);
    addUnlessNamed("Accept-Language:", Text("\r\nAccept-Language: zh-cn"));
    addUnlessNamed("User-Agent:", "\r\nUser-Agent: " + Text(kUserAgent));
    if (method == 1) addUnlessNamed("Content-Type:", Text("\r\nContent-Type: application/x-www-form-urlencoded"));
  }
  if (call.normaliseHeaderNames) headers = normaliseHeaders(headers);
  return headers;
}

bool equalIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && startsWithIgnoreCase(a, b);
}

// Request headers in order; setting a name again replaces its value, as a request object does.
class RequestHeaders {
 public:
  // A repeated name keeps its first position and first spelling and takes only the new value; an
  // empty name is ignored.
  void set(const Text& name, const Text& value) {
    if (name.empty()) return;
    for (auto& entry : entries_) {
      if (equalIgnoreCase(entry.first, name)) {
        entry.second = value;
        return;
      }
    }
    entries_.emplace_back(name, value);
  }

  bool has(std::string_view name) const {
    for (const auto& entry : entries_) {
      if (equalIgnoreCase(entry.first, name)) return true;
    }
    return false;
  }

  // Fills the request's header lines; Proxy-Authorization is for the proxy's eyes only.
  void toWire(HttpExchangeRequest& request) const {
    for (const auto& [name, value] : entries_) {
      // An empty value would withdraw the header on the wire; send it as an empty header.
      std::string line = textToUtf8(name) + (value.empty() ? ";" : ": " + textToUtf8(value));
      // These go to proxyHeaderLines, which the client hands to libcurl as proxy-only headers, so
      // the server does not receive them.
      if (equalIgnoreCase(name, "Proxy-Authorization")) {
        request.proxyHeaderLines.push_back(std::move(line));
      } else {
        request.headerLines.push_back(std::move(line));
      }
    }
  }

 private:
  std::vector<std::pair<Text, Text>> entries_;
};

// Each search resumes at the offset just erased, where the following text now sits; "Cookie: a=1"
// becomes " a=1", its leading blank kept.
void removeCookiePrefixes(Text& cookies) {
  std::size_t at = findTextIgnoreCase(cookies, "Cookie:");
  while (at != kNotFound) {
    cookies.erase(at, 7);
    at = findTextIgnoreCase(cookies, "Cookie:", at);
  }
}

// The header lines after the status line, as a request object lists them.
Text responseHeaderLines(const std::string& rawBlock) {
  // Everything after the first CRLF, including the empty line that ended the block; a block
  // without CRLF gives empty text.
  std::size_t firstLineEnd = rawBlock.find("\r\n");
  if (firstLineEnd == std::string::npos) return {};
  return utf8ToText(rawBlock.substr(firstLineEnd + 2));
}

}  // namespace

// Each three-byte group becomes four characters and a short last group is padded, so "ab" (group
// 0x616200) gives "YWI="; the reserve is the exact output length.
Text base64Encode(std::string_view bytes) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Text encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    std::size_t available = std::min<std::size_t>(3, bytes.size() - i);
    if (available > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (available > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    encoded += kAlphabet[(group >> 18) & 0x3F];
    encoded += kAlphabet[(group >> 12) & 0x3F];
    encoded += available > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    encoded += available > 2 ? kAlphabet[group & 0x3F] : '=';
  }
  return encoded;
}

ByteSet ComWebRequest(ComWebRequestCall& call) {
  // These early returns leave every out member of `call` as it was.
  if (!httpServiceAvailable()) return {};
  HttpClient& client = call.requestObject != nullptr ? *call.requestObject : HttpClient::forThisThread();
  if (!client.valid()) return {};
  int method = (call.method >= 0 && call.method <= 7) ? call.method : 0;

  HttpExchangeRequest request;
  request.url = textToUtf8(call.url);
  request.verb = kVerbs[static_cast<std::size_t>(method)];
  // -1 leaves timeoutMs untouched; 0 or any other value below 1 gives 15 000 ms, and 20 gives 20
  // 000.
  if (call.timeoutSeconds != kKeepClientTimeouts) {
    request.timeoutMs = 1000L * (call.timeoutSeconds >= 1 ? call.timeoutSeconds : kComDefaultTimeoutSeconds);
  }
  request.proxy = textToUtf8(call.proxy);
  request.followRedirects = !call.disableRedirects;
  request.cancel = call.cancel;
  request.bodyLimit = call.bodyLimit;
  request.bounds = call.bounds;

  Text headerText = buildHeaderText(call, method);
  RequestHeaders headers;
  // Without a proxy and a proxy user name no credentials are set; any target other than
  // kCredentialsForProxy sends the proxy's user name and password to the server instead.
  if (!call.proxy.empty() && !call.proxyUserName.empty()) {
    if (call.credentialTarget == kCredentialsForProxy) {
      request.proxyUserName = textToUtf8(call.proxyUserName);
      request.proxyPassword = textToUtf8(call.proxyPassword);
      headers.set(Text("Proxy-Authorization"), "Basic " + base64Encode(call.proxyUserName + ":" + call.proxyPassword));
    } else {
      request.userName = textToUtf8(call.proxyUserName);
      request.password = textToUtf8(call.proxyPassword);
    }
  }
  // The prefix removal edits the caller's cookies in place. A supplied but empty cookie string
  // still sets a Cookie entry, which goes out as an empty header.
  if (call.cookies) {
    if (!call.cookies->empty() && findTextIgnoreCase(*call.cookies, "Cookie:") != kNotFound) {
      removeCookiePrefixes(*call.cookies);
    }
    headers.set(Text("Cookie"), *call.cookies);
  }
  // Text lines are set after the proxy and cookie entries, so a Cookie or Proxy-Authorization line
  // there replaces their values. Text without CRLF is taken as a single line.
  if (findText(headerText, kCrlf) == kNotFound) {
    headers.set(headerLineName(headerText), headerLineValue(headerText));
  } else {
    for (const Text& line : splitText(headerText, kCrlf)) {
      if (line.empty()) continue;
      Text name = headerLineName(line);
      Text value = headerLineValue(line);
      // Compared with case: normalising turns "connection" into "Connection", but the value must
      // be exactly "keep-alive".
      if (name == "Connection" && value == "keep-alive") continue;
      headers.set(name, value);
    }
  }
  headers.toWire(request);
  // Only the headers named here go out: the transport adds no Accept of its own, nor a form
  // Content-Type for a body.
  for (std::string_view name : {"Accept", "Content-Type"}) {
    if (!headers.has(name)) request.headerLines.push_back(std::string(name) + ":");
  }
  request.body = call.bodyBytes.empty() ? call.bodyText.str() : call.bodyBytes.str();

  HttpExchangeResult result = client.perform(request);
  // A body cut short is a failed exchange: nothing of it is handed out.
  bool gotResponse = result.outcome == ExchangeOutcome::complete;
  ByteSet body = gotResponse ? ByteSet(std::move(result.body)) : ByteSet();
  call.responseHeaders = gotResponse ? responseHeaderLines(result.headerBlock) : Text();
  call.statusCode = gotResponse ? static_cast<std::int32_t>(result.statusCode) : 0;
  call.returnedCookies = extractSetCookies(splitText(call.responseHeaders, kCrlf));
  // mergeCookieText also stores the merged text into *call.cookies; after a failure the new
  // cookies are empty, so the old ones come back trimmed and deduplicated.
  if (call.mergeCookies && call.cookies) {
    call.returnedCookies = mergeCookieText(*call.cookies, call.returnedCookies);
  }
  return body;
}

}  // namespace nc
