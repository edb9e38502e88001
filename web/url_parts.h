// The parts of an absolute http(s) URL as libcurl's URL parser reads them.
//
// One parser for every place that must agree on what a URL names: the request's own target and
// its redirects, the site's joined links and the proxy choice. Stateless; safe from any thread.
#pragma once

#include <string>

namespace nc {

struct UrlParts {
  std::string scheme;           // "http" or "https"; empty when the URL is not an absolute http(s) URL
  std::string host;             // as libcurl gives it (IPv6 addresses in brackets)
  std::string port;             // decimal, the scheme's default when the URL names none
  bool hasUserInfo = false;     // a user name or password before the host
  std::string withoutUserInfo;  // the whole URL with any user name and password taken out

  bool valid() const { return !scheme.empty(); }
  // Scheme, host and port all equal.
  bool sameOrigin(const UrlParts& other) const {
    return scheme == other.scheme && host == other.host && port == other.port;
  }
};

// The parts of `url`; empty parts when it does not parse as an absolute http(s) URL with a host.
UrlParts parseHttpUrl(const std::string& url);

}  // namespace nc
