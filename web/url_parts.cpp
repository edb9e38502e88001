/*
 * Parses a URL with libcurl's URL API, keeps it only when the scheme is http or https and a host
 * is present, and records whether it carried user information before stripping that information
 * from the rebuilt URL.
 */
#include "web/url_parts.h"

#include <curl/curl.h>

#include "web/curl_handles.h"
#include "web/http_client.h"

namespace nc {

UrlParts parseHttpUrl(const std::string& url) {
  UrlParts parts;
  // Without the HTTP service the parts stay empty, so valid() is false.
  if (!httpServiceAvailable()) return parts;
  const CurlUrlPtr handle(curl_url());
  CURLU* parsed = handle.get();
  if (parsed == nullptr) return parts;
  // CURLU_NON_SUPPORT_SCHEME lets the parse succeed for any scheme, so the http/https check below
  // decides.
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return parts;
  auto take = [parsed](CURLUPart part, unsigned flags) {
    char* value = nullptr;
    const bool got = curl_url_get(parsed, part, &value, flags) == CURLUE_OK;
    // Owns libcurl's returned string and frees it on every path.
    const CurlStringPtr text(value);
    return got && text ? std::string(text.get()) : std::string();
  };
  std::string scheme = take(CURLUPART_SCHEME, 0);
  std::string host = take(CURLUPART_HOST, 0);
  if ((scheme != "http" && scheme != "https") || host.empty()) return parts;
  // Read before the user and password are cleared below.
  parts.hasUserInfo = !take(CURLUPART_USER, 0).empty() || !take(CURLUPART_PASSWORD, 0).empty();
  // Credentials travel only through a request's own fields, never inside the URL.
  curl_url_set(parsed, CURLUPART_USER, nullptr, 0);
  curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0);
  parts.scheme = std::move(scheme);
  parts.host = std::move(host);
  parts.port = take(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  parts.withoutUserInfo = take(CURLUPART_URL, 0);
  return parts;
}

}  // namespace nc
