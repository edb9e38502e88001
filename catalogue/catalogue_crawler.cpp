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

Text replaceAll(Text text, const Text& from, const Text& to) {
  for (std::size_t at = text.find(from); at != Text::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

struct CatalogueCrawler::Crawl {
  std::shared_ptr<CrawlHandle> handle;
  std::thread thread;
};

CatalogueCrawler::CatalogueCrawler(BookList& books, CrawlerOptions options)
    : books_(books), options_(std::move(options)) {}

CatalogueCrawler::~CatalogueCrawler() {
  std::vector<std::unique_ptr<Crawl>> crawls;
  {
    MutexLock lock(mutex_);
    crawls.swap(crawls_);
  }
  for (auto& crawl : crawls) crawl->handle->requestStop();
  for (auto& crawl : crawls) {
    if (crawl->thread.joinable()) crawl->thread.join();
  }
}

CrawlStart CatalogueCrawler::start() {
  if (!options_.categoryUrls || options_.categoryUrls().listingTemplate.empty()) return CrawlStart::noCategory;
  auto crawl = std::make_unique<Crawl>();
  crawl->handle = std::make_shared<CrawlHandle>();
  MutexLock lock(mutex_);
  joinFinishedLocked();
  crawl->thread = std::thread([this, handle = crawl->handle] { run(handle); });
  newest_ = crawl->handle;
  crawls_.push_back(std::move(crawl));
  return CrawlStart::started;
}

CrawlStop CatalogueCrawler::stop() {
  std::shared_ptr<CrawlHandle> handle;
  {
    MutexLock lock(mutex_);
    handle = newest_;
  }
  if (!handle) return CrawlStop::neverStarted;
  handle->requestStop();
  // The crawl thread never waits for this thread while it is crawling, so this wait is short:
  // an aborted request returns at once and no row is appended after the stop was seen.
  return handle->waitUntilNotCrawling(kStopWait) ? CrawlStop::stopped : CrawlStop::notStopped;
}

std::shared_ptr<const CrawlHandle> CatalogueCrawler::newestCrawl() const {
  MutexLock lock(mutex_);
  return newest_;
}

std::size_t CatalogueCrawler::runningCount() const {
  MutexLock lock(mutex_);
  return static_cast<std::size_t>(std::count_if(crawls_.begin(), crawls_.end(), [](const auto& crawl) {
    return crawl->handle->phase() != CrawlHandle::Phase::finished;
  }));
}

bool CatalogueCrawler::waitAll(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::shared_ptr<CrawlHandle>> handles;
  {
    MutexLock lock(mutex_);
    for (const auto& crawl : crawls_) handles.push_back(crawl->handle);
  }
  for (const auto& handle : handles) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!handle->waitUntilFinished(std::max(left, std::chrono::milliseconds(0)))) return false;
  }
  return true;
}

void CatalogueCrawler::joinFinishedLocked() {
  auto finished = std::stable_partition(crawls_.begin(), crawls_.end(), [](const auto& crawl) {
    return crawl->handle->phase() != CrawlHandle::Phase::finished;
  });
  for (auto it = finished; it != crawls_.end(); ++it) {
    if ((*it)->thread.joinable()) (*it)->thread.join();
  }
  crawls_.erase(finished, crawls_.end());
}

void CatalogueCrawler::run(const std::shared_ptr<CrawlHandle>& handle) {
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
    result.pushbacks = site.traffic().counts().pushbacks;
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
      result.end = page == 1 ? CrawlEnd::nothingFound : CrawlEnd::pageFailed;
      result.failure = reply.failure();
      break;
    }
    const ListingPage listing = readListingPage(reply.body.view(), options_.maxRowsPerPage);
    event.cut = listing.cut;
    event.stringsMended = listing.stringsMended;
    for (const ListingItem& item : listing.items) {
      if (handle->stopRequested() || result.rowsAppended + event.rows >= options_.maxRows) break;
      Result<std::string> url = site.join(item.urlList);
      if (!url.isOk()) {
        if (event.linksRefused++ == 0) event.refusal = url.reason();
        continue;
      }
      books_.appendBook({std::move(url).value(), item.author, item.articleName, item.intro});
      ++event.rows;
    }
    result.rowsAppended += event.rows;
    ++result.pagesRead;
    if (event.cut) ++result.pagesCut;
    result.stringsMended += event.stringsMended;
    if (event.linksRefused > 0 && result.linksRefused == 0) result.refusal = event.refusal;
    result.linksRefused += event.linksRefused;
    if (options_.onPage) options_.onPage(event);
    if (listing.items.empty()) {
      result.end = page == 1 ? CrawlEnd::nothingFound : CrawlEnd::listingEnded;
      break;
    }
    if (handle->stopRequested()) {
      result.end = CrawlEnd::stopped;
      break;
    }
    if (result.rowsAppended >= options_.maxRows) {
      result.end = CrawlEnd::pageLimitReached;
      result.rowBoundReached = true;
      break;
    }
  }
  handle->setPhase(CrawlHandle::Phase::closing);
  if (options_.onFinished) options_.onFinished(result);
  handle->setPhase(CrawlHandle::Phase::finished);
}

}  // namespace nc
