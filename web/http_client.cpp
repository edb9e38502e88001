#include "web/http_client.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "web/curl_handles.h"
#include "web/transfer_watch.h"
#include "web/url_parts.h"

namespace nc {
namespace {

static_assert(kHeaderLineLimitBytes == CURL_MAX_HTTP_HEADER, "the line bound is the transfer library's");

// How often a running exchange looks at its cancel token and its bounds.
constexpr std::chrono::milliseconds kPollSlice{50};
constexpr std::size_t kFirstBodyReserve = 32u * 1024u;  // room made when a body begins

// OpenSSL fills its tables of algorithms the first time a context is made (a few ms); the
// connections a pool opens side by side would each wait for or repeat that. One context made
// here does it once, when libcurl's TLS is OpenSSL.
void prepareTls() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info == nullptr || info->ssl_version == nullptr || !std::string_view(info->ssl_version).starts_with("OpenSSL")) {
    return;
  }
  if (SSL_CTX* context = SSL_CTX_new(TLS_client_method())) SSL_CTX_free(context);
}

bool globalInitOk() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    if (ok) prepareTls();
  });
  return ok;
}

struct TransferState {
  const HttpExchangeRequest* request = nullptr;
  HttpExchangeResult* result = nullptr;
  bool headersComplete = false;  // the blank line after the current response's headers arrived
  bool headersTooLarge = false;
  bool bodyTooLarge = false;
  std::size_t bytesReceived = 0;  // header and body bytes of every response so far
};

bool isStatusLine(std::string_view line) {
  return line.substr(0, 5) == "HTTP/";
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  std::string_view line(data, size * count);
  state->bytesReceived += line.size();
  std::string& block = state->result->headerBlock;
  if (isStatusLine(line)) {
    // A new status line starts a new response (after a 1xx interim one).
    block.clear();
    state->result->body.clear();
    state->headersComplete = false;
  } else if (state->headersComplete) {
    return line.size();  // trailer lines of a chunked body are no part of the header block
  }
  if (block.size() + line.size() > kHeaderBlockLimitBytes) {
    state->headersTooLarge = true;
    return 0;  // aborts the transfer
  }
  block.append(line);
  if (line == "\r\n" || line == "\n") state->headersComplete = true;
  return line.size();
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  std::size_t bytes = size * count;
  state->bytesReceived += bytes;
  std::string& body = state->result->body;
  std::size_t limit = state->request->bodyLimit;
  // One allocation for a page of the usual size instead of a dozen as the body doubles.
  if (body.empty() && body.capacity() < kFirstBodyReserve) body.reserve(std::min(limit, kFirstBodyReserve));
  std::size_t room = limit > body.size() ? limit - body.size() : 0;
  if (bytes > room) {
    state->bodyTooLarge = true;
    body.append(data, room);
    return 0;  // aborts the transfer with CURLE_WRITE_ERROR; what fitted stays
  }
  body.append(data, bytes);
  return bytes;
}

// A header line holding a line break of its own would smuggle extra lines into the request;
// such a line is left out.
CurlSlistPtr makeList(const std::vector<std::string>& lines) {
  CurlSlistPtr list;
  for (const std::string& line : lines) {
    if (line.find_first_of("\r\n") != std::string::npos) continue;
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) break;  // the list so far stays whole
    (void)list.release();         // `grown` is the same list, or its first node
    list.reset(grown);
  }
  return list;
}

ExchangeOutcome classifyFailure(CURLcode code, bool headersComplete, bool requestSent, bool cancelled) {
  if (code == CURLE_OK) return headersComplete ? ExchangeOutcome::complete : ExchangeOutcome::noResponse;
  if (code == CURLE_URL_MALFORMAT) return ExchangeOutcome::badUrl;
  if (headersComplete) return ExchangeOutcome::readFailed;
  if (cancelled) return ExchangeOutcome::notSent;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SEND_ERROR:
    case CURLE_LOGIN_DENIED:
      return ExchangeOutcome::notSent;
    default:
      // A time-out or a closed connection before the request went out is a failed send.
      return requestSent ? ExchangeOutcome::noResponse : ExchangeOutcome::notSent;
  }
}

bool isFollowedRedirect(long statusCode) {
  return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 || statusCode == 308;
}

bool cancelRequested(const HttpExchangeRequest& request) {
  return request.cancel != nullptr && request.cancel->load();
}

// The target, TLS verification as asked, the proxy (never the environment's), the codings asked
// for and the time limit of connecting.
void setConnectionOptions(CURL* easy, const HttpExchangeRequest& request, const std::string& url, long timeoutMs) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  const long verifyPeer = request.verifyTls ? 1L : 0L;
  const long verifyHost = request.verifyTls ? 2L : 0L;
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, verifyPeer);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, verifyHost);
  curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYPEER, verifyPeer);
  curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYHOST, verifyHost);
  curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.c_str());  // "" = direct, never the environment's
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
  if (!request.acceptEncoding.empty()) {
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, request.acceptEncoding.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // hops are followed by perform()
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
}

