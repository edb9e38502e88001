// The command line of novel-crawler-cli read into one command with checked values (CLI11).
//
// parseCommandLine never exits and never prints: help and the version are text for standard
// output with exit status 0, a usage error is a message for standard error (naming the option,
// what was wrong and the accepted values) with exit status 2, and anything else is the command
// to run. Each command's options are declared and read by its own CommandOptions
// (command_options.h). Any thread; each call builds its own parser.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace nc::cli {

// The program's name and version, as --version prints them.
std::string versionText();

struct ParsedCommandLine {
  std::optional<Command> command;  // set when there is something to run
  int exitStatus = 0;              // otherwise: 0 after help or the version, 2 after a usage error
  std::string output;              // help or version text, for standard output
  std::string errors;              // the usage error, for standard error
};

// `arguments` without the program's name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The same with the options of the defaults file (option_defaults.h) where the command line gives
// none: `defaultsFile` when it exists, the file --config names (which must), none after
// --no-config. A defaults file that cannot be read is a usage error.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& defaultsFile);

}  // namespace nc::cli
