/*
 * Runs each crawl of one profile category on a thread owned by CrawlThreads. That thread's cancel
 * token is passed to crawlProfileCategory, so stop() can abort the request in flight.
 */
#include "app/profile_crawler.h"

#include <utility>

#include "catalogue/crawl_handle.h"

namespace nc {

ProfileCrawler::ProfileCrawler(BookList& books, ProfileCrawlerOptions options)
    : books_(books), options_(std::move(options)) {}

ProfileCrawler::~ProfileCrawler() = default;

CrawlStart ProfileCrawler::start() {
  // A missing index callback counts as no choice, and an index past the category list is refused
  // the same way, so run() only gets a valid category.
  const int chosen = options_.categoryIndex ? options_.categoryIndex() : -1;
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= options_.profile.catalogue.categories.size()) {
    return CrawlStart::noCategory;
  }
  threads_.start([this, category = static_cast<std::size_t>(chosen)](const std::shared_ptr<CrawlHandle>& handle) {
    run(handle, category);
  });
  return CrawlStart::started;
}

CrawlStop ProfileCrawler::stop() {
  return threads_.stopNewest();
}

void ProfileCrawler::run(const std::shared_ptr<CrawlHandle>& handle, std::size_t category) {
  ProfileCrawlOptions crawl;
  crawl.profile = options_.profile;
  crawl.category = category;
  crawl.site = options_.site;
  crawl.cancel = handle->cancelToken();
  const ProfileCrawlResult result = crawlProfileCategory(books_, crawl);
  // The phase stays closing while the finished callback runs, since it may block on a message box.
  handle->setPhase(CrawlHandle::Phase::closing);
  if (options_.onFinished) options_.onFinished(category, result);
  handle->setPhase(CrawlHandle::Phase::finished);
}

}  // namespace nc
