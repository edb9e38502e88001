#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sstream>

#include "catalogue/catalogue_crawler.h"
#include "cli/category_names.h"
#include "cli/exit_status.h"
#include "cli/network_options.h"
#include "cli/option_values.h"
#include "download/download_request.h"

#ifndef NC_VERSION
#define NC_VERSION "0"
#endif

namespace nc::cli {
namespace {

constexpr const char* kProgram = "novel-crawler-cli";
constexpr const char* kCommands = "categories, crawl, download, status, export or help";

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

Examples:
  novel-crawler-cli crawl wuxia --pages 2 > list.tsv
  novel-crawler-cli download --list list.tsv --dir ~/novels --threads 5:10
  novel-crawler-cli status --dir ~/novels
  novel-crawler-cli export --dir ~/novels --format epub

Run "novel-crawler-cli COMMAND --help" for the options of a command.)";

const char* const kCrawlFooter = R"(Each listed book is one line on standard output: TSV (index, URL, author, title,
introduction; "\", tab and line breaks inside a field written as \\, \t, \n, \r) or, with --json,
one JSON object per line (index, url, author, title, intro). Either is a list for
"download --list". Progress goes to standard error when it is a terminal.
Exit status 0 when the listing was read, 3 when its first page could not be loaded or a later
one failed, 130 when interrupted (the books read so far are printed).)";

const char* const kDownloadFooter =
    R"(A list holds one book a line: the crawl's TSV or JSON lines, or just an index URL (the book's
title is then its last path component). Blank lines and lines starting with "#" are skipped.
Run the same download again to resume, update or retry: the directory's library knows what is
there. --numbered puts each chapter's position in front of its file name ("0001 第一章 开始.txt");
a chapter keeps the name it was first given.

When it ends, each book is one line on standard output: TITLE<tab>STATUS, the status as the
window's book list shows it; then one summary line. With --json, the same as one JSON document:
per book its counts and every failed chapter with its URL and reason. While it runs, a progress
bar (books, chapters, rate, time left) goes to standard error when that is a terminal, and each
failure as it happens. Exit status 0 when every chapter was written, 1 when some failed, 3 when
no book's index page could be loaded, 130 when interrupted.)";

const char* const kStatusFooter =
    R"(Reads what the downloads into DIR recorded (it may run while one is writing there) and prints
one line per book: TITLE<tab>WRITTEN/FAILED/TOTAL<tab>DIRECTORY, where WRITTEN counts the
chapters with their text (own file, or kept for the merged file) and TOTAL less WRITTEN and
FAILED the chapters not fetched yet; below it, each failed chapter as
<tab>POSITION<tab>URL<tab>LAST FAILURE (POSITION "index" for a book whose index page failed);
then one line with the totals. A backslash, tab, line break or other control character in a
field shows as \\, \t, \n, \r or \xHH. Exit status 0 when nothing failed, 1 when something did
or DIR holds no library.)";

const char* const kExportFooter =
    R"(Writes each book of DIR's library (or those titled TITLE) from what the library keeps, without
any request: txt-utf8 (one UTF-8 text, a heading line per chapter) or epub (EPUB 3), as
<book directory>/<name>.utf8.txt or .epub. Prints one line per book: TITLE<tab>FILE<tab>N chapters,
and below it each chapter left out (failed or not fetched yet) as <tab>POSITION<tab>URL<tab>REASON.
Exit status 0 when every book was exported whole, 1 when a book failed or chapters were left out.)";

std::string formatNames() {
  std::string names;
  for (const std::string_view name : exportFormatNames()) names += (names.empty() ? "" : "|") + std::string(name);
  return names;
}

// A usage error: the message, and where to read about the options.
struct UsageError {
  std::string message;
};

// The options one command takes that hold one value: given twice is an error, not a choice.
class SingleValues {
 public:
  CLI::Option* add(CLI::App* app, const std::string& name, std::string& value, const std::string& description) {
    CLI::Option* option =
        app->add_option(name, value, description)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    options_.push_back(option);
    return option;
  }

  // Checks `options` too, declared elsewhere.
  void track(const std::vector<CLI::Option*>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
  }

  // Throws UsageError for an option given more than once.
  void check() const {
    for (const CLI::Option* option : options_) {
      if (option->count() > 1) {
        throw UsageError{option->get_name() + " was given " + std::to_string(option->count()) +
                         " times; it takes one value"};
      }
    }
  }

 private:
  std::vector<CLI::Option*> options_;
};

// Throws UsageError for a network value out of its range.
SiteSettings readSite(const NetworkOptions& options) {
  std::string error;
  std::optional<SiteSettings> site = options.read(error);
  if (!site) throw UsageError{error};
  return std::move(*site);
}

struct VerbosityFlags {
  CLI::Option* quiet = nullptr;
  CLI::Option* verbose = nullptr;

  // Throws UsageError when both are given.
  Verbosity level() const {
    if (quiet->count() > 0 && verbose->count() > 0) throw UsageError{"--quiet and --verbose exclude each other"};
    return quiet->count() > 0 ? Verbosity::quiet : verbose->count() > 0 ? Verbosity::verbose : Verbosity::normal;
  }
};

