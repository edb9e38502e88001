/*
 * Turns a link found on a page into an absolute http(s) URL and decides whether it may be
 * followed. resolveLink cleans both the link and the page URL and splits each into scheme,
 * authority, path and query. A link with its own scheme or a leading "//" is taken whole;
 * otherwise its path and query are grafted onto the page's. The parts are then joined with dot
 * segments removed. LinkPolicy parses the profile's origins and allowed hosts once, in its
 * constructor, and checks absolute URLs against them; follow and findFollowedLink resolve first
 * and ask the policy second.
 */
#include "site/page_link.h"

#include <algorithm>
#include <cctype>

#include "site/page_extractor.h"

namespace nc {
namespace {

// The pieces of a URL as split cuts them; the path keeps its leading slash if it has one, and
// joined glues them back as scheme, "://", authority, path, query.
struct SplitUrl {
  std::string scheme;     // without ':'
  std::string authority;  // without "//"
  std::string path;
  std::string query;  // with its '?', or empty
};

// Every byte up to and including the space, control characters too, counts as white space; UTF-8
// bytes (0x80 and up) are never trimmed.
std::string_view trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The link as a browser reads it: no tabs or line breaks, backslashes as slashes, no fragment.
std::string cleaned(std::string_view link) {
  // The fragment cut applies to the trimmed text, inner spaces become "%20" and tabs and line
  // breaks vanish: " ..\x y.html#top " gives "../x%20y.html".
  std::string out;
  for (char c : trimmed(link)) {
    if (c == '#') break;
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == ' ') {
      out += "%20";
    } else {
      out.push_back(c == '\\' ? '/' : c);
    }
  }
  return out;
}

// The scheme a link starts with ("https" of "https://..."), lower case; empty for a relative link.
std::string schemeOf(std::string_view link) {
  const std::size_t colon = link.find(':');
  // No colon, a colon first, or a first character that is not a letter means no scheme, so
  // "3.html" and ":x" give empty; any character before the colon other than a letter, digit, '+',
  // '-' or '.' also rules one out ("a/b:c").
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(link[0]))) return {};
  for (char c : link.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  std::string scheme(link.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

SplitUrl split(std::string_view url) {
  SplitUrl parts;
  parts.scheme = schemeOf(url);
  url.remove_prefix(parts.scheme.empty() ? 0 : parts.scheme.size() + 1);
  if (url.starts_with("//")) {
    url.remove_prefix(2);
    const std::size_t end = std::min(url.find_first_of("/?"), url.size());
    parts.authority = std::string(url.substr(0, end));
    url.remove_prefix(end);
  }
  const std::size_t query = std::min(url.find('?'), url.size());
  parts.path = std::string(url.substr(0, query));
  parts.query = std::string(url.substr(query));
  return parts;
}

// `path` without "." and ".." segments (RFC 3986, 5.2.4).
std::string withoutDotSegments(std::string_view path) {
  // Trace "/a/b/../c/./": segments a, b, pop for "..", c, skip ".", then the trailing empty
  // segment, giving [a, c, ""] and "/a/c/". A ".." above the root is dropped, so "/../x" gives
  // "/x".
  std::vector<std::string_view> segments;
  const bool absolute = path.starts_with('/');
  if (absolute) path.remove_prefix(1);
  bool endsInDirectory = path.empty();
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (segment != ".") {
      segments.push_back(segment);
    }
    if (last) {
      // A path ending in "." or ".." names a directory, so its slash is put back below; a trailing
      // empty segment already yields its slash through the join.
      endsInDirectory = segment == "." || segment == "..";
      break;
    }
    path.remove_prefix(slash + 1);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t index = 0; index < segments.size(); ++index) {
    out += std::string(segments[index]) + (index + 1 < segments.size() ? "/" : "");
  }
  if (endsInDirectory && !segments.empty()) out += "/";
  return out;
}

std::string joined(const SplitUrl& parts) {
  return parts.scheme + "://" + parts.authority + withoutDotSegments(parts.path.empty() ? "/" : parts.path) +
         parts.query;
}

bool isHttp(const std::string& scheme) {
  return scheme == "http" || scheme == "https";
}

}  // namespace

