#include "web/site_url.h"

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
    const SiteUrl url = joinSiteUrl(origin, c.link);
    EXPECT_EQ(url.url, c.joined);
    EXPECT_EQ(url.ok(), std::string(c.joined).size() > 0);
    if (!url.ok()) {
      EXPECT_NE(url.refused.find(c.link), std::string::npos) << url.refused;
    }
  }
}

}  // namespace
}  // namespace nc
