/*
 * Decides which proxy a request to a URL goes through. fromEnvironment fills a config from the
 * environment variables, and everywhere fills it from one given proxy. proxyFor picks the https or
 * http proxy by the URL's scheme, unless bypassed finds the host in the no_proxy list. Entries in
 * that list match without regard to case, on the whole name or on a suffix that begins at a dot.
 */
#include "web/proxy_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "web/url_parts.h"

namespace nc {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// The first of the variables that is set and not empty.
std::string firstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::string value = environment(name);
    // An empty variable counts as unset, so http_proxy="" falls through to all_proxy.
    if (!value.empty()) return value;
  }
  return {};
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// True when `host` is one of the no_proxy entries or a name below one.
bool bypassed(const std::string& host, std::string_view noProxy) {
  const std::string name = lowerCase(host);
  while (!noProxy.empty()) {
    const std::size_t comma = noProxy.find(',');
    std::string_view entry = trimmed(noProxy.substr(0, comma));
    noProxy = comma == std::string_view::npos ? std::string_view() : noProxy.substr(comma + 1);
    // "*" bypasses only as a whole entry. A leading dot is dropped, so ".example.com" and
    // "example.com" match the same hosts.
    if (entry == "*") return true;
    if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
    // Empty entries, as from ",," or a lone ".", match nothing.
    if (entry.empty()) continue;
    const std::string wanted = lowerCase(entry);
    if (name == wanted) return true;
    if (name.size() > wanted.size() && name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0 &&
        name[name.size() - wanted.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

}  // namespace

ProxyConfig ProxyConfig::fromEnvironment() {
  ProxyConfig config;
  const std::string all = firstSet({"all_proxy", "ALL_PROXY"});
  config.httpProxy = firstSet({"http_proxy"});
  if (config.httpProxy.empty()) config.httpProxy = all;
  config.httpsProxy = firstSet({"https_proxy", "HTTPS_PROXY"});
  if (config.httpsProxy.empty()) config.httpsProxy = all;
  config.noProxy = firstSet({"no_proxy", "NO_PROXY"});
  return config;
}

ProxyConfig ProxyConfig::everywhere(const std::string& proxy, const std::string& noProxy) {
  return ProxyConfig{proxy, proxy, noProxy};
}

std::string ProxyConfig::proxyFor(const std::string& url) const {
  // With no proxy configured, the URL is not even parsed.
  if (httpProxy.empty() && httpsProxy.empty()) return {};
  const UrlParts parts = parseHttpUrl(url);
  if (!parts.valid()) return {};
  std::string host = parts.host;
  // A bracketed IPv6 literal such as "[::1]" becomes "::1", so a no_proxy entry written without
  // brackets can match it. "[]" is left as it is.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (bypassed(host, noProxy)) return {};
  return parts.scheme == "https" ? httpsProxy : httpProxy;
}

}  // namespace nc
