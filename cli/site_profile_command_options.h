// The site command on the command line, for site profiles (the TOML description of a site that
// the crawl and the download read): its actions are subcommands of its own -- show, learn (a
// profile from one book page, and its catalogue from a listing page with --catalogue) and check (a profile against a
// book of its site), the last two with the verbosity and network options every command that speaks to a site has.
// Declared on the program's parser and read into a SiteProfileCommand. One thread; lives as long as the parser.
#pragma once

#include <optional>
#include <string>

#include "cli/command_options.h"
#include "cli/single_value_options.h"
#include "cli/site_command_options.h"

namespace nc::cli {

class SiteProfileCommandOptions : public CommandOptions {
 public:
  // Declares the command and its actions on the program's parser.
  explicit SiteProfileCommandOptions(CLI::App* program);

  // The action given; without one, the usage error naming the actions.
  Result<Command> read() const override;

 private:
  Result<Command> readLearn() const;
  Result<Command> readCheck() const;

  // The site command's own one-value options, checked when its action is read: the program's
  // parser hands this command none of its own.
  SingleValueOptions single_;
  CLI::App* show_;
  CLI::App* learn_;
  CLI::App* check_;
  std::string learnUrl_, outFile_, catalogueUrl_;
  std::string checkUrl_, profileFile_;
  // Declared after each action's own options, for the order of the help.
  std::optional<SiteCommandOptions> learnSite_;
  std::optional<SiteCommandOptions> checkSite_;
};

}  // namespace nc::cli
