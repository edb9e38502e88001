// The command line of novel-crawler-cli read into one command with checked values (CLI11).
//
// parseCommandLine never exits and never prints: help and the version are text for standard
// output with exit status 0, a usage error is a message for standard error (naming the option,
// what was wrong and the accepted values) with exit status 2, and anything else is the command
// to run. Any thread; each call builds its own parser.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/book_list_io.h"
#include "formats/export_format.h"
#include "site/site_settings.h"

namespace nc::cli {

// The program's name and version, as --version prints them.
std::string versionText();

enum class Verbosity {
  quiet,    // errors and the results only
  normal,   // also progress on a terminal and each failure as it happens
  verbose,  // also each page and each book as it ends
};

struct CategoriesCommand {};

struct CrawlCommand {
  int category = 0;
  int pages = 0;  // 0 = as many as the crawl allows
  ListFormat format = ListFormat::tsv;
  SiteSettings site;  // how the site is spoken to; its origin is filled in by the command
  Verbosity verbosity = Verbosity::normal;
};

struct DownloadCommand {
  std::string directory;
  std::string listPath;  // "-" = standard input; empty when a URL is given
  std::string url;
  std::string title;  // for the URL; empty = its last path component
  bool pooled = false;
  int minThreads = 0;
  int maxThreads = 0;
  bool merge = false;
  bool numbered = false;
  std::vector<ExportFormat> exports;
  bool json = false;
  SiteSettings site;  // how the site is spoken to; its origin is filled in by the command
  Verbosity verbosity = Verbosity::normal;
};

struct StatusCommand {
  std::string directory;
};

struct ExportCommand {
  std::string directory;
  ExportFormat format = ExportFormat::epub;
  std::optional<std::string> title;
};

using Command = std::variant<CategoriesCommand, CrawlCommand, DownloadCommand, StatusCommand, ExportCommand>;

struct ParsedCommandLine {
  std::optional<Command> command;  // set when there is something to run
  int exitStatus = 0;              // otherwise: 0 after help or the version, 2 after a usage error
  std::string output;              // help or version text, for standard output
  std::string errors;              // the usage error, for standard error
};

// `arguments` without the program's name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace nc::cli
