// Which site the window reads: the profile NOVEL_SITE_PROFILE names, else the one config.ini's
// site_profile names (relative to config.ini's directory), else the bundled site; a named profile
// that cannot be used leaves the bundled site and says why.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/directory_setting.h"
#include "app/window_site.h"
#include "site/profile_toml.h"
#include "tests/app/app_test_support.h"
#include "tests/support/fixture_site_profiles.h"

namespace nc::testing {
namespace {

constexpr const char* kOrigin = "http://127.0.0.1:8080";

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct SiteCase {
  const char* name;
  const char* variable;    // NOVEL_SITE_PROFILE, relative to the working directory; nullptr = unset
  const char* configLine;  // config.ini's [Config] site_profile (a relative path is config.ini's); nullptr = none
  const char* profile;     // the profile expected by name; nullptr = the bundled site
  const char* failure;     // a piece of the failure expected; nullptr = none
};

// The files every case may name: two fixture profiles, a file that is no TOML, a directory and a
// named pipe.
// Cases run with the working directory elsewhere, so a path relative to config.ini reaches its
// file only when taken against config.ini's directory.
const SiteCase kSiteCases[] = {
    {"nothing named", nullptr, nullptr, nullptr, nullptr},
    {"the variable names a profile", "classic.toml", nullptr, "classic fixture", nullptr},
    {"config.ini names one by a relative path", nullptr, "profiles/paged.toml", "paged fixture", nullptr},
    {"the variable wins over config.ini", "classic.toml", "profiles/paged.toml", "classic fixture", nullptr},
    {"an empty variable is unset", "", "profiles/paged.toml", "paged fixture", nullptr},
    {"a missing file", "missing.toml", nullptr, nullptr, "missing.toml: cannot be read"},
    {"a file that is no profile", nullptr, "profiles/broken.toml", nullptr, "broken.toml: line "},
    {"a directory", nullptr, "profiles", nullptr, "profiles: is not a regular file"},
    {"a named pipe, never opened", "pipe.toml", nullptr, nullptr, "pipe.toml: is not a regular file"},
};

TEST(WindowSiteTest, TheProfileNamedFirstIsReadOrItsFailureKept) {
  TempDir work;
  TempDir config;
  const std::filesystem::path configDir(config.path());
  writeFile(std::filesystem::path(work.path()) / "classic.toml",
            fixtures::fixtureProfileText(demo::SiteShape::classic, kOrigin));
  writeFile(configDir / "profiles/paged.toml", fixtures::fixtureProfileText(demo::SiteShape::paged, kOrigin));
  writeFile(configDir / "profiles/broken.toml", "format_version = 1\n[site\n");
  ASSERT_EQ(::mkfifo((std::filesystem::path(work.path()) / "pipe.toml").c_str(), 0600), 0);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  for (const SiteCase& c : kSiteCases) {
    SCOPED_TRACE(c.name);
    const std::string configPath = (configDir / "config.ini").string();
    std::filesystem::remove(configPath);
    if (c.configLine != nullptr)
      writeFile(configPath, std::string("[Config]\r\nsite_profile=") + c.configLine + "\r\n");
    if (c.variable != nullptr) {
      ::setenv("NOVEL_SITE_PROFILE", c.variable, 1);
    } else {
      ::unsetenv("NOVEL_SITE_PROFILE");
    }
    const WindowSite site = chooseWindowSite(configPath);
    if (c.profile != nullptr) {
      ASSERT_TRUE(site.profile.has_value()) << site.failure;
      EXPECT_EQ(site.profile->name, c.profile);
      EXPECT_EQ(site.profileText, writeProfile(*site.profile));
      EXPECT_EQ(site.failure, "");
    } else {
      EXPECT_FALSE(site.profile.has_value());
      EXPECT_EQ(site.profileText, "");
    }
    if (c.failure != nullptr) {
      EXPECT_NE(site.failure.find(c.failure), std::string::npos) << site.failure;
    } else {
      EXPECT_EQ(site.failure, "");
    }
  }
  ::unsetenv("NOVEL_SITE_PROFILE");
  std::filesystem::current_path(before);
}

// The directory under "路径" and an absolute profile path under site_profile, in one file: each
// reader finds its own.
TEST(WindowSiteTest, TheDirectoryAndTheProfileShareConfigIni) {
  TempDir config;
  const std::filesystem::path profile = std::filesystem::path(config.path()) / "site.toml";
  writeFile(profile, fixtures::fixtureProfileText(demo::SiteShape::modern, kOrigin));
  const std::string configPath = config.path() + "/config.ini";
  writeFile(configPath,
            "[Config]\r\n" + utf8ToText("路径=/srv/书").str() + "\r\nsite_profile = " + profile.string() + "\r\n");
  ::unsetenv("NOVEL_SITE_PROFILE");
  const WindowSite site = chooseWindowSite(configPath);
  ASSERT_TRUE(site.profile.has_value()) << site.failure;
  EXPECT_EQ(site.profile->name, "modern fixture");
  AppState state;
  RecordingServices services;
  EXPECT_EQ(DirectorySetting(state, services, configPath).load(), std::filesystem::path("/srv/书"));
}

}  // namespace
}  // namespace nc::testing
