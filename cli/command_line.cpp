#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <utility>

#include "cli/categories_command_options.h"
#include "cli/closest_name.h"
#include "cli/command_tree.h"
#include "cli/crawl_command_options.h"
#include "cli/download_command_options.h"
#include "cli/exit_status.h"
#include "cli/export_command_options.h"
#include "cli/option_defaults_use.h"
#include "cli/search_command_options.h"
#include "cli/single_value_options.h"
#include "cli/site_profile_command_options.h"
#include "cli/status_command_options.h"

#ifndef NC_VERSION
#define NC_VERSION "0"
#endif

namespace nc::cli {
namespace {

constexpr const char* kProgram = "novel-crawler-cli";
constexpr const char* kCommands = "categories, crawl, download, search, status, export, site or help";
constexpr const char* kDescription =
    "Crawls a web-novel site's catalogue into book lists and downloads the listed books chapter by "
    "chapter into a directory of your choice, with a library that makes every rerun resume.";
constexpr std::size_t kHelpColumnWidth = 30;

const char* const kMainFooter = R"(Exit status (every command):
  0    everything asked for was done (every chapter written, every book exported)
  1    done, but chapters, books or exports failed; or no library in the directory
  2    usage error: nothing was done
  3    the site could not be crawled or reached at all
  130  interrupted by Ctrl+C (SIGINT) or SIGTERM; what was written is kept

Environment:
  NOVEL_SITE_ORIGIN     the site's origin (default: the build's, the bundled demo site)
  http_proxy, https_proxy, all_proxy, no_proxy
                        proxies, as curl reads them, unless --proxy is given

Defaults:
  $XDG_CONFIG_HOME/novel-crawler/cli.toml (~/.config/novel-crawler/cli.toml): any long option as
  a key (dir = "~/novels", delay = 250), or in a command's table ([download] threads = "5:10");
  options on the command line win. --config FILE reads another file, --no-config none.

Examples:
  novel-crawler-cli crawl wuxia --pages 2 > list.tsv
  novel-crawler-cli download --list list.tsv --dir ~/novels --threads 5:10
  novel-crawler-cli crawl xuanhuan --dir ~/novels > /dev/null
  novel-crawler-cli search 斗罗 --dir ~/novels | novel-crawler-cli download --list - --dir ~/novels
  novel-crawler-cli status --dir ~/novels
  novel-crawler-cli export --dir ~/novels --format epub

Run "novel-crawler-cli COMMAND --help" for the options of a command.)";

using CommandList = std::vector<const CommandOptions*>;

// The program's own flags and help, before its commands are declared.
void describeProgram(CLI::App& app) {
  app.set_version_flag("-V,--version", versionText(), "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.require_subcommand(1);
  app.footer(kMainFooter);
  app.get_formatter()->column_width(kHelpColumnWidth);
}

// The option names ("--dir", "-h") of `level` and of the levels above it.
std::vector<std::string> optionNames(const CLI::App* level) {
  std::vector<std::string> names;
  for (; level != nullptr; level = level->get_parent()) {
    for (const CLI::Option* option : level->get_options()) {
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
      for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
  }
  return names;
}

// The first argument that has the form of an option ("--name", "--name=value", "-x") and is not
// one of `names`; empty when there is none. Arguments after "--" are no options.
std::string unknownOption(const std::vector<std::string>& arguments, const std::vector<std::string>& names) {
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument.size() < 2 || argument[0] != '-' || std::isdigit(static_cast<unsigned char>(argument[1]))) continue;
    const std::string name = argument.substr(0, argument.find('='));
    if (std::find(names.begin(), names.end(), name) == names.end()) return name;
  }
  return {};
}

// The usage error `message`, and where to read about the options of `command` ("novel-crawler-cli
// download").
ParsedCommandLine refused(const std::string& command, const std::string& message) {
  ParsedCommandLine parsed;
  parsed.errors = std::string(kProgram) + ": " + message + "\nRun \"" + command + " --help\" for the options.\n";
  parsed.exitStatus = kExitUsage;
  return parsed;
}

// A first argument that is neither an option nor a command.
ParsedCommandLine notACommand(const CLI::App& app, const std::string& word) {
  return refused(kProgram,
                 "\"" + word + "\" is not a command" + didYouMean(word, commandNames(app)) + ": use " + kCommands);
}

// The deepest command (or action) the parse chose; the program itself when it chose none.
const CLI::App* chosenCommand(const CLI::App& app) {
  const CLI::App* level = &app;
  while (!level->get_subcommands().empty()) level = level->get_subcommands().front();
  return level;
}

// `message` as the usage error of the command the parse chose (and of its action, for a command
// that has actions).
ParsedCommandLine usageError(const CLI::App& app, const std::string& message) {
  std::string command = kProgram;
  for (const CLI::App* level = &app; !level->get_subcommands().empty(); level = level->get_subcommands().front())
    command += " " + level->get_subcommands().front()->get_name();
  if (message == "A subcommand is required")
    return refused(command, std::string("a command is required: use ") + kCommands);
  return refused(command, message);
}

// What CLI11 prints for --help or --version.
ParsedCommandLine printed(const CLI::App& app, const CLI::Error& call) {
  std::ostringstream out, err;
  app.exit(call, out, err);
  ParsedCommandLine parsed;
  parsed.output = out.str();
  return parsed;
}

