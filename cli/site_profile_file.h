// A site profile named on the command line (--site FILE): the file read (bounded), checked, and
// written back as its canonical TOML text, the form the library records with each book read with
// it (equal profiles give equal texts). One thread.
#pragma once

#include <string>

#include "base/result.h"
#include "cli/single_value_options.h"
#include "site/site_profile.h"

namespace nc::cli {

struct SiteProfileFile {
  SiteProfile profile;
  std::string toml;  // canonical
};

// Declares --site FILE on `command`, read into `path`.
CLI::Option* addSiteProfileOption(CLI::App* command, SingleValueOptions& single, std::string& path,
                                  const std::string& description);

// The profile in the file at `path`, or why it cannot be used ("FILE: line 3: ...").
Result<SiteProfileFile> loadSiteProfileFile(const std::string& path);

}  // namespace nc::cli
