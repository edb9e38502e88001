#include "cli/crawl_command.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "catalogue/book_list.h"
#include "catalogue/catalogue_crawler.h"
#include "catalogue/category_table.h"
#include "catalogue/profile_catalogue_crawl.h"
#include "cli/category_names.h"
#include "cli/exit_status.h"
#include "cli/progress_meter.h"
#include "cli/site_profile_file.h"
#include "cli/terminal_field.h"
#include "library/crawled_catalogue.h"
#include "site/origins.h"
#include "text/code_page.h"

namespace nc::cli {
namespace {

constexpr std::chrono::milliseconds kProgressInterval{250};
constexpr std::string_view kPagePlaceholder = "**";

// The listing page's URL, as the crawl asks for it.
std::string pageUrl(const CategoryRow& row, int page) {
  std::string url = textToUtf8(row.listingTemplate);
  const std::size_t at = url.find(kPagePlaceholder);
  if (at != std::string::npos) url.replace(at, kPagePlaceholder.size(), std::to_string(page));
  return url;
}

std::string counted(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// What the crawl left out or mended, when it did.
std::string notes(const CrawlResult& result) {
  std::string text;
  if (result.pagesCut > 0) {
    text += "; " + counted(result.pagesCut, "page") + " listed more than " + std::to_string(result.maxRowsPerPage) +
            " books: the rest was left out";
  }
  if (result.rowBoundReached)
    text += "; the crawl stopped at its bound of " + std::to_string(result.maxRows) + " books";
  if (result.linksRefused > 0) {
    text += "; " + counted(result.linksRefused, "book") + " skipped, their link leads off the site (" +
            escapeField(result.refusal) + ")";
  }
  if (result.stringsMended > 0) text += "; " + counted(result.stringsMended, "bad string") + " read as \"?\"";
  if (result.pushbacks > 0) text += "; the site asked for fewer requests " + counted(result.pushbacks, "time");
  return text;
}

// One crawl as the command shows it: the pages and books so far (written on the crawl thread),
// the progress line while it runs, the list and the closing line once it has ended.
class CrawlShow {
 public:
  // `category` is the name the library keeps with each book when --dir is given.
  CrawlShow(std::string name, std::string category, const CrawlCommand& command, Console& console)
      : name_(std::move(name)),
        category_(std::move(category)),
        command_(command),
        console_(console),
        progress_(console.showsProgress() && command.verbosity != Verbosity::quiet) {}

  // On the crawl thread, after every page.
  void page(const CrawlPageEvent& event) {
    pages_ = event.page;
    rows_ += event.rows;
    if (event.loaded && command_.verbosity == Verbosity::verbose) {
      console_.report("page " + std::to_string(event.page) + ": " + counted(event.rows, "book"));
    }
  }

  // Waits until `ended(interval)` says the crawl has ended, showing its progress; on Ctrl+C,
  // asks it once to `stop`.
  void watch(const std::function<bool(std::chrono::milliseconds)>& ended, const std::function<void()>& stop) {
    bool stopAsked = false;
    while (!ended(kProgressInterval)) {
      if (console_.interrupted() && !stopAsked) {
        stopAsked = true;
        stop();
      }
      if (progress_) console_.progress(crawlProgressLine(name_, pages_, rows_, seconds()));
    }
  }

  // Prints the books, then how the crawl ended: the exit status. A crawl that found nothing names
  // `firstPageUrl`, one that failed later `failedPageUrl`.
  int finish(CrawlResult result, const BookList& books, const std::string& firstPageUrl,
             const std::string& failedPageUrl) const;

 private:
  double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count(); }
  // Keeps `books` in the library of --dir (made when missing), when it is given: the closing
  // line's note, or the failure (reported here) as nothing.
  std::optional<std::string> keepInLibrary(const BookList& books) const;

  const std::string name_;
  const std::string category_;
  const CrawlCommand& command_;
  Console& console_;
  const bool progress_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::atomic<int> pages_{0};
  std::atomic<std::size_t> rows_{0};
};

std::optional<std::string> CrawlShow::keepInLibrary(const BookList& books) const {
  if (command_.directory.empty() || books.rowCount() == 0) return std::string();
  std::error_code error;
  std::filesystem::create_directories(command_.directory, error);
  const Status kept =
      error ? Status::failure(error.message()) : keepCrawledCatalogue(books, command_.directory, category_);
  if (kept.isOk()) return "; kept in the library of " + command_.directory;
  console_.report("cannot keep the listing in the library of " + command_.directory + ": " + kept.reason());
  return std::nullopt;
}

int CrawlShow::finish(CrawlResult result, const BookList& books, const std::string& firstPageUrl,
                      const std::string& failedPageUrl) const {
  if (progress_) console_.progress(crawlProgressLine(name_, result.pagesRead, result.rowsAppended, seconds()));
  console_.endProgress();
  std::string list;
  for (std::size_t row = 0; row < books.rowCount(); ++row) list += formatBookRow(books, row, command_.format) + "\n";
  console_.print(list);
  const std::optional<std::string> kept = keepInLibrary(books);

  const std::string read = counted(result.rowsAppended, "book") + " from " + counted(result.pagesRead, "page");
  if (console_.interrupted()) result.end = CrawlEnd::stopped;
  switch (result.end) {
    case CrawlEnd::listingEnded:
    case CrawlEnd::pageLimitReached:
      if (command_.verbosity != Verbosity::quiet) {
        console_.report(name_ + ": " + read +
                        (result.end == CrawlEnd::listingEnded ? ", the whole listing" : ", the page limit") +
                        notes(result) + kept.value_or(""));
      }
      return kept ? kExitOk : kExitFailures;
    case CrawlEnd::stopped:
      console_.report(name_ + ": interrupted after " + read);
      return kExitInterrupted;
    case CrawlEnd::nothingFound:
      console_.report("cannot crawl " + name_ + ": " + firstPageUrl + ": " +
                      (result.failure.empty() ? "the first listing page holds no book" : escapeField(result.failure)));
      return kExitUnreachable;
    case CrawlEnd::pageFailed:
      console_.report("cannot crawl " + name_ + " whole: " + failedPageUrl + ": " + escapeField(result.failure) + " (" +
                      read + " before it)" + notes(result));
      return kExitUnreachable;
  }
  return kExitOk;
}

// The bundled site's category, crawled as the program has always crawled it.
int runBuiltinCrawl(const CrawlCommand& command, Console& console) {
  const CategoryTable table(novelSiteOrigin());
  const CategoryRow& chosen = table.row(command.category);
  CrawlShow show(std::string(kCategoryPinyin[command.category]) + " (" + textToUtf8(chosen.entryText) + ")",
                 textToUtf8(chosen.entryText), command, console);
  CrawlerOptions options;
  options.site = command.site;
  options.site.origin = textToUtf8(novelSiteOrigin());
  if (command.pages > 0) options.maxPages = command.pages;
  options.categoryUrls = [&chosen] { return chosen.urls(); };
  std::atomic<int> failedPage{0};
  options.onPage = [&](const CrawlPageEvent& event) {
    if (!event.loaded) failedPage = event.page;
    show.page(event);
  };
  CrawlResult result;
  // Written on the crawl thread, read after its thread has been joined.
  options.onFinished = [&result](const CrawlResult& ended) { result = ended; };

  BookList books;
  {
    CatalogueCrawler crawler(books, options);
    crawler.start();
    show.watch([&crawler](std::chrono::milliseconds interval) { return crawler.waitAll(interval); },
               [&crawler] { crawler.stop(); });
  }
  return show.finish(result, books, pageUrl(chosen, 1), pageUrl(chosen, failedPage));
}

// "wuxia (武侠)", or the name alone for a category without a key.
std::string categoryLabel(const Category& category) {
  return category.key.empty() ? category.name : category.key + " (" + category.name + ")";
}

// A category of the site profile named by --site, crawled as the profile says.
int runProfileCrawl(const CrawlCommand& command, Console& console) {
  Result<ProfileFile> loaded = loadProfileFile(command.siteProfile);
  if (!loaded.isOk()) {
    console.report(loaded.reason());
    return kExitUsage;
  }
  ProfileCrawlOptions options;
  options.profile = std::move(loaded->profile);
  const std::vector<Category>& categories = options.profile.catalogue.categories;
  if (command.category < 0 || static_cast<std::size_t>(command.category) >= categories.size()) {
    console.report(command.siteProfile + ": no category " + std::to_string(command.category));
    return kExitUsage;
  }
  options.category = static_cast<std::size_t>(command.category);
  CrawlShow show(categoryLabel(categories[options.category]), categories[options.category].name, command, console);
  options.site = command.site;
  options.maxPages = command.pages;
  std::atomic<bool> cancel{false};
  options.cancel = &cancel;
  options.onPage = [&show](const ProfileCrawlPage& page) { show.page(page.event); };

  BookList books;
  std::future<ProfileCrawlResult> crawl =
      std::async(std::launch::async, [&books, &options] { return crawlProfileCategory(books, options); });
  show.watch(
      [&crawl](std::chrono::milliseconds interval) { return crawl.wait_for(interval) == std::future_status::ready; },
      [&cancel] { cancel = true; });
  const ProfileCrawlResult result = crawl.get();
  return show.finish(result.crawl, books, result.lastPageUrl, result.lastPageUrl);
}

}  // namespace

int runCrawl(const CrawlCommand& command, Console& console) {
  return command.siteProfile.empty() ? runBuiltinCrawl(command, console) : runProfileCrawl(command, console);
}

}  // namespace nc::cli
