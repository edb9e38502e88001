// Defaults for the command line's options, from a TOML file the user keeps: by default
// $XDG_CONFIG_HOME/novel-crawler/cli.toml (~/.config/novel-crawler/cli.toml without it), or the
// file --config names; --no-config reads none.
//
//   dir = "~/novels"          # a top-level key: the long option of that name, for every command
//   delay = 250               #   that has it
//   [download]                # a table named after a command: for that command only
//   threads = "5:10"
//   merge = true              # a flag: true gives it
//   format = ["epub"]         # a repeatable option: each value
//
// Options on the command line win; a leading "~/" is the home directory. Stateless.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace nc::cli {

// One key's value as text: the values of an array, or one; a boolean as "true" or "false".
struct DefaultValue {
  std::vector<std::string> values;
  bool boolean = false;  // the key is true or false (a flag's)
};

using DefaultKeys = std::vector<std::pair<std::string, DefaultValue>>;  // in file order

struct OptionDefaults {
  std::string source;                           // the file, for messages
  DefaultKeys everywhere;                       // top-level keys
  std::map<std::string, DefaultKeys> commands;  // by command name
};

// The defaults file's place when --config names none; empty when neither XDG_CONFIG_HOME nor HOME
// is set.
std::filesystem::path defaultOptionsFile();

// The defaults in `file`: none (nullopt) when it does not exist and `mustExist` is false; else a
// failure naming the file and what is wrong ("cli.toml: line 3: ...").
Result<std::optional<OptionDefaults>> readOptionDefaults(const std::filesystem::path& file, bool mustExist);

}  // namespace nc::cli
