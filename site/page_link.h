// A link found on a page, made absolute the way a browser does it, and whether the site profile
// lets the program follow it.
//
// resolveLink joins a link ("3.html", "../x/3.html", "./", "?page=2", "/b/1/", "//host/p",
// "https://host/p") to the URL of the page it is on: surrounding white space and inner tabs and
// line breaks are dropped, a backslash reads as a slash, dot segments are taken out and the
// fragment is left off (it names a place in a page, not a page). LinkPolicy accepts a URL on
// one of the profile's origins or allowed hosts, and nothing with a user name in it.
// findFollowedLink reads a link to follow (a next page) off a page. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/status.h"
#include "site/profile_page.h"
#include "site/site_profile.h"
#include "web/url_parts.h"

namespace nc {

// `link` as an absolute URL, relative to `pageUrl` (an absolute http(s) URL); fails for a link of
// another scheme ("javascript:;", "mailto:") or an empty base.
Result<std::string> resolveLink(std::string_view pageUrl, std::string_view link);

class LinkPolicy {
 public:
  explicit LinkPolicy(const SiteProfile& profile);

  // Ok when `url` (absolute) is on an origin or an allowed host, else why not.
  Status allows(const std::string& url) const;

  // `link` resolved against `pageUrl` when the result may be followed, else why not.
  Result<std::string> follow(std::string_view pageUrl, std::string_view link) const;

 private:
  std::vector<UrlParts> origins_;
  std::vector<UrlParts> allowedHosts_;  // read as "http://HOST[:PORT]"
  std::vector<bool> explicitPort_;      // whether the allowed host names a port; if not, any port will do
};

// The absolute URL of the link `extractor` finds first in the page, when it may be followed; empty
// when there is none or it is no http(s) link ("javascript:;" of a disabled "next" button). A link
// off the profile's origins and allowed hosts fails, naming `key`.
Result<std::string> findFollowedLink(const SiteProfile& profile, const Extractor& extractor, const ProfilePage& page,
                                     std::string_view key);

}  // namespace nc
