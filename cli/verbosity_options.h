// The -q/--quiet and -v/--verbose flags of a command that runs for a while (crawl, download):
// declared on the command's parser, read after the parse into its Verbosity. One thread.
#pragma once

#include <CLI/CLI.hpp>

#include "base/result.h"
#include "cli/commands.h"

namespace nc::cli {

class VerbosityOptions {
 public:
  // Declares both flags on `command`.
  explicit VerbosityOptions(CLI::App* command);

  // The verbosity the flags ask for; a usage error when both are given.
  Result<Verbosity> read() const;

 private:
  CLI::Option* quiet_ = nullptr;
  CLI::Option* verbose_ = nullptr;
};

}  // namespace nc::cli
