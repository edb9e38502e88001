/*
 * Declares the crawl subcommand's options on the CLI11 parser and turns the parsed values into a
 * CrawlCommand. The constructor only registers options; read runs after parsing and does all
 * checks. Without --site, CATEGORY is looked up among the bundled categories. With --site, the
 * profile file is loaded in read, CATEGORY is matched among its categories, and the profile's
 * pageLimit bounds --pages instead of CrawlerOptions::kMaxPages. Each failure comes back as a
 * Status naming the option at fault, and the site options are read last.
 */
#include "cli/crawl_command_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "catalogue/catalogue_crawler.h"
#include "cli/category_names.h"
#include "cli/option_values.h"
#include "cli/site_profile_file.h"

namespace nc::cli {
namespace {

// Shown at the end of the command's --help.
const char* const kCrawlFooter = R"(Each listed book is one line on standard output: TSV (index, URL, author, title,
introduction; "\", tab and line breaks inside a field written as \\, \t, \n, \r) or, with --json,
one JSON object per line (index, url, author, title, intro). Either is a list for
"download --list". Progress goes to standard error when it is a terminal. With --dir DIR, the
listing is also kept in DIR's library: "search WORDS --dir DIR" finds its books.
With --site FILE, the catalogue of the site that profile describes is crawled as it says (see
"site --help"); CATEGORY is then one of its categories, and --pages may go up to its page limit.
Exit status 0 when the listing was read, 1 when it could not be kept in DIR's library, 3 when
its first page could not be loaded or a later one failed, 130 when interrupted (the books read
so far are printed, and kept).)";

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
  // Each byte goes through unsigned char, since std::tolower is undefined for negative values
  // other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The index of the profile's category named by `name`: its index from 0, its key (ASCII letters
// in any case) or its name; nothing when none is.
std::optional<int> profileCategoryNamed(const CatalogueProfile& catalogue, const std::string& name) {
  const std::vector<Category>& categories = catalogue.categories;
  std::size_t number = 0;
  // Only an all-digit name within range is an index. With three categories, "1" gives 1, while
  // "7", "1a" or "-1" fall through to the key and name match.
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error == std::errc() && end == name.data() + name.size() && number < categories.size()) {
    return static_cast<int>(number);
  }
  for (std::size_t index = 0; index < categories.size(); ++index) {
    const Category& category = categories[index];
    // Keys match ignoring ASCII case and names match exactly; the first matching category in
    // profile order wins.
    if ((!category.key.empty() && equalIgnoringAsciiCase(name, category.key)) || name == category.name) {
      return static_cast<int>(index);
    }
  }
  return std::nullopt;
}

// Every category of the profile, "0 wuxia 武侠, 1 Top", for the message of an unknown one.
std::string profileCategoryList(const CatalogueProfile& catalogue) {
  std::string list;
  for (std::size_t index = 0; index < catalogue.categories.size(); ++index) {
    const Category& category = catalogue.categories[index];
    if (index > 0) list += ", ";
    list += std::to_string(index) + (category.key.empty() ? "" : " " + category.key) + " " + category.name;
  }
  return list;
}

}  // namespace

// Only declares the options; nothing is checked until read runs on the parsed values.
CrawlCommandOptions::CrawlCommandOptions(CLI::App* program, SingleValueOptions& single)
    : CommandOptions(
          program->add_subcommand("crawl", "Crawl a category's listing into a book list on standard output")) {
  parser()
      ->add_option("CATEGORY", category_,
                   "An index 0-8, a name (武侠) or its pinyin (wuxia); with --site, the index (from 0), key or "
                   "name of one of the profile's categories")
      ->required();
  // Kept as text and checked in read, since its upper bound depends on whether --site is given.
  single
      .add(parser(), "--pages", pages_,
           "Read at most N listing pages (1-" + std::to_string(CrawlerOptions::kMaxPages) + "; default " +
               std::to_string(CrawlerOptions::kMaxPages) + "; with --site, up to the profile's page limit)")
      ->type_name("N");
  json_ = parser()->add_flag("--json")->description("JSON lines instead of TSV");
  single
      .add(parser(), "--dir", directory_,
           "Also keep the listing in the library of this download directory (made when missing), where "
           "\"search\" finds its books")
      ->type_name("DIR");
  addSiteProfileOption(parser(), single, siteProfile_,
                       "Crawl the catalogue of the site this site profile describes (default: the bundled site)");
  siteOptions_.emplace(parser(), single);
  parser()->footer(kCrawlFooter);
}

Result<Command> CrawlCommandOptions::read() const {
  CrawlCommand command;
  command.siteProfile = siteProfile_;
  command.directory = directory_;
  long mostPages = CrawlerOptions::kMaxPages;
  if (siteProfile_.empty()) {
    const std::optional<int> index = categoryIndexNamed(category_);
    if (!index) {
      return Status::failure("CATEGORY: \"" + category_ + "\" is not a category: use one of " + categoryNameList());
    }
    command.category = *index;
  } else {
    // The profile is loaded here so CATEGORY can be matched and listed against it; a load failure
    // is reported under --site.
    const Result<ProfileFile> loaded = loadProfileFile(siteProfile_);
    if (!loaded.isOk()) return optionFailure("--site", loaded.status());
    const CatalogueProfile& catalogue = loaded->profile.catalogue;
    // A profile without categories is refused before any matching.
    if (catalogue.categories.empty()) return optionFailure("--site", Status::failure(siteProfile_ + ": no catalogue"));
    const std::optional<int> index = profileCategoryNamed(catalogue, category_);
    if (!index) {
      return Status::failure("CATEGORY: \"" + category_ + "\" is not a category of " + siteProfile_ + ": use one of " +
                             profileCategoryList(catalogue));
    }
    command.category = *index;
    // With a pageLimit of 20, "--pages 30" fails in readWholeNumber, which then allows only 1 to
    // 20.
    mostPages = catalogue.pageLimit;
  }
  // Without --pages, command.pages keeps the value CrawlCommand gives it.
  if (!pages_.empty()) {
    const Result<long> pages = readWholeNumber(pages_, 1, mostPages, "pages");
    if (!pages.isOk()) return optionFailure("--pages", pages.status());
    command.pages = static_cast<int>(*pages);
  }
  // The flag counts as given when it appeared at least once.
  command.format = json_->count() > 0 ? ListFormat::jsonLines : ListFormat::tsv;
  // The site options are read last into the same command, and their failure is returned unchanged.
  if (Status site = siteOptions_->readInto(command); !site.isOk()) return site;
  return Command(std::move(command));
}

}  // namespace nc::cli
