// One command of the command line: its options declared on its own parser (a CLI11 subcommand of
// the program's), and after the parse read into the command to run. Each command has its own
// (crawl_command_options.h, download_command_options.h, ...); parseCommandLine runs the one whose
// parser took the arguments. One thread; lives as long as the program's parser, which holds
// references into it (so it is neither copied nor moved).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "base/result.h"
#include "cli/commands.h"
#include "cli/single_value_options.h"

namespace nc::cli {

class CommandOptions {
 public:
  CommandOptions(const CommandOptions&) = delete;
  CommandOptions& operator=(const CommandOptions&) = delete;
  virtual ~CommandOptions() = default;

  // The command's parser; its name is the command's.
  CLI::App* parser() const { return parser_; }

  // After the parse, the command the options make; or the usage error (without the program's
  // name in front), naming the option, what was wrong and what it accepts.
  virtual Result<Command> read() const = 0;

 protected:
  explicit CommandOptions(CLI::App* parser) : parser_(parser) {}

  // Declares the required --dir DIR, read into `directory`.
  void addDirectory(SingleValueOptions& single, std::string& directory, const std::string& description);
  // Ok, or the usage error of a --dir given empty.
  static Status checkDirectory(const std::string& directory);

 private:
  CLI::App* parser_;
};

}  // namespace nc::cli
