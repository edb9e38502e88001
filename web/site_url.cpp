/*
 * Turns a link taken from a site into an absolute URL on that site, or says why it cannot.
 * joinSiteUrl glues the link text onto the origin, encodes spaces and parses the result. It keeps
 * the result only when it is http(s), carries no user information, and keeps the origin's scheme,
 * host and port.
 */
#include "web/site_url.h"

#include "web/url_parts.h"

namespace nc {
namespace {

constexpr std::size_t kShownLinkBytes = 120;  // of a refused link, in its reason

std::string encodeSpaces(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    if (c == ' ') {
      encoded += "%20";
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string shown(std::string_view link) {
  return "\"" + std::string(link.substr(0, kShownLinkBytes)) + (link.size() > kShownLinkBytes ? "...\"" : "\"");
}

}  // namespace

SiteUrl joinSiteUrl(std::string_view origin, std::string_view link) {
  SiteUrl result;
  const UrlParts site = parseHttpUrl(std::string(origin));
  if (!site.valid()) {
    result.refused = "the site's origin is not an http(s) URL: " + shown(origin);
    return result;
  }
  std::string glued = encodeSpaces(std::string(origin) + std::string(link));
  const UrlParts joined = parseHttpUrl(glued);
  if (!joined.valid()) {
    result.refused = "link " + shown(link) + " makes no http(s) URL on the site";
  } else if (joined.hasUserInfo) {
    result.refused = "link " + shown(link) + " carries user information and names host " + joined.host + ":" +
                     joined.port + ", not the site";
  } else if (!joined.sameOrigin(site)) {
    result.refused = "link " + shown(link) + " leads to " + joined.scheme + "://" + joined.host + ":" +
                     joined.port + ", not the site";
  } else {
    result.url = std::move(glued);
  }
  return result;
}

}  // namespace nc
