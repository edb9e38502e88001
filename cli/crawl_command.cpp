#include "cli/crawl_command.h"

#include <atomic>
#include <chrono>
#include <string>

#include "catalogue/book_list.h"
#include "catalogue/catalogue_crawler.h"
#include "catalogue/category_table.h"
#include "cli/category_names.h"
#include "cli/exit_status.h"
#include "cli/progress_meter.h"
#include "cli/terminal_field.h"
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

}  // namespace

int runCrawl(const CrawlCommand& command, Console& console) {
  const CategoryTable table(novelSiteOrigin());
  const CategoryRow& chosen = table.row(command.category);
  const std::string name = std::string(kCategoryPinyin[command.category]) + " (" + textToUtf8(chosen.entryText) + ")";
  CrawlerOptions options;
  options.site = command.site;
  options.site.origin = textToUtf8(novelSiteOrigin());
  if (command.pages > 0) options.maxPages = command.pages;
  options.categoryUrls = [&chosen] { return chosen.urls(); };
  std::atomic<int> pages{0};
  std::atomic<std::size_t> rows{0};
  std::atomic<int> failedPage{0};
  options.onPage = [&](const CrawlPageEvent& event) {
    pages = event.page;
    if (!event.loaded) failedPage = event.page;
    rows += event.rows;
    if (event.loaded && command.verbosity == Verbosity::verbose) {
      console.report("page " + std::to_string(event.page) + ": " + counted(event.rows, "book"));
    }
  };
  CrawlResult result;
  // Written on the crawl thread, read after its thread has been joined.
  options.onFinished = [&result](const CrawlResult& ended) { result = ended; };

  BookList books;
  const auto started = std::chrono::steady_clock::now();
  auto seconds = [&started] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  const bool progress = console.showsProgress() && command.verbosity != Verbosity::quiet;
  {
    CatalogueCrawler crawler(books, options);
    crawler.start();
    bool stopAsked = false;
    while (!crawler.waitAll(kProgressInterval)) {
      if (console.interrupted() && !stopAsked) {
        stopAsked = true;
        crawler.stop();
      }
      if (progress) console.progress(crawlProgressLine(name, pages, rows, seconds()));
    }
  }
  if (progress) console.progress(crawlProgressLine(name, result.pagesRead, result.rowsAppended, seconds()));
  console.endProgress();
  std::string list;
  for (std::size_t row = 0; row < books.rowCount(); ++row) list += formatBookRow(books, row, command.format) + "\n";
  console.print(list);

  const std::string read = counted(result.rowsAppended, "book") + " from " + counted(result.pagesRead, "page");
  if (console.interrupted()) result.end = CrawlEnd::stopped;
  switch (result.end) {
    case CrawlEnd::listingEnded:
    case CrawlEnd::pageLimitReached:
      if (command.verbosity != Verbosity::quiet) {
        console.report(name + ": " + read +
                       (result.end == CrawlEnd::listingEnded ? ", the whole listing" : ", the page limit") +
                       notes(result));
      }
      return kExitOk;
    case CrawlEnd::stopped:
      console.report(name + ": interrupted after " + read);
      return kExitInterrupted;
    case CrawlEnd::nothingFound:
      console.report("cannot crawl " + name + ": " + pageUrl(chosen, 1) + ": " +
                     (result.failure.empty() ? "the first listing page holds no book" : escapeField(result.failure)));
      return kExitUnreachable;
    case CrawlEnd::pageFailed:
      console.report("cannot crawl " + name + " whole: " + pageUrl(chosen, failedPage) + ": " +
                     escapeField(result.failure) + " (" + read + " before it)" + notes(result));
      return kExitUnreachable;
  }
  return kExitOk;
}

}  // namespace nc::cli
