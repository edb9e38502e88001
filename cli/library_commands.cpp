/*
 * Runs the four commands that work from local data: each checks its inputs, writes through the
 * Console and returns an exit status. An unloadable site profile gives kExitUsage, and a missing
 * or unreadable library gives kExitFailures. The report-based commands choose between kExitOk and
 * kExitFailures from their tallies. Status and export build their text and JSON through
 * describeLibrary and describeExports, which complete chapter URLs against the novel site's origin
 * converted to UTF-8.
 */
#include "cli/library_commands.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "catalogue/category_table.h"
#include "catalogue/profile_catalogue_crawl.h"
#include "cli/book_list_io.h"
#include "cli/category_names.h"
#include "cli/chapter_urls.h"
#include "cli/exit_status.h"
#include "cli/export_report.h"
#include "cli/library_status.h"
#include "cli/site_profile_file.h"
#include "download/book_export.h"
#include "library/book_library.h"
#include "site/origins.h"
#include "text/code_page.h"

namespace nc::cli {

int runCategories(const CategoriesCommand& command, Console& console) {
  std::string text;
  // With a site profile the rows come from its catalogue, with their URLs built by categoryUrl;
  // otherwise they come from the built-in table for the novel site's origin.
  if (!command.siteProfile.empty()) {
    Result<ProfileFile> loaded = loadProfileFile(command.siteProfile);
    if (!loaded.isOk()) {
      console.report(loaded.reason());
      return kExitUsage;
    }
    const SiteProfile& profile = loaded->profile;
    for (std::size_t index = 0; index < profile.catalogue.categories.size(); ++index) {
      const Category& category = profile.catalogue.categories[index];
      text += std::to_string(index) + "\t" + category.name + "\t" + category.key + "\t" +
              categoryUrl(profile, category.listing) + "\t" + categoryUrl(profile, category.referer) + "\n";
    }
    console.print(text);
    return kExitOk;
  }
  const CategoryTable table(novelSiteOrigin());
  for (int index = 0; index < CategoryTable::kCategoryCount; ++index) {
    const CategoryRow& row = table.row(index);
    // The built-in table's texts go through textToUtf8 before printing, while a profile's names
    // and keys are printed as they are held.
    text += std::to_string(index) + "\t" + textToUtf8(row.entryText) + "\t" + std::string(kCategoryPinyin[index]) +
            "\t" + textToUtf8(row.listingTemplate) + "\t" + textToUtf8(row.refererUrl) + "\n";
  }
  console.print(text);
  return kExitOk;
}

int runSearch(const SearchCommand& command, Console& console) {
  const std::filesystem::path dir(command.directory);
  if (!BookLibrary::existsIn(dir)) {
    console.report("no library in " + command.directory + ": crawl with --dir " + command.directory + " first");
    return kExitFailures;
  }
  // Opened for writing only to bring an older library up to date; a current one is only read.
  const Result<std::unique_ptr<BookLibrary>> library = BookLibrary::open(dir);
  std::vector<CatalogueRecord> found;
  // A failed open is reported in the same words as a failed search.
  const Status failure = library.isOk() ? (*library)->searchCrawled(command.words, found) : library.status();
  if (!failure.isOk()) {
    console.report("cannot search the library of " + command.directory + ": " + failure.reason());
    return kExitFailures;
  }
  std::string list;
  for (std::size_t index = 0; index < found.size(); ++index) {
    const CatalogueRecord& book = found[index];
    list += formatBook(index, {book.url, book.author, book.title, book.intro}, command.format) + "\n";
  }
  // The list is printed even when it is empty, before the no-match message; an empty search
  // therefore prints nothing on the output and exits 1.
  console.print(list);
  if (found.empty()) {
    console.report("no book crawled into " + command.directory + " holds every word searched");
    return kExitFailures;
  }
  return kExitOk;
}

int runStatus(const StatusCommand& command, Console& console) {
  const std::filesystem::path dir(command.directory);
  // Status only ever reads: it neither creates a library nor writes to one.
  if (!BookLibrary::existsIn(dir)) {
    console.report("no library in " + command.directory + ": nothing was downloaded there");
    return kExitFailures;
  }
  // Stays empty without a profile, so describeLibrary keeps every book; otherwise it holds the
  // profile file's TOML text, which each book's recorded profile is compared against.
  std::optional<std::string> siteProfile;
  if (!command.siteProfile.empty()) {
    Result<ProfileFile> loaded = loadProfileFile(command.siteProfile);
    if (!loaded.isOk()) {
      console.report(loaded.reason());
      return kExitUsage;
    }
    siteProfile = std::move(loaded->toml);
  }
  // Unlike search, status opens the library only for reading.
  const Result<std::unique_ptr<BookLibrary>> library = BookLibrary::openForReading(dir);
  LibraryReport report;
  ChapterUrls urls(textToUtf8(novelSiteOrigin()));
  const Status failure = library.isOk() ? describeLibrary(**library, siteProfile, urls, report) : library.status();
  if (!failure.isOk()) {
    console.report("cannot read the library of " + command.directory + ": " + failure.reason());
    return kExitFailures;
  }
  console.print(command.json ? boost::json::serialize(report.json) + "\n" : report.text);
  // Failed chapters or a failed index page give 1; chapters that are merely not fetched yet do
  // not.
  return report.anyFailure() ? kExitFailures : kExitOk;
}

int runExport(const ExportCommand& command, Console& console) {
  // The site profile slot starts empty and is filled below only when a profile file was given and
  // loads.
  LibrarySelection selection{command.title, std::nullopt, command.chapters};
  if (!command.siteProfile.empty()) {
    Result<ProfileFile> loaded = loadProfileFile(command.siteProfile);
    if (!loaded.isOk()) {
      console.report(loaded.reason());
      return kExitUsage;
    }
    selection.siteProfile = std::move(loaded->toml);
  }
  std::vector<LibraryBookExport> exports;
  if (const Status exported = exportLibrary(command.directory, command.format, selection, exports); !exported.isOk()) {
    console.report("cannot export from " + command.directory + ": " + exported.reason());
    return kExitFailures;
  }
  ExportReport report;
  ChapterUrls urls(textToUtf8(novelSiteOrigin()));
  describeExports(exports, urls, report);
  // The JSON form wraps the books array in an object under "books"; report.books is moved out
  // here, so only the report's counts are used after this line.
  console.print(command.json ? boost::json::serialize(boost::json::object{{"books", std::move(report.books)}}) + "\n"
                             : report.text);
  // complete() needs no failed book and no left-out chapter, so a partial export exits 1.
  return report.complete() ? kExitOk : kExitFailures;
}

}  // namespace nc::cli
