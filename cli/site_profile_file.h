// The --site FILE option of the commands that read a site as its profile says, and the profile
// file it names (site/profile_file.h). One thread.
#pragma once

#include <string>

#include "base/result.h"
#include "cli/single_value_options.h"
#include "site/profile_file.h"

namespace nc::cli {

// Declares --site FILE on `command`, read into `path`.
CLI::Option* addSiteProfileOption(CLI::App* command, SingleValueOptions& single, std::string& path,
                                  const std::string& description);

using SiteProfileFile = ProfileFile;

// The profile in the file at `path`, or why it cannot be used ("FILE: line 3: ...").
inline Result<SiteProfileFile> loadSiteProfileFile(const std::string& path) {
  return loadProfileFile(path);
}

}  // namespace nc::cli