VerbosityFlags addVerbosity(CLI::App* app) {
  VerbosityFlags flags;
  flags.quiet =
      app->add_flag("-q,--quiet")->description("No progress and no failure lines on standard error, only errors");
  flags.verbose = app->add_flag("-v,--verbose")->description("Also each listing page, each book as it ends");
  return flags;
}

ExportFormat readFormat(const std::string& option, const std::string& text) {
  const std::optional<ExportFormat> format = exportFormatNamed(text);
  if (!format) throw UsageError{option + ": \"" + text + "\" is not a format: use " + formatNames()};
  return *format;
}

}  // namespace

std::string versionText() {
  return std::string(kProgram) + " " + NC_VERSION;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CLI::App app(
      "Crawls a web-novel site's catalogue into book lists and downloads the listed books chapter by "
      "chapter into a directory of your choice, with a library that makes every rerun resume.",
      kProgram);
  app.set_version_flag("--version", versionText(), "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.require_subcommand(1);
  app.footer(kMainFooter);
  app.get_formatter()->column_width(30);
  SingleValues single;

  CLI::App* categories = app.add_subcommand("categories",
                                            "List the nine categories: index, name, pinyin, listing "
                                            "URL template, category page");

  CLI::App* crawl = app.add_subcommand("crawl", "Crawl a category's listing into a book list on standard output");
  std::string categoryText, pagesText;
  crawl->add_option("CATEGORY", categoryText, "An index 0-8, a name (武侠) or its pinyin (wuxia)")->required();
  single
      .add(crawl, "--pages", pagesText,
           "Read at most N listing pages (1-" + std::to_string(CrawlerOptions::kMaxPages) + "; default " +
               std::to_string(CrawlerOptions::kMaxPages) + ")")
      ->type_name("N");
  CLI::Option* crawlJson = crawl->add_flag("--json")->description("JSON lines instead of TSV");
  const VerbosityFlags crawlVerbosity = addVerbosity(crawl);
  const NetworkOptions crawlNetwork(crawl);
  single.track(crawlNetwork.declared());
  crawl->footer(kCrawlFooter);

  CLI::App* download = app.add_subcommand("download", "Download the books of a list, or one book, into a directory");
  DownloadCommand downloadCommand;
  std::string threadsText;
  std::vector<std::string> exportTexts;
  single.add(download, "--dir", downloadCommand.directory, "The download directory (made when missing)")
      ->type_name("DIR")
      ->required();
  CLI::Option* list = single
                          .add(download, "--list", downloadCommand.listPath,
                               "The books to download, one a line (\"-\" = standard input)")
                          ->type_name("FILE");
  CLI::Option* url =
      single.add(download, "--url", downloadCommand.url, "One book, by its index page's URL")->type_name("URL");
  CLI::Option* title = single
                           .add(download, "--title", downloadCommand.title,
                                "The book's title for --url (default: the URL's last path component)")
                           ->type_name("TITLE");
  CLI::Option* singleThread =
      download->add_flag("--single")->description("One thread for the whole download (the default)");
  CLI::Option* threads = single
                             .add(download, "--threads", threadsText,
                                  "A thread pool of MIN permanent and at most MAX workers (1-" +
                                      std::to_string(DownloadRequest::kMaxThreads) + ", e.g. " +
                                      std::to_string(DownloadRequest::kDefaultMinThreads) + ":" +
                                      std::to_string(DownloadRequest::kDefaultMaxThreads) + ")")
                             ->type_name("MIN:MAX");
  download->add_flag("--merge", downloadCommand.merge, "One file per book instead of one per chapter");
  download->add_flag("--numbered", downloadCommand.numbered, "Chapter positions in front of new chapter file names");
  download
      ->add_option("--format", exportTexts,
                   "Also export the downloaded books when the download ends: " + formatNames() + " (repeatable)")
      ->type_name("FORMAT");
  download->add_flag("--json", downloadCommand.json, "The end report as one JSON document");
  const VerbosityFlags downloadVerbosity = addVerbosity(download);
  const NetworkOptions downloadNetwork(download);
  single.track(downloadNetwork.declared());
  download->footer(kDownloadFooter);

  CLI::App* status = app.add_subcommand("status", "Show what the library of a download directory holds");
  StatusCommand statusCommand;
  single.add(status, "--dir", statusCommand.directory, "The download directory")->type_name("DIR")->required();
  status->footer(kStatusFooter);

  CLI::App* exporter = app.add_subcommand("export", "Export downloaded books to a reader format, without a request");
  ExportCommand exportCommand;
  std::string formatText, bookText;
  single.add(exporter, "--dir", exportCommand.directory, "The download directory")->type_name("DIR")->required();
  single.add(exporter, "--format", formatText, formatNames())->type_name("FORMAT")->required();
  CLI::Option* book = single.add(exporter, "--book", bookText, "Only the books of this title")->type_name("TITLE");
  exporter->footer(kExportFooter);

  CLI::App* help = app.add_subcommand("help", "Print this help, or a command's (help COMMAND)");
  std::string helpTopic;
  help->add_option("COMMAND", helpTopic, "A command");

  ParsedCommandLine parsed;
  const std::vector<CLI::App*> commands{categories, crawl, download, status, exporter, help};
  const auto known = [&commands](const std::string& name) {
    return std::any_of(commands.begin(), commands.end(),
                       [&name](const CLI::App* command) { return command->get_name() == name; });
  };
  if (!arguments.empty() && !arguments[0].starts_with("-") && !known(arguments[0])) {
    parsed.errors = std::string(kProgram) + ": \"" + arguments[0] + "\" is not a command: use " + kCommands +
                    "\nRun \"" + kProgram + " --help\" for the options.\n";
    parsed.exitStatus = kExitUsage;
    return parsed;
  }
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11 takes them back to front
  try {
    app.parse(reversed);
    single.check();
    if (help->parsed()) {
      if (helpTopic.empty()) {
        parsed.output = app.get_formatter()->make_help(&app, kProgram, CLI::AppFormatMode::Normal);
        return parsed;
      }
      for (CLI::App* command : commands) {
        if (command != help && command->get_name() == helpTopic) {
          parsed.output = command->help(kProgram);
          return parsed;
        }
      }
      throw UsageError{"help: \"" + helpTopic + "\" is not a command: use " + kCommands};
    }
    if (categories->parsed()) {
      parsed.command = CategoriesCommand{};
    } else if (crawl->parsed()) {
      CrawlCommand command;
      const std::optional<int> index = categoryIndexNamed(categoryText);
      if (!index)
        throw UsageError{"CATEGORY: \"" + categoryText + "\" is not a category: use one of " + categoryNameList()};
      command.category = *index;
      std::string error;
      if (!pagesText.empty()) {
        const std::optional<long> pages = readWholeNumber(pagesText, 1, CrawlerOptions::kMaxPages, "pages", error);
        if (!pages) throw UsageError{"--pages: " + error};
        command.pages = static_cast<int>(*pages);
      }
      command.format = crawlJson->count() > 0 ? ListFormat::jsonLines : ListFormat::tsv;
      command.site = readSite(crawlNetwork);
      command.verbosity = crawlVerbosity.level();
      parsed.command = command;
    } else if (download->parsed()) {
      if (list->count() == 0 && url->count() == 0) throw UsageError{"download needs --list FILE or --url URL"};
      if (list->count() > 0 && url->count() > 0) throw UsageError{"--list and --url exclude each other: give one"};
      if (title->count() > 0 && url->count() == 0) {
        throw UsageError{"--title names the book of --url; a list names its own books"};
      }
      if (singleThread->count() > 0 && threads->count() > 0) {
        throw UsageError{"--single and --threads exclude each other"};
      }
      for (const CLI::Option* option : {list, url}) {
        if (option->count() > 0 && option->as<std::string>().empty()) {
          throw UsageError{option->get_name() + ": the value is empty"};
        }
      }
      if (downloadCommand.directory.empty()) throw UsageError{"--dir: the value is empty"};
      if (threads->count() > 0) {
        std::string error;
        const std::optional<ThreadRange> range = readThreadRange(threadsText, DownloadRequest::kMaxThreads, error);
        if (!range) throw UsageError{"--threads: " + error};
        downloadCommand.pooled = true;
        downloadCommand.minThreads = range->least;
        downloadCommand.maxThreads = range->most;
      }
      for (const std::string& text : exportTexts) downloadCommand.exports.push_back(readFormat("--format", text));
      downloadCommand.site = readSite(downloadNetwork);
      downloadCommand.verbosity = downloadVerbosity.level();
      parsed.command = downloadCommand;
    } else if (status->parsed()) {
      if (statusCommand.directory.empty()) throw UsageError{"--dir: the value is empty"};
      parsed.command = statusCommand;
    } else if (exporter->parsed()) {
      if (exportCommand.directory.empty()) throw UsageError{"--dir: the value is empty"};
      exportCommand.format = readFormat("--format", formatText);
      if (book->count() > 0) exportCommand.title = bookText;
      parsed.command = exportCommand;
    }
    return parsed;
  } catch (const CLI::CallForHelp& call) {
    std::ostringstream out, err;
    app.exit(call, out, err);
    parsed.output = out.str();
    return parsed;
  } catch (const CLI::CallForVersion& call) {
    std::ostringstream out, err;
    app.exit(call, out, err);
    parsed.output = out.str();
    return parsed;
  } catch (const CLI::ParseError& error) {
    parsed.errors = error.what();
  } catch (const UsageError& error) {
    parsed.errors = error.message;
  }
  std::string command = kProgram;
  for (const CLI::App* chosen : app.get_subcommands()) command += " " + chosen->get_name();
  if (parsed.errors == "A subcommand is required") {
    parsed.errors = std::string("a command is required: use ") + kCommands;
  }
  parsed.errors = std::string(kProgram) + ": " + parsed.errors + "\nRun \"" + command + " --help\" for the options.\n";
  parsed.exitStatus = kExitUsage;
  return parsed;
}

}  // namespace nc::cli
