#include "site/site_url.h"

#include <algorithm>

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

// Characters a path link may hold and still be glued as it is: none of them can end the path,
// and libcurl's parser takes every one of them as part of it.
bool isPlainPathCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~/%=&+,;:!$*'()").find(c) != std::string_view::npos;
}

// "/..." made of plain path characters only.
bool isPlainPath(std::string_view link) {
  return !link.empty() && link.front() == '/' && std::all_of(link.begin(), link.end(), isPlainPathCharacter);
}

}  // namespace

SiteLinkJoiner::SiteLinkJoiner(std::string_view origin) : origin_(origin), site_(parseHttpUrl(origin_)) {
  const std::size_t authority = origin_.find("://");
  bareOrigin_ = site_.valid() && !site_.hasUserInfo && authority != std::string::npos &&
                origin_.find_first_of("/?#@\\", authority + 3) == std::string::npos;
}

Result<std::string> SiteLinkJoiner::join(std::string_view link) const {
  if (!site_.valid()) return Status::failure("the site's origin is not an http(s) URL: " + shown(origin_));
  if (bareOrigin_ && isPlainPath(link)) return origin_ + std::string(link);
  std::string glued = encodeSpaces(origin_ + std::string(link));
  const UrlParts joined = parseHttpUrl(glued);
  if (!joined.valid()) return Status::failure("link " + shown(link) + " makes no http(s) URL on the site");
  if (joined.hasUserInfo) {
    return Status::failure("link " + shown(link) + " carries user information and names host " + joined.host + ":" +
                           joined.port + ", not the site");
  }
  if (!joined.sameOrigin(site_)) {
    return Status::failure("link " + shown(link) + " leads to " + joined.scheme + "://" + joined.host + ":" +
                           joined.port + ", not the site");
  }
  return glued;
}

Result<std::string> joinSiteUrl(std::string_view origin, std::string_view link) {
  return SiteLinkJoiner(origin).join(link);
}

}  // namespace nc
