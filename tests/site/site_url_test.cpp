#include "site/site_url.h"

#include <gtest/gtest.h>

namespace nc {
namespace {

TEST(SiteUrlTest, OnlyLinksThatStayOnTheSiteAreJoined) {
  const std::string origin = "https://127.0.0.1:8443";
  struct Case {
    const char* link;
    const char* joined;  // empty: refused
  };
  const Case cases[] = {
      {"/book/12/", "https://127.0.0.1:8443/book/12/"},
      {"/book/12/3.html?x=1", "https://127.0.0.1:8443/book/12/3.html?x=1"},
      {"", "https://127.0.0.1:8443"},
      {"/a b/c d.html", "https://127.0.0.1:8443/a%20b/c%20d.html"},
      // Glued on, these make the origin user information and name another host or port.
      {"@127.0.0.1:9999/x", ""},
      {"@evil.example/x", ""},
      {":@127.0.0.1:8443/x", ""},
      // Glued on, these make no URL of the site at all.
      {"0/x", ""},
      {"https://evil.example/x", ""},
      {".evil.example/x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const Result<std::string> url = joinSiteUrl(origin, c.link);
    EXPECT_EQ(url.isOk() ? *url : "", c.joined);
    EXPECT_EQ(url.isOk(), std::string(c.joined).size() > 0);
    if (!url.isOk()) {
      EXPECT_NE(url.reason().find(c.link), std::string::npos) << url.reason();
    }
  }
}

// Plain paths are glued without a parse; whatever the origin, the answer must be the one the
// parser gives for the glued URL.
TEST(SiteUrlTest, PlainPathsAreJoinedAsTheParserReadsThem) {
  const char* origins[] = {"https://127.0.0.1:8443",      "http://localhost",         "https://user@127.0.0.1:8443",
                           "https://127.0.0.1:8443/base", "https://127.0.0.1:8443?q", "ftp://127.0.0.1"};
  const char* links[] = {"/book/1/2.html",
                         "//evil.example/x",
                         "/a:b@evil.example:81/x",
                         "/%2e%2e/x",
                         "/x;y=1&z=(2)*!$'",
                         "/~u/-_./",
                         "/",
                         "/a\\b@evil.example/"};
  for (const char* origin : origins) {
    const SiteLinkJoiner joiner(origin);
    const UrlParts site = parseHttpUrl(origin);
    for (const char* link : links) {
      SCOPED_TRACE(std::string(origin) + " + " + link);
      const std::string glued = std::string(origin) + link;
      const UrlParts parsed = parseHttpUrl(glued);
      const bool onTheSite = site.valid() && parsed.valid() && !parsed.hasUserInfo && parsed.sameOrigin(site);
      const Result<std::string> url = joiner.join(link);
      EXPECT_EQ(url.isOk(), onTheSite) << url.reason();
      EXPECT_EQ(url.isOk() ? *url : "", onTheSite ? glued : "");
    }
  }
}

}  // namespace
}  // namespace nc
