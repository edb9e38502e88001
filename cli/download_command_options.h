// The download command's options (--dir, --list or --url and --title, --single or --threads, the
// file and export choices, --json, the verbosity, the network options and --max-wait): declared
// on its parser and read into a DownloadCommand. One thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/chapter_range_options.h"
#include "cli/command_options.h"
#include "cli/site_command_options.h"

namespace nc::cli {

class DownloadCommandOptions : public CommandOptions {
 public:
  // Declares the command and its options on the program's parser.
  DownloadCommandOptions(CLI::App* program, SingleValueOptions& single);

  Result<Command> read() const override;

 private:
  // Ok, or the usage error of options missing, given together where they exclude each other,
  // or given empty.
  Status checkChoices() const;

  DownloadCommand given_;  // the options CLI11 reads straight into the command
  std::string threads_;
  std::string maxWait_;
  std::vector<std::string> formats_;
  CLI::Option* list_ = nullptr;
  CLI::Option* url_ = nullptr;
  CLI::Option* title_ = nullptr;
  CLI::Option* singleThread_ = nullptr;
  CLI::Option* threadPool_ = nullptr;
  // Declared after the command's own options, for the order of the help.
  std::optional<SiteCommandOptions> siteOptions_;
  std::optional<ChapterRangeOptions> range_;
};

}  // namespace nc::cli
