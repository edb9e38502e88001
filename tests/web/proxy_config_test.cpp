#include "web/proxy_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace nc {
namespace {

// Sets the proxy variables for one test and restores what was there.
class ProxyEnvironment {
 public:
  ProxyEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~ProxyEnvironment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  void set(const char* name, const char* value) { setenv(name, value, 1); }

 private:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(ProxyConfigTest, TheEnvironmentNamesTheProxyOfEachScheme) {
  ProxyEnvironment environment;
  environment.set("http_proxy", "http://plain:3128");
  environment.set("HTTPS_PROXY", "tunnel:3129");
  environment.set("HTTP_PROXY", "http://ignored:1");
  environment.set("no_proxy", "localhost, .inner.example,direct.example");
  const ProxyConfig config = ProxyConfig::fromEnvironment();
  struct Case {
    const char* url;
    const char* proxy;
  };
  const Case cases[] = {
      {"http://site.example/x", "http://plain:3128"},
      {"https://site.example/x", "tunnel:3129"},
      {"http://localhost:8080/", ""},
      {"https://a.inner.example/", ""},
      {"https://inner.example/", ""},
      {"https://direct.example/", ""},
      {"https://sub.direct.example/", ""},
      {"https://notdirect.example/", "tunnel:3129"},
      {"not a url", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(config.proxyFor(c.url), c.proxy);
  }
}

TEST(ProxyConfigTest, AllProxyStandsInAndAStarGoesDirectEverywhere) {
  ProxyEnvironment environment;
  environment.set("ALL_PROXY", "socks.example:1080");
  EXPECT_EQ(ProxyConfig::fromEnvironment().proxyFor("http://a.example/"), "socks.example:1080");
  EXPECT_EQ(ProxyConfig::fromEnvironment().proxyFor("https://a.example/"), "socks.example:1080");
  environment.set("NO_PROXY", "*");
  EXPECT_EQ(ProxyConfig::fromEnvironment().proxyFor("https://a.example/"), "");
  EXPECT_EQ(ProxyConfig::everywhere("given:8080").proxyFor("https://a.example/"), "given:8080");
  EXPECT_EQ(ProxyConfig{}.proxyFor("https://a.example/"), "");
}

}  // namespace
}  // namespace nc