// Basic credentials for the proxy, and for the server while the chain is on its first origin.
void setCredentialOptions(CURL* easy, const HttpExchangeRequest& request, bool withCredentials) {
  if (!request.proxy.empty() && !request.proxyUserName.empty() && !request.proxyPassword.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.proxyUserName.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
  }
  if (withCredentials && !request.userName.empty() && !request.password.empty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, request.userName.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  }
}

// The verb and the body; `body` must outlive the transfer.
void setMethodOptions(CURL* easy, const std::string& verb, const std::string& body) {
  // POST and PUT always carry a length, "Content-Length: 0" for an empty body.
  bool sendsBody = !body.empty() || verb == "POST" || verb == "PUT";
  if (verb == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (verb != "GET" || sendsBody) {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.c_str());
  }
  if (sendsBody) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
  }
}

// The header lists, and the callbacks that collect the response into `state`.
void setCallbackOptions(CURL* easy, curl_slist* headers, curl_slist* proxyHeaders, TransferState& state) {
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_PROXYHEADER, proxyHeaders);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
}

TransferProgress progressOf(CURL* easy, const TransferState& state) {
  curl_off_t sent = 0;
  curl_off_t pretransfer = 0;
  curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
  curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
  return TransferProgress{state.bytesReceived, sent, pretransfer};
}

// How the wait for a transfer ended.
struct TransferEnd {
  CURLcode code = CURLE_FAILED_INIT;  // what the transfer library said; CURLE_FAILED_INIT when it said nothing
  bool cancelled = false;
  ExchangeLimit limit = ExchangeLimit::none;  // the bound that ended the wait
};

// Runs the transfer to its end. The multi interface lets the wait run in short slices, so a
// cancel is seen within one slice and a silence is measured from the last byte that moved, not
// as an average speed.
TransferEnd runTransfer(CURLM* multi, CURL* easy, const TransferState& state, std::chrono::milliseconds silenceLimit,
                        std::chrono::steady_clock::time_point deadline) {
  TransferEnd end;
  const CurlMultiAttachment attachment(multi, easy);  // the easy handle leaves the multi handle on return
  if (!attachment.attached()) return end;
  TransferWatch watch(silenceLimit, state.request->bounds, deadline, std::chrono::steady_clock::now());
  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    if (running == 0) break;
    if (cancelRequested(*state.request)) {
      end.cancelled = true;
      break;
    }
    const TransferProgress progress = progressOf(easy, state);
    const auto now = std::chrono::steady_clock::now();
    end.limit = watch.observe(progress, now);
    if (end.limit != ExchangeLimit::none) break;
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(watch.nextWait(now, kPollSlice).count()), nullptr);
  }
  int pending = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &pending)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) end.code = message->data.result;
  }
  return end;
}

// What the transfer library said of a failed transfer, with the system's reason when it gave one.
std::string transferFailureText(CURL* easy, CURLcode code, const char* errorText) {
  std::string failure = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
  long systemError = 0;
  if (curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &systemError) == CURLE_OK && systemError != 0) {
    const std::string reason = std::error_code(static_cast<int>(systemError), std::generic_category()).message();
    if (failure.find(reason) == std::string::npos) failure += " (" + reason + ")";
  }
  return failure;
}

// Why the answer's headers ended the transfer, or empty when they did not: a block past
// kHeaderBlockLimitBytes (refused by onHeader), or a line past kHeaderLineLimitBytes, which the
// transfer library reports as running out of memory (its buffer for one line is full) while the
// header block is still arriving.
std::string headerBoundFailure(CURLcode code, const TransferState& state) {
  if (state.headersTooLarge) {
    return "the server sent a header block longer than " + std::to_string(kHeaderBlockLimitBytes) + " bytes";
  }
#if LIBCURL_VERSION_NUM >= 0x080600
  const bool lineTooLong = code == CURLE_OUT_OF_MEMORY || code == CURLE_TOO_LARGE;
#else
  const bool lineTooLong = code == CURLE_OUT_OF_MEMORY;
#endif
  if (lineTooLong && !state.headersComplete) {
    return "the server sent a header line longer than " + std::to_string(kHeaderLineLimitBytes) + " bytes";
  }
  return {};
}

// Fills the outcome, the bound, the failure text and the status code of a finished hop.
void settleResult(HttpExchangeResult& result, CURL* easy, const TransferEnd& end, const TransferState& state,
                  const char* errorText) {
  CURLcode code = end.code;
  if (end.cancelled) code = CURLE_ABORTED_BY_CALLBACK;
  if (end.limit != ExchangeLimit::none) code = CURLE_OPERATION_TIMEDOUT;
  result.limit = state.bodyTooLarge ? ExchangeLimit::size : end.limit;
  if (code != CURLE_OK && !end.cancelled && result.limit == ExchangeLimit::none) {
    const std::string headerBound = headerBoundFailure(code, state);
    result.transferFailure = headerBound.empty() ? transferFailureText(easy, code, errorText) : headerBound;
    result.certificateRejected = code == CURLE_PEER_FAILED_VERIFICATION;
  }
  long requestSize = 0;
  curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestSize);
  result.outcome = classifyFailure(code, state.headersComplete, requestSize > 0, end.cancelled);
  if (state.headersComplete) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.statusCode);
}

}  // namespace

