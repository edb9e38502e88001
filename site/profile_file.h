// A site profile file read from disk: bounded (a file past the profile bounds is refused without
// being read whole), only a regular file (a named pipe would block), checked, and written back as
// its canonical TOML text -- the form the library records with each book read with it, so that
// equal profiles give equal texts. Stateless; safe from any thread.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "site/site_profile.h"

namespace nc {

struct ProfileFile {
  SiteProfile profile;
  std::string toml;  // canonical
};

// The profile in the file at `path`, or why it cannot be used ("PATH: line 3: ...", "PATH: is not a
// regular file").
Result<ProfileFile> loadProfileFile(const std::filesystem::path& path);

}  // namespace nc
