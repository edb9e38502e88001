#include "cli/site_profile_file.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iterator>
#include <utility>

#include "site/profile_toml.h"
#include "site/toml_bounds.h"

namespace nc::cli {

CLI::Option* addSiteProfileOption(CLI::App* command, SingleValueOptions& single, std::string& path,
                                  const std::string& description) {
  return single.add(command, "--site", path, description)->type_name("FILE");
}

Result<SiteProfileFile> loadSiteProfileFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Status::failure(path + ": cannot be read");
  std::string text;
  // One byte past the bound is enough to know the file is too large.
  text.resize(kMaxTomlBytes + 1);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad()) return Status::failure(path + ": cannot be read");
  text.resize(static_cast<std::size_t>(file.gcount()));
  Result<SiteProfile> profile = readProfile(text);
  if (!profile.isOk()) return Status::failure(path + ": " + profile.reason());
  SiteProfileFile loaded;
  loaded.toml = writeProfile(*profile);
  loaded.profile = std::move(profile).value();
  return loaded;
}

}  // namespace nc::cli
