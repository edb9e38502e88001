// The commands (or a command's actions) of the program's parser, by name.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace nc::cli {

// The names of `level`'s commands ("download"), or of a command's actions ("learn").
inline std::vector<std::string> commandNames(const CLI::App& level) {
  std::vector<std::string> names;
  for (const CLI::App* command : level.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

// The command (or action) of `level` named `name`; null when there is none.
inline const CLI::App* commandNamed(const CLI::App& level, const std::string& name) {
  for (const CLI::App* command : level.get_subcommands({})) {
    if (command->get_name() == name) return command;
  }
  return nullptr;
}

}  // namespace nc::cli
