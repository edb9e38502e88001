/*
 * Shared --dir handling: it is declared as a required option, and an empty value is rejected,
 * since giving --dir "" still counts as giving it.
 */
#include "cli/command_options.h"

namespace nc::cli {

void CommandOptions::addDirectory(SingleValueOptions& single, std::string& directory, const std::string& description) {
  single.add(parser_, "--dir", directory, description)->type_name("DIR")->required();
}

Status CommandOptions::checkDirectory(const std::string& directory) {
  return directory.empty() ? Status::failure("--dir: the value is empty") : Status::ok();
}

}  // namespace nc::cli
