/*
 * Runs each catalogue crawl on a thread of its own. start() checks that a category is chosen and
 * hands run() to the thread set, and stop() stops the newest crawl. run() fetches listing pages
 * from 1 upward, rebuilding the URL from the category's template for each page. From each page it
 * reads up to maxRowsPerPage books, joins each book's link to the site and appends the book to the
 * shared list. Each loaded or failed page is reported through onPage and the totals through
 * onFinished, and the handle's phase changes are what stop() and waitAll() wait on.
 */
#include "catalogue/catalogue_crawler.h"

#include <algorithm>
#include <string>
#include <utility>

#include "catalogue/crawl_handle.h"
#include "catalogue/listing_page.h"
#include "site/site_client.h"
#include "text/code_page.h"

namespace nc {
namespace {

constexpr AsciiLiteral kPagePlaceholder{"**"};

// Replaces every occurrence, resuming the search after the inserted text so a replacement holding
// `from` is not rescanned; for example "page=**" with "**" replaced by "12" gives "page=12".
Text replaceAll(Text text, const Text& from, const Text& to) {
  for (std::size_t at = text.find(from); at != Text::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

void CrawlResult::countPage(const CrawlPageEvent& event) {
  rowsAppended += event.rows;
  ++pagesRead;
  if (event.cut) ++pagesCut;
  stringsMended += event.stringsMended;
  // Keeps the reason of the crawl's first refused link: it is taken only while the running total
  // is still zero.
  if (event.linksRefused > 0 && linksRefused == 0) refusal = event.refusal;
  linksRefused += event.linksRefused;
}

CatalogueCrawler::CatalogueCrawler(BookList& books, CrawlerOptions options)
    : books_(books), options_(std::move(options)) {}

CatalogueCrawler::~CatalogueCrawler() = default;

CrawlStart CatalogueCrawler::start() {
  // The template is read here only to check that a category is chosen; run() reads it again for
  // each page.
  if (!options_.categoryUrls || options_.categoryUrls().listingTemplate.empty()) return CrawlStart::noCategory;
  threads_.start([this](const std::shared_ptr<CrawlHandle>& handle) { run(handle); });
  return CrawlStart::started;
}

CrawlStop CatalogueCrawler::stop() {
  return threads_.stopNewest();
}

void CatalogueCrawler::run(const std::shared_ptr<CrawlHandle>& handle) {
  // For example, maxPages 0 reads one page and 500 reads 100.
  const int maxPages = std::clamp(options_.maxPages, 1, CrawlerOptions::kMaxPages);
  const SiteClient site(options_.site);
  CrawlResult result;
  result.maxRowsPerPage = options_.maxRowsPerPage;
  result.maxRows = options_.maxRows;
  for (int page = 1; page <= maxPages; ++page) {
    if (handle->stopRequested()) {
      result.end = CrawlEnd::stopped;
      break;
    }
    // Both URLs from one read, so a category change mid-crawl applies whole from this page on.
    const CategoryUrls urls = options_.categoryUrls();
    const SiteReply reply =
        site.fetch(textToUtf8(replaceAll(urls.listingTemplate, kPagePlaceholder, decimalText(page))),
                   handle->cancelToken(), textToUtf8(urls.refererUrl));
    // Copied after each fetch, so the result holds the site client's running count of pushbacks so
    // far.
    result.pushbacks = site.traffic().counts().pushbacks;
    // Checked again after the fetch because a stop aborts the request in flight, and that aborted
    // reply must be read neither as a failure nor as books.
    if (handle->stopRequested()) {
      result.end = CrawlEnd::stopped;
      break;
    }
    CrawlPageEvent event;
    event.page = page;
    event.loaded = reply.ok();
    if (!reply.ok()) {
      // A page that cannot be loaded is a failure, not the end of the listing.
      event.failure = reply.failure();
      if (options_.onPage) options_.onPage(event);
      // A failed page skips countPage, so pagesRead counts only pages that loaded.
      result.end = page == 1 ? CrawlEnd::nothingFound : CrawlEnd::pageFailed;
      result.failure = reply.failure();
      break;
    }
    const ListingPage listing = readListingPage(reply.body.view(), options_.maxRowsPerPage);
    event.cut = listing.cut;
    event.stringsMended = listing.stringsMended;
    for (const ListingItem& item : listing.items) {
      // The bound counts earlier pages' rows plus this page's: with maxRows 100 and 95 rows
      // already, at most 5 more are appended; checking the stop between books keeps any row from
      // following a seen stop.
      if (handle->stopRequested() || result.rowsAppended + event.rows >= options_.maxRows) break;
      Result<std::string> url = site.join(item.urlList);
      if (!url.isOk()) {
        // The post-increment sets the reason only for the page's first refused link.
        if (event.linksRefused++ == 0) event.refusal = url.reason();
        continue;
      }
      books_.appendBook({std::move(url).value(), item.author, item.articleName, item.intro});
      ++event.rows;
    }
    result.countPage(event);
    if (options_.onPage) options_.onPage(event);
    // Tested on the items read, not on the rows appended, so a page whose links were all refused
    // still lets the crawl go on.
    if (listing.items.empty()) {
      result.end = page == 1 ? CrawlEnd::nothingFound : CrawlEnd::listingEnded;
      break;
    }
    if (handle->stopRequested()) {
      result.end = CrawlEnd::stopped;
      break;
    }
    // When the loop runs out at maxPages instead, end keeps its default, pageLimitReached.
    if (result.rowsAppended >= options_.maxRows) {
      result.end = CrawlEnd::pageLimitReached;
      result.rowBoundReached = true;
      break;
    }
  }
  // Leaving the crawling phase releases stop()'s wait before onFinished runs, since onFinished may
  // block; finished is set only after it returns.
  handle->setPhase(CrawlHandle::Phase::closing);
  if (options_.onFinished) options_.onFinished(result);
  handle->setPhase(CrawlHandle::Phase::finished);
}

}  // namespace nc
