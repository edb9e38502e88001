// The commands of novel-crawler-cli as plain values: what the command line read, checked, for
// the command that runs it. Copyable values; any thread.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/book_list_io.h"
#include "download/chapter_range.h"
#include "formats/export_format.h"
#include "site/site_settings.h"

namespace nc::cli {

enum class Verbosity {
  quiet,    // errors and the results only
  normal,   // also progress on a terminal and each failure as it happens
  verbose,  // also each page and each book as it ends
};

struct CategoriesCommand {
  std::string siteProfile;  // the site profile file; empty = the built-in one
};

struct CrawlCommand {
  std::string siteProfile;  // the site profile file; empty = the built-in one
  std::string directory;    // whose library also keeps the listing; empty = none
  int category = 0;
  int pages = 0;  // 0 = as many as the crawl allows
  ListFormat format = ListFormat::tsv;
  SiteSettings site;  // how the site is spoken to; its origin is filled in by the command
  Verbosity verbosity = Verbosity::normal;
};

struct DownloadCommand {
  std::string siteProfile;  // the site profile file; empty = the one each book was downloaded with, else the built-in
  std::string directory;
  std::string listPath;                 // "-" = standard input; empty when a URL is given
  std::string url;                      // with listPath empty too: the books of the directory's library are updated
  std::vector<std::string> bookTitles;  // of the library's books, the ones to update; empty = all
  std::string title;                    // for the URL; empty = its last path component
  bool pooled = false;
  int minThreads = 0;
  int maxThreads = 0;
  bool merge = false;
  bool numbered = false;
  bool refetchEdited = false;  // chapter files edited since they were written are fetched again
  ChapterRange chapters;       // of each book, the chapters downloaded (and exported)
  std::vector<ExportFormat> exports;
  bool json = false;
  SiteSettings site;  // how the site is spoken to; its origin is filled in by the command
  Verbosity verbosity = Verbosity::normal;
};

struct SearchCommand {
  std::string directory;           // whose library's crawled books are searched
  std::vector<std::string> words;  // every one must be found in a book's title, author or intro
  ListFormat format = ListFormat::tsv;
};

struct StatusCommand {
  std::string siteProfile;  // the site profile file; empty = the one each book was downloaded with
  std::string directory;
  bool json = false;  // one JSON document instead of the lines
};

struct ExportCommand {
  std::string siteProfile;  // the site profile file; empty = the one each book was downloaded with
  std::string directory;
  ExportFormat format = ExportFormat::epub;
  std::optional<std::string> title;
  ChapterRange chapters;  // of each book, the chapters exported
  bool json = false;      // one JSON document instead of the lines
};

// What the site command does with site profiles.
enum class SiteProfileAction {
  show,   // the built-in profile as TOML on standard output
  learn,  // a profile learned from one book page, checked, written to a file
  check,  // whether a profile still reads a book of its site, and what broke
};

struct SiteProfileCommand {
  SiteProfileAction action = SiteProfileAction::show;
  std::string bookUrl;       // learn, check: the book page (absolute http(s) URL)
  std::string catalogueUrl;  // learn: a listing page to learn the catalogue from; empty = none
  std::string outFile;       // learn: where the profile is written
  std::string siteProfile;   // check: the profile file
  SiteSettings site;         // learn, check: how the site is spoken to; its origin is the book's
  Verbosity verbosity = Verbosity::normal;
};

using Command = std::variant<CategoriesCommand, CrawlCommand, DownloadCommand, SearchCommand, StatusCommand,
                             ExportCommand, SiteProfileCommand>;

}  // namespace nc::cli
