/*
 * Reads a profile file through the bounded TOML reader, parses it, and keeps the profile together
 * with the text writeProfile gives back for it; each failure is prefixed with the file's path.
 */
#include "site/profile_file.h"

#include <utility>

#include "site/profile_toml.h"
#include "site/toml_bounds.h"

namespace nc {

Result<ProfileFile> loadProfileFile(const std::filesystem::path& path) {
  const Result<std::string> text = readBoundedTomlFile(path);
  if (!text.isOk()) return Status::failure(path.string() + ": " + text.reason());
  Result<SiteProfile> profile = readProfile(*text);
  if (!profile.isOk()) return Status::failure(path.string() + ": " + profile.reason());
  ProfileFile loaded;
  loaded.toml = writeProfile(*profile);
  loaded.profile = std::move(profile).value();
  return loaded;
}

}  // namespace nc