Result<std::string> resolveLink(std::string_view pageUrl, std::string_view link) {
  const std::string reference = cleaned(link);
  SplitUrl base = split(cleaned(pageUrl));
  // The page's URL must itself be http(s); every other case rests on its scheme and authority.
  if (!isHttp(base.scheme)) return Status::failure("the page's URL is not an http(s) URL");
  const std::string scheme = schemeOf(reference);
  if (!scheme.empty() && !isHttp(scheme)) return Status::failure("not an http(s) link: " + reference);
  SplitUrl target = split(reference);
  // A link with its own scheme or a network path ("//host/p") replaces the page's URL wholesale,
  // borrowing only the page's scheme when it has none.
  if (!scheme.empty() || reference.starts_with("//")) {
    target.scheme = scheme.empty() ? base.scheme : scheme;
    return joined(target);
  }
  // An empty reference, including a bare "#top" that cleaning empties, gives the page's own URL
  // without its fragment.
  if (reference.empty()) return joined(base);
  // A query-only link ("?page=2") keeps the page's path and swaps only the query.
  if (!reference.starts_with('?')) {
    if (!target.path.starts_with('/')) {
      // A relative path goes after the page's directory: page path "/b/1/2.html" and "../x/3.html"
      // give "/b/1/../x/3.html", which joined reduces to "/b/x/3.html".
      const std::size_t directory = base.path.rfind('/');
      target.path = (directory == std::string::npos ? "/" : base.path.substr(0, directory + 1)) + target.path;
    }
    base.path = target.path;
  }
  // The link's query replaces the page's even when empty, so "3.html" drops the page's "?page=2".
  base.query = target.query;
  return joined(base);
}

LinkPolicy::LinkPolicy(const SiteProfile& profile) {
  for (const std::string& origin : profile.origins) origins_.push_back(parseHttpUrl(origin));
  for (const std::string& host : profile.allowedHosts) {
    allowedHosts_.push_back(parseHttpUrl("http://" + host));
    // A colon inside brackets belongs to an IPv6 address, so "[::1]:8080" and "host:8080" name a
    // port while "[::1]" and "host" do not. The two vectors are indexed together.
    explicitPort_.push_back(host.find("]:") != std::string::npos ||
                            (host.find(':') != std::string::npos && host.find('[') == std::string::npos));
  }
}

Status LinkPolicy::allows(const std::string& url) const {
  const UrlParts parts = parseHttpUrl(url);
  if (!parts.valid()) return Status::failure("not an http(s) URL: " + url);
  // A user name refuses the URL even on an origin.
  if (parts.hasUserInfo) return Status::failure("a user name in the link: " + url);
  for (const UrlParts& origin : origins_) {
    if (origin.sameOrigin(parts)) return Status::ok();
  }
  for (std::size_t index = 0; index < allowedHosts_.size(); ++index) {
    const UrlParts& host = allowedHosts_[index];
    // Allowed hosts compare by host, and by port only when the profile named one.
    if (host.host == parts.host && (!explicitPort_[index] || host.port == parts.port)) return Status::ok();
  }
  return Status::failure("not on the site's origins or allowed hosts: " + url);
}

Result<std::string> LinkPolicy::follow(std::string_view pageUrl, std::string_view link) const {
  Result<std::string> url = resolveLink(pageUrl, link);
  if (!url.isOk()) return url;
  const Status allowed = allows(*url);
  if (!allowed.isOk()) return allowed;
  return url;
}

Result<std::string> findFollowedLink(const SiteProfile& profile, const Extractor& extractor, const ProfilePage& page,
                                     std::string_view key) {
  // A failing extractor, or one that finds nothing, is passed through as it is.
  Result<std::string> link = findFirstPiece(extractor, page, page.root(), key);
  if (!link.isOk() || link->empty()) return link;
  Result<std::string> url = resolveLink(page.url(), *link);
  // A link that does not resolve, such as "javascript:;", counts as no link, not as a failure.
  if (!url.isOk()) return std::string();
  // A policy is built from the profile on each call.
  const Status allowed = LinkPolicy(profile).allows(*url);
  if (!allowed.isOk()) return Status::failure(std::string(key) + ": " + allowed.reason());
  return url;
}

}  // namespace nc
