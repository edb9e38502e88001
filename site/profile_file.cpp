#include "site/profile_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include "site/profile_toml.h"
#include "site/toml_bounds.h"

namespace nc {
namespace {

// The file's text, or why it cannot be read. One byte past the bound is enough to know it is too
// large: the profile reader refuses it then.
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

Result<ProfileFile> loadProfileFile(const std::filesystem::path& path) {
  const Result<std::string> text = readBounded(path);
  if (!text.isOk()) return Status::failure(path.string() + ": " + text.reason());
  Result<SiteProfile> profile = readProfile(*text);
  if (!profile.isOk()) return Status::failure(path.string() + ": " + profile.reason());
  ProfileFile loaded;
  loaded.toml = writeProfile(*profile);
  loaded.profile = std::move(profile).value();
  return loaded;
}

}  // namespace nc
