// The crawl command's options (CATEGORY, --pages, --json, --site, the verbosity and the network
// options): declared on its parser and read into a CrawlCommand. With --site the profile file is
// read here, for CATEGORY names one of its categories. One thread.
#pragma once

#include <optional>
#include <string>

#include "cli/command_options.h"
#include "cli/site_command_options.h"

namespace nc::cli {

class CrawlCommandOptions : public CommandOptions {
 public:
  // Declares the command and its options on the program's parser.
  CrawlCommandOptions(CLI::App* program, SingleValueOptions& single);

  Result<Command> read() const override;

 private:
  std::string category_;
  std::string pages_;
  CLI::Option* json_ = nullptr;
  std::string siteProfile_;
  std::string directory_;
  // Declared after the command's own options, for the order of the help.
  std::optional<SiteCommandOptions> siteOptions_;
};

}  // namespace nc::cli
