// The export command's options (--dir, --format, --book, --first, --last): declared on its parser and read into
// an ExportCommand. One thread.
#pragma once

#include <optional>
#include <string>

#include "cli/chapter_range_options.h"
#include "cli/command_options.h"

namespace nc::cli {

class ExportCommandOptions : public CommandOptions {
 public:
  // Declares the command and its options on the program's parser.
  ExportCommandOptions(CLI::App* program, SingleValueOptions& single);

  Result<Command> read() const override;

 private:
  std::string directory_;
  std::string format_;
  std::string title_;
  std::string siteProfile_;
  bool json_ = false;
  CLI::Option* titleOption_ = nullptr;
  std::optional<ChapterRangeOptions> range_;
};

}  // namespace nc::cli
