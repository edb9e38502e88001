// The search command's words and options: declared on its parser and read into a SearchCommand.
// One thread.
#pragma once

#include "cli/command_options.h"

namespace nc::cli {

class SearchCommandOptions : public CommandOptions {
 public:
  // Declares the command and its options on the program's parser.
  SearchCommandOptions(CLI::App* program, SingleValueOptions& single);

  Result<Command> read() const override;

 private:
  SearchCommand given_;
  CLI::Option* json_ = nullptr;
};

}  // namespace nc::cli
