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

namespace nc {

struct SiteUrl {
  std::string url;      // origin + link, spaces encoded; empty when refused
  std::string refused;  // why the link may not be requested (UTF-8); empty when it may

  bool ok() const { return refused.empty(); }
};

// origin + link, checked against the origin. Both are UTF-8 or ASCII.
SiteUrl joinSiteUrl(std::string_view origin, std::string_view link);

}  // namespace nc
