// The defaults file's options put on a command line: those of the command it names (and of the
// action, for a command with actions) that it does not give itself.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "base/result.h"
#include "cli/option_defaults.h"

namespace nc::cli {

// `arguments` with the defaults added before any "--". Fails, naming the file, for a key no
// command has, a command's table whose key that command lacks or whose name is no command, and a
// flag's key that is not true or false (or an option's that is).
Result<std::vector<std::string>> withOptionDefaults(const CLI::App& program, const std::vector<std::string>& arguments,
                                                    const OptionDefaults& defaults);

}  // namespace nc::cli
