/*
 * Declares --site FILE through the caller's SingleValueOptions, so each command that reads a
 * profile spells the option the same way.
 */
#include "cli/site_profile_file.h"

#include <CLI/CLI.hpp>

namespace nc::cli {

CLI::Option* addSiteProfileOption(CLI::App* command, SingleValueOptions& single, std::string& path,
                                  const std::string& description) {
  return single.add(command, "--site", path, description)->type_name("FILE");
}

}  // namespace nc::cli