struct HttpClient::Handles {
  // The request header list of the last exchange, made again only when the lines change (a
  // download sends the same lines every time). Declared first: freed after the handles.
  std::vector<std::string> listLines;
  bool listExpect = false;
  bool listMade = false;
  CurlSlistPtr headerList;
  CurlMultiPtr multi;
  CurlEasyPtr easy;  // after `multi`: cleaned up first

  // The list for `lines`, with an empty "Expect:" after them when a body goes out (so that the
  // body never waits for a "100 Continue"); kept for the next exchange that sends the same.
  curl_slist* headerListFor(const std::vector<std::string>& lines, bool expect) {
    if (!listMade || listExpect != expect || listLines != lines) {
      std::vector<std::string> sent = lines;
      if (expect) sent.emplace_back("Expect:");
      headerList = makeList(sent);
      listLines = lines;
      listExpect = expect;
      listMade = true;
    }
    return headerList.get();
  }
};

HttpClient::HttpClient() : handles_(std::make_unique<Handles>()) {
  if (!globalInitOk()) return;
  handles_->multi.reset(curl_multi_init());
  handles_->easy.reset(curl_easy_init());
}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::forThisThread() {
  thread_local HttpClient client;
  return client;
}

bool HttpClient::valid() const {
  return handles_->easy != nullptr && handles_->multi != nullptr;
}

bool httpServiceAvailable() {
  return globalInitOk();
}

bool isHttpUrl(const std::string& url) {
  return parseHttpUrl(url).valid();
}

HttpExchangeResult HttpClient::perform(const HttpExchangeRequest& request) {
  HttpExchangeResult result;
  if (!valid()) return result;
  UrlParts first = parseHttpUrl(request.url);
  if (!first.valid()) {
    result.outcome = ExchangeOutcome::badUrl;
    return result;
  }
  std::string url = std::move(first.withoutUserInfo);  // only the origin of `first` is used below
  std::string verb = request.verb;
  std::string body = request.body;
  bool withCredentials = true;
  const auto deadline = TransferWatch::deadlineFrom(request.bounds, std::chrono::steady_clock::now());
  for (int hop = 0;; ++hop) {
    result = performHop(request, url, verb, body, withCredentials, deadline);
    if (result.outcome != ExchangeOutcome::complete || !request.followRedirects) return result;
    if (hop >= kMaxRedirectHops || !isFollowedRedirect(result.statusCode)) return result;
    char* target = nullptr;
    if (curl_easy_getinfo(handles_->easy.get(), CURLINFO_REDIRECT_URL, &target) != CURLE_OK || target == nullptr) {
      return result;
    }
    const UrlParts next = parseHttpUrl(target);
    if (!next.valid()) return result;  // not an http(s) target: the redirect is the answer
    if (cancelRequested(request)) return result;
    bool toGet = (result.statusCode == 303 && verb != "HEAD") ||
                 ((result.statusCode == 301 || result.statusCode == 302) && verb == "POST");
    if (toGet) {
      verb = "GET";
      body.clear();
    }
    withCredentials = withCredentials && first.sameOrigin(next);
    url = next.withoutUserInfo;
  }
}

HttpExchangeResult HttpClient::performHop(const HttpExchangeRequest& request, const std::string& url,
                                          const std::string& verb, const std::string& body, bool withCredentials,
                                          std::chrono::steady_clock::time_point deadline) {
  HttpExchangeResult result;
  CURL* easy = handles_->easy.get();
  curl_easy_reset(easy);  // keeps the connection cache, forgets every option

  TransferState state;
  state.request = &request;
  state.result = &result;

  // Both lists outlive the transfer: the client keeps the one, the other is freed when this hop
  // returns.
  curl_slist* headers = handles_->headerListFor(request.headerLines, !body.empty());
  const CurlSlistPtr proxyHeaders = makeList(request.proxyHeaderLines);

  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  // Connecting (with the TLS handshake) may take the limit; after that, so may every silence.
  const long timeoutMs = request.timeoutMs > 0 ? request.timeoutMs : ownTimeoutMs_;
  setConnectionOptions(easy, request, url, timeoutMs);
  setCredentialOptions(easy, request, withCredentials);
  setMethodOptions(easy, verb, body);
  setCallbackOptions(easy, headers, proxyHeaders.get(), state);

  const TransferEnd end =
      runTransfer(handles_->multi.get(), easy, state, std::chrono::milliseconds(timeoutMs), deadline);
  settleResult(result, easy, end, state, errorText);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);  // the buffer ends with this hop
  return result;
}

}  // namespace nc
