// Which proxy, if any, a request to the site goes through: none, one given by the user, or the
// ones the standard environment variables name.
//
// fromEnvironment() reads http_proxy, https_proxy (or HTTPS_PROXY), all_proxy (or ALL_PROXY)
// and no_proxy (or NO_PROXY) as curl and most programs read them; the upper-case HTTP_PROXY is
// left alone, as they leave it (a web server's CGI sets it from a request header). A plain value;
// safe to copy between threads.
#pragma once

#include <string>

namespace nc {

struct ProxyConfig {
  std::string httpProxy;   // for http:// URLs ("host:port" or a proxy URL); empty = direct
  std::string httpsProxy;  // for https:// URLs (a tunnel through the proxy)
  // Hosts that are reached directly: comma-separated names, each matching itself and the names
  // below it ("example.com" and ".example.com" both match "www.example.com"); "*" matches all.
  std::string noProxy;

  // The proxies the environment names.
  static ProxyConfig fromEnvironment();
  // `proxy` for every request (hosts in noProxy excepted); empty = direct.
  static ProxyConfig everywhere(const std::string& proxy, const std::string& noProxy = {});

  // The proxy for a request to `url`; empty = direct (also for a URL that does not parse).
  std::string proxyFor(const std::string& url) const;
};

}  // namespace nc
