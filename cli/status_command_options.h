// The status command's one option, --dir: declared on its parser and read into a StatusCommand.
// One thread.
#pragma once

#include "cli/command_options.h"

namespace nc::cli {

class StatusCommandOptions : public CommandOptions {
 public:
  // Declares the command and its option on the program's parser.
  StatusCommandOptions(CLI::App* program, SingleValueOptions& single);

  Result<Command> read() const override;

 private:
  StatusCommand given_;
};

}  // namespace nc::cli
