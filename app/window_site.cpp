#include "app/window_site.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "app/ini_file.h"
#include "app/window_texts.h"
#include "site/profile_toml.h"
#include "site/toml_bounds.h"
#include "text/code_page.h"

namespace nc {
namespace {

// The file's text, or why it cannot be read. Only a regular file is opened (a named pipe would
// block the start), and one byte past the bound is enough to know it is too large: the profile
// reader refuses it then.
Result<std::string> readBounded(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return Status::failure("cannot be read: " + error.message());
  if (!std::filesystem::is_regular_file(status)) return Status::failure("is not a regular file");
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int why = errno;
    return Status::failure(why != 0 ? std::string("cannot be read: ") + std::strerror(why) : "cannot be read");
  }
  std::string text(kMaxTomlBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad()) return Status::failure("cannot be read");
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

}  // namespace

std::filesystem::path namedSiteProfile(const std::string& configPath) {
  const std::string variable(texts::kSiteProfileVariable);
  if (const char* named = std::getenv(variable.c_str()); named != nullptr && *named != '\0') {
    return std::filesystem::path(named);
  }
  const ByteSet config = readIniFile(configPath);
  const Text stored = readIniValue(config, utf8ToText(texts::kConfigSection), utf8ToText(texts::kConfigSiteProfileKey));
  if (stored.empty()) return {};
  const std::filesystem::path path(textToUtf8(stored));
  return path.is_absolute() ? path : std::filesystem::path(configPath).parent_path() / path;
}

WindowSite siteOfProfileFile(const std::filesystem::path& path) {
  WindowSite site;
  const Result<std::string> text = readBounded(path);
  if (!text.isOk()) {
    site.failure = path.string() + ": " + text.reason();
    return site;
  }
  Result<SiteProfile> profile = readProfile(*text);
  if (!profile.isOk()) {
    site.failure = path.string() + ": " + profile.reason();
    return site;
  }
  site.profileText = writeProfile(*profile);
  site.profile = std::move(profile).value();
  return site;
}

WindowSite chooseWindowSite(const std::string& configPath) {
  const std::filesystem::path named = namedSiteProfile(configPath);
  return named.empty() ? WindowSite() : siteOfProfileFile(named);
}

}  // namespace nc
