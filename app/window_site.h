// The site the window reads: the bundled site, or the one a site profile describes.
//
// The profile is a file named by the environment variable NOVEL_SITE_PROFILE or, when that is not
// set, by config.ini's key "site_profile" in the section "Config" (a relative path there is taken
// against config.ini's directory). A named profile that cannot be used leaves the bundled site and
// keeps the reason, for the window to show. Plain values and stateless functions; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "site/site_profile.h"

namespace nc {

struct WindowSite {
  std::optional<SiteProfile> profile;  // none: the bundled site
  std::string profileText;             // the profile's canonical TOML text; empty without one
  std::string failure;                 // why the named profile cannot be used (UTF-8); empty when none failed
};

// The profile file the environment or the config.ini at `configPath` names; empty when neither
// names one.
std::filesystem::path namedSiteProfile(const std::string& configPath);

// The site of the profile file at `path` (read within the bounds of a profile); the bundled site,
// with the failure "PATH: why", when it cannot be read or is no valid profile.
WindowSite siteOfProfileFile(const std::filesystem::path& path);

// The site the window reads, chosen as above.
WindowSite chooseWindowSite(const std::string& configPath);

}  // namespace nc
