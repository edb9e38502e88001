// A link of the site joined onto the site's origin, and whether it may be requested.
//
// Listings and index pages name their links relative to the site ("/book/12/"); the link is
// glued to the origin and the result parsed with libcurl's URL parser. It may be requested only
// when it names the origin's own scheme, host and port and carries no user information: a link
// such as "@other-host:81/x" makes the glued text name another host, and its answer must never
// count as the site's. A literal space in a link is percent-encoded. Stateless; safe from any
// thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "web/url_parts.h"

namespace nc {

// Joins the links of one origin: the origin is parsed once, and a link that is a plain path
// ("/book/12/3.html") is glued without parsing, since it cannot name another host. Immutable
// once made; safe from any thread.
class SiteLinkJoiner {
 public:
  explicit SiteLinkJoiner(std::string_view origin);

  // origin + link (spaces encoded), checked against the origin; fails with why the link may not
  // be requested. The link is UTF-8 or ASCII.
  Result<std::string> join(std::string_view link) const;

 private:
  std::string origin_;
  UrlParts site_;
  bool bareOrigin_ = false;  // scheme and authority only: a "/..." link can only add a path
};

// origin + link, checked against the origin. Both are UTF-8 or ASCII.
Result<std::string> joinSiteUrl(std::string_view origin, std::string_view link);

}  // namespace nc
