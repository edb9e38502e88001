/*
 * Chooses the site profile the window reads: the environment variable first, else a key in
 * config.ini. Loading yields the profile and its text, or leaves the bundled site with the failure
 * reason.
 */
#include "app/window_site.h"

#include <cstdlib>
#include <utility>

#include "app/ini_file.h"
#include "app/window_texts.h"
#include "site/profile_file.h"
#include "text/code_page.h"

namespace nc {

std::filesystem::path namedSiteProfile(const std::string& configPath) {
  const std::string variable(texts::kSiteProfileVariable);
  // A set but empty variable counts as unset.
  if (const char* named = std::getenv(variable.c_str()); named != nullptr && *named != '\0') {
    return std::filesystem::path(named);
  }
  const ByteSet config = readIniFile(configPath);
  const Text stored = readIniValue(config, utf8ToText(texts::kConfigSection), utf8ToText(texts::kConfigSiteProfileKey));
  if (stored.empty()) return {};
  const std::filesystem::path path(textToUtf8(stored));
  // A relative path is taken against config.ini's directory: /a/config.ini with sites/x.toml gives
  // /a/sites/x.toml.
  return path.is_absolute() ? path : std::filesystem::path(configPath).parent_path() / path;
}

WindowSite siteOfProfileFile(const std::filesystem::path& path) {
  WindowSite site;
  Result<ProfileFile> loaded = loadProfileFile(path);
  // On failure the profile stays empty, which means the bundled site.
  if (!loaded.isOk()) {
    site.failure = loaded.reason();
    return site;
  }
  site.profileText = std::move(loaded->toml);
  site.profile = std::move(loaded->profile);
  return site;
}

WindowSite chooseWindowSite(const std::string& configPath) {
  const std::filesystem::path named = namedSiteProfile(configPath);
  return named.empty() ? WindowSite() : siteOfProfileFile(named);
}

}  // namespace nc