// "help": the program's help; "help COMMAND": the command's.
ParsedCommandLine helpFor(CLI::App& app, const std::string& topic, const CommandList& commands) {
  ParsedCommandLine parsed;
  if (topic.empty()) {
    parsed.output = app.get_formatter()->make_help(&app, kProgram, CLI::AppFormatMode::Normal);
    return parsed;
  }
  for (const CommandOptions* command : commands) {
    if (command->parser()->get_name() == topic) {
      parsed.output = command->parser()->help(kProgram);
      return parsed;
    }
  }
  return usageError(app, "help: \"" + topic + "\" is not a command: use " + kCommands);
}

// An option the chosen command does not have, named with the closest one it has.
ParsedCommandLine unknownOptionError(const CLI::App& app, const std::string& option) {
  return usageError(app, "unknown option " + option + didYouMean(option, optionNames(chosenCommand(app))));
}

// The word after `command` in `arguments` when `command` has actions and the word is none of
// them; empty otherwise.
std::string unknownAction(const CLI::App& command, const std::vector<std::string>& arguments) {
  if (command.get_subcommands({}).empty()) return {};
  const auto named = std::find(arguments.begin(), arguments.end(), command.get_name());
  if (named == arguments.end() || named + 1 == arguments.end() || (named + 1)->starts_with("-")) return {};
  const std::string& word = *(named + 1);
  return commandNamed(command, word) == nullptr ? word : std::string();
}

// A parse that failed. An unknown option or action is named first, with the closest there is (it
// is the likely cause of whatever else the parser says); else the parser's own message.
ParsedCommandLine parseFailure(const CLI::App& app, const std::vector<std::string>& arguments,
                               const CLI::ParseError& error) {
  const CLI::App* command = chosenCommand(app);
  if (command != &app) {
    if (const std::string option = unknownOption(arguments, optionNames(command)); !option.empty())
      return unknownOptionError(app, option);
    if (const std::string action = unknownAction(*command, arguments); !action.empty()) {
      const std::vector<std::string> actions = commandNames(*command);
      std::string list;
      for (std::size_t i = 0; i < actions.size(); ++i)
        list += (i == 0 ? "" : i + 1 == actions.size() ? " or " : ", ") + actions[i];
      return usageError(app, "\"" + action + "\" is not an action of " + command->get_name() +
                                 didYouMean(action, actions) + ": use " + list);
    }
  }
  return usageError(app, error.what());
}

ParsedCommandLine toRun(const CLI::App& app, Result<Command> command) {
  if (!command.isOk()) return usageError(app, command.reason());
  ParsedCommandLine parsed;
  parsed.command = std::move(command).value();
  return parsed;
}

}  // namespace

std::string versionText() {
  return std::string(kProgram) + " " + NC_VERSION;
}

namespace {

// The command line read, with the defaults of `defaults` (when given) where it gives none.
ParsedCommandLine parseWithDefaults(std::vector<std::string> arguments, const OptionDefaults* defaults) {
  CLI::App app(kDescription, kProgram);
  describeProgram(app);
  // Not const: the parse writes into them.
  SingleValueOptions single;
  CategoriesCommandOptions categories(&app, single);
  CrawlCommandOptions crawl(&app, single);
  DownloadCommandOptions download(&app, single);
  SearchCommandOptions search(&app, single);
  StatusCommandOptions status(&app, single);
  ExportCommandOptions exporter(&app, single);
  SiteProfileCommandOptions siteProfiles(&app);
  const CommandList commands{&categories, &crawl, &download, &search, &status, &exporter, &siteProfiles};
  CLI::App* help = app.add_subcommand("help", "Print this help, or a command's (help COMMAND)");
  std::string helpTopic;
  help->add_option("COMMAND", helpTopic, "A command");

  if (!arguments.empty() && !arguments[0].starts_with("-") && commandNamed(app, arguments[0]) == nullptr) {
    return notACommand(app, arguments[0]);
  }
  if (!arguments.empty()) {
    const std::string option = unknownOption({arguments[0]}, optionNames(&app));
    if (!option.empty()) return unknownOptionError(app, option);
  }
  if (defaults != nullptr) {
    Result<std::vector<std::string>> withDefaults = withOptionDefaults(app, arguments, *defaults);
    if (!withDefaults.isOk()) return refused(kProgram, withDefaults.reason());
    arguments = std::move(withDefaults).value();
  }
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11 takes them back to front
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp& call) {
    return printed(app, call);
  } catch (const CLI::CallForVersion& call) {
    return printed(app, call);
  } catch (const CLI::ParseError& error) {
    return parseFailure(app, arguments, error);
  }
  if (const Status given = single.check(); !given.isOk()) return usageError(app, given.reason());
  if (help->parsed()) return helpFor(app, helpTopic, commands);
  for (const CommandOptions* command : commands) {
    if (command->parser()->parsed()) return toRun(app, command->read());
  }
  return {};
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  return parseWithDefaults(arguments, nullptr);
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& defaultsFile) {
  std::vector<std::string> rest;
  std::filesystem::path file = defaultsFile;
  bool named = false;
  bool none = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      rest.insert(rest.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
      break;
    }
    if (argument == "--no-config") {
      none = true;
    } else if (argument == "--config" || argument.starts_with("--config=")) {
      if (argument == "--config" && i + 1 == arguments.size()) return refused(kProgram, "--config needs a FILE");
      file = argument == "--config" ? arguments[++i] : argument.substr(std::string("--config=").size());
      named = true;
    } else {
      rest.push_back(argument);
    }
  }
  if (none) return parseWithDefaults(std::move(rest), nullptr);
  Result<std::optional<OptionDefaults>> defaults = readOptionDefaults(file, named);
  if (!defaults.isOk()) return refused(kProgram, defaults.reason());
  return parseWithDefaults(std::move(rest), *defaults ? &**defaults : nullptr);
}

}  // namespace nc::cli
