// The categories command on the command line: it takes no options. One thread.
#pragma once

#include "cli/command_options.h"

namespace nc::cli {

class CategoriesCommandOptions : public CommandOptions {
 public:
  // Declares the command on the program's parser.
  explicit CategoriesCommandOptions(CLI::App* program);

  Result<Command> read() const override;
};

}  // namespace nc::cli
