// The site command on the command line, for site profiles (the TOML description of a site that
// the crawl and the download read): its actions are subcommands of its own, so far only show.
// Declared on the program's parser and read into a SiteProfileCommand. One thread.
#pragma once

#include "cli/command_options.h"

namespace nc::cli {

class SiteProfileCommandOptions : public CommandOptions {
 public:
  // Declares the command and its actions on the program's parser.
  explicit SiteProfileCommandOptions(CLI::App* program);

  // The action given; without one, the usage error naming the actions.
  Result<Command> read() const override;

 private:
  CLI::App* show_;
};

}  // namespace nc::cli
