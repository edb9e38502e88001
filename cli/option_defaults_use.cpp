/*
 * Checks every key of the defaults against the parser's command tree, then adds to the arguments
 * the defaults for the command, or action, that the first arguments name. withOptionDefaults
 * checks each command's table first, then the top-level keys, so a bad key fails even when another
 * command is run. It then picks the level (action if named, else command) and collects its keys,
 * the command's table before the top-level ones. It skips any the line already gives, turns the
 * rest into arguments with argumentsFor, and inserts them before the first "--".
 */
#include "cli/option_defaults_use.h"

#include <algorithm>
#include <set>

#include "cli/closest_name.h"
#include "cli/command_tree.h"

namespace nc::cli {
namespace {

// The long option names ("dir") of `level`.
std::vector<std::string> longNames(const CLI::App& level) {
  std::vector<std::string> names;
  for (const CLI::Option* option : level.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back(name);
  }
  return names;
}

// Whether some command (or action) of the program has the option --`key`.
bool anyCommandHas(const CLI::App& level, const std::string& key) {
  // An empty filter yields every subcommand, and the recursion reaches every depth, so a key that
  // only an action under a command has still counts.
  for (const CLI::App* command : level.get_subcommands({})) {
    if (command->get_option_no_throw("--" + key) != nullptr || anyCommandHas(*command, key)) return true;
  }
  return false;
}

// Whether the line gives `option` as "--dir" or "--dir=~/n" before "--", since anything after "--"
// is positional text, not an option.
bool given(const std::vector<std::string>& arguments, const std::string& option) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == option || argument.starts_with(option + "=")) return true;
  }
  return false;
}

// The arguments `value` makes for `option`, the one of `key`, or why it does not fit it.
Result<std::vector<std::string>> argumentsFor(const CLI::Option& option, const std::string& key,
                                              const DefaultValue& value) {
  // An option that takes at most zero values is a flag, and only a boolean key may feed it; a
  // boolean for a value option fails the same way.
  const bool flag = option.get_expected_max() == 0;
  if (flag != value.boolean) {
    return Status::failure(key + ": " + (flag ? "a flag is true or false" : "takes a value, not true or false"));
  }
  const std::string name = "--" + key;
  // A boolean key holds its text as its one value; "false" adds nothing, so it cannot turn a flag
  // off.
  if (flag) return value.values.front() == "true" ? std::vector<std::string>{name} : std::vector<std::string>{};
  std::vector<std::string> added;
  // Each value becomes its own pair, so format = ["epub", "txt-utf8"] gives --format epub --format
  // txt-utf8.
  for (const std::string& text : value.values) {
    added.push_back(name);
    added.push_back(text);
  }
  return added;
}

}  // namespace

Result<std::vector<std::string>> withOptionDefaults(const CLI::App& program, const std::vector<std::string>& arguments,
                                                    const OptionDefaults& defaults) {
  const auto failed = [&defaults](const std::string& why) { return Status::failure(defaults.source + ": " + why); };
  for (const auto& [name, keys] : defaults.commands) {
    const CLI::App* command = commandNamed(program, name);
    if (command == nullptr) return failed("[" + name + "] is not a command" + didYouMean(name, commandNames(program)));
    for (const auto& [key, value] : keys) {
      const CLI::Option* option = command->get_option_no_throw("--" + key);
      // A key that only an action below this command has is accepted here but not checked against
      // a value yet; it is checked once that action is the level being filled in.
      if (option == nullptr && !anyCommandHas(*command, key)) {
        return failed("[" + name + "] " + key + ": not an option of " + name + didYouMean(key, longNames(*command)));
      }
      if (option == nullptr) continue;
      if (Result<std::vector<std::string>> fits = argumentsFor(*option, key, value); !fits.isOk()) {
        return failed(fits.reason());
      }
    }
  }
  for (const auto& [key, value] : defaults.everywhere) {
    if (!anyCommandHas(program, key)) return failed(key + ": no command has the option --" + key);
  }
  // The first argument is taken as the command name; when there is none, or it names no command,
  // the line is returned unchanged.
  const CLI::App* command = arguments.empty() ? nullptr : commandNamed(program, arguments[0]);
  if (command == nullptr) return arguments;
  const CLI::App* action = arguments.size() > 1 ? commandNamed(*command, arguments[1]) : nullptr;
  const CLI::App* level = action != nullptr ? action : command;

  // The command's own table first: its keys win over the top-level ones.
  std::vector<std::pair<const std::string*, const DefaultValue*>> keys;
  std::set<std::string> seen;
  // The table is looked up by the command's name even when an action is the level, and only the
  // keys the level has are kept.
  const auto table = defaults.commands.find(command->get_name());
  if (table != defaults.commands.end()) {
    for (const auto& [key, value] : table->second) {
      // The first occurrence of a key in the table wins; later duplicates are dropped by `seen`.
      if (level->get_option_no_throw("--" + key) != nullptr && seen.insert(key).second) keys.emplace_back(&key, &value);
    }
  }
  for (const auto& [key, value] : defaults.everywhere) {
    // Inserting into `seen` first means a top-level key the command's table already gave is never
    // added twice.
    if (seen.insert(key).second && level->get_option_no_throw("--" + key) != nullptr) keys.emplace_back(&key, &value);
  }

  std::vector<std::string> added;
  for (const auto& [key, value] : keys) {
    const std::string name = "--" + *key;
    if (given(arguments, name)) continue;
    // Never null here: each collected key passed the level's option lookup above.
    Result<std::vector<std::string>> more = argumentsFor(*level->get_option_no_throw(name), *key, *value);
    if (!more.isOk()) return failed(more.reason());
    added.insert(added.end(), more->begin(), more->end());
  }
  std::vector<std::string> result = arguments;
  // With no "--", `end` is the end of the line, so the defaults are appended after everything
  // given.
  const auto end = std::find(result.begin(), result.end(), "--");
  result.insert(end, added.begin(), added.end());
  return result;
}

}  // namespace nc::cli
