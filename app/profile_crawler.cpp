#include "app/profile_crawler.h"

#include <algorithm>
#include <utility>

#include "catalogue/crawl_handle.h"

namespace nc {

ProfileCrawler::ProfileCrawler(BookList& books, ProfileCrawlerOptions options)
    : books_(books), options_(std::move(options)) {}

ProfileCrawler::~ProfileCrawler() {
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

CrawlStart ProfileCrawler::start() {
  const int chosen = options_.categoryIndex ? options_.categoryIndex() : -1;
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= options_.profile.catalogue.categories.size()) {
    return CrawlStart::noCategory;
  }
  auto crawl = std::make_unique<Crawl>();
  crawl->handle = std::make_shared<CrawlHandle>();
  MutexLock lock(mutex_);
  joinFinishedLocked();
  crawl->thread = std::thread(
      [this, handle = crawl->handle, category = static_cast<std::size_t>(chosen)] { run(handle, category); });
  newest_ = crawl->handle;
  crawls_.push_back(std::move(crawl));
  return CrawlStart::started;
}

CrawlStop ProfileCrawler::stop() {
  std::shared_ptr<CrawlHandle> handle;
  {
    MutexLock lock(mutex_);
    handle = newest_;
  }
  if (!handle) return CrawlStop::neverStarted;
  handle->requestStop();
  // The crawl thread never waits for this thread while it is crawling: an aborted request
  // returns at once and no row is appended after the stop was seen.
  return handle->waitUntilNotCrawling(kStopWait) ? CrawlStop::stopped : CrawlStop::notStopped;
}

std::size_t ProfileCrawler::runningCount() const {
  MutexLock lock(mutex_);
  return static_cast<std::size_t>(std::count_if(crawls_.begin(), crawls_.end(), [](const auto& crawl) {
    return crawl->handle->phase() != CrawlHandle::Phase::finished;
  }));
}

bool ProfileCrawler::waitAll(std::chrono::milliseconds timeout) {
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

void ProfileCrawler::joinFinishedLocked() {
  auto finished = std::stable_partition(crawls_.begin(), crawls_.end(), [](const auto& crawl) {
    return crawl->handle->phase() != CrawlHandle::Phase::finished;
  });
  for (auto it = finished; it != crawls_.end(); ++it) {
    if ((*it)->thread.joinable()) (*it)->thread.join();
  }
  crawls_.erase(finished, crawls_.end());
}

void ProfileCrawler::run(const std::shared_ptr<CrawlHandle>& handle, std::size_t category) {
  ProfileCrawlOptions crawl;
  crawl.profile = options_.profile;
  crawl.category = category;
  crawl.site = options_.site;
  crawl.cancel = handle->cancelToken();
  const ProfileCrawlResult result = crawlProfileCategory(books_, crawl);
  handle->setPhase(CrawlHandle::Phase::closing);
  if (options_.onFinished) options_.onFinished(category, result);
  handle->setPhase(CrawlHandle::Phase::finished);
}

}  // namespace nc
