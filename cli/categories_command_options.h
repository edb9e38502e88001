// The categories command on the command line: it takes no options. One thread.
#pragma once

#include "cli/command_options.h"

namespace nc::cli {

class CategoriesCommandOptions : public CommandOptions {
 public:
  // Declares the command on the program's parser.
  CategoriesCommandOptions(CLI::App* program, SingleValueOptions& single);

  Result<Command> read() const override;

 private:
  CategoriesCommand given_;
};

}  // namespace nc::cli
