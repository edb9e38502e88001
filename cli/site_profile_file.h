// The --site FILE option of the commands that read a site as its profile says; the file it names
// is read with loadProfileFile (site/profile_file.h). One thread.
#pragma once

#include <string>

#include "cli/single_value_options.h"
#include "site/profile_file.h"

namespace nc::cli {

// Declares --site FILE on `command`, read into `path`.
CLI::Option* addSiteProfileOption(CLI::App* command, SingleValueOptions& single, std::string& path,
                                  const std::string& description);

}  // namespace nc::cli
