// "开始获取" and "停止获取" for a site read as its profile says: crawls the chosen category of the
// profile's catalogue into the book list, one thread per crawl.
//
// Each crawl is crawlProfileCategory on a thread of its own, owned by the crawler, appending rows
// as its pages arrive. start() and stop() answer as CatalogueCrawler's do: without a chosen
// category nothing starts; stop() aborts the newest crawl's request in flight, keeps its rows and
// waits until it appends no more. The finished callback runs on the crawl thread (it may block,
// for example until a message is closed). Call start() and stop() from one thread (the window
// thread), the rest from any. The destructor stops every crawl and joins its thread; destroy the
// crawler before the book list it appends to.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "catalogue/book_list.h"
#include "catalogue/catalogue_crawler.h"
#include "catalogue/crawl_threads.h"
#include "catalogue/profile_catalogue_crawl.h"
#include "site/site_profile.h"
#include "site/site_settings.h"

namespace nc {

class CrawlHandle;

struct ProfileCrawlerOptions {
  SiteProfile profile;  // must be valid
  SiteSettings site;    // how the site is spoken to (proxy, bounds); the origin is the profile's
  // The chosen category's index in the profile's catalogue; negative = none. Read by start();
  // must be safe from any thread.
  std::function<int()> categoryIndex;
  // Run on the crawl thread once the crawl of category `category` has ended.
  std::function<void(std::size_t category, const ProfileCrawlResult&)> onFinished;
};

class ProfileCrawler {
 public:
  static constexpr std::chrono::milliseconds kStopWait = CrawlThreads::kStopWait;

  ProfileCrawler(BookList& books, ProfileCrawlerOptions options);
  ~ProfileCrawler();
  ProfileCrawler(const ProfileCrawler&) = delete;
  ProfileCrawler& operator=(const ProfileCrawler&) = delete;

  const SiteProfile& profile() const { return options_.profile; }

  // "开始获取": a crawl of the chosen category starts and becomes the newest; none without one.
  CrawlStart start();

  // "停止获取": stops the newest crawl and waits (up to kStopWait) until it appends no more rows.
  // A crawl that has already ended counts as stopped.
  CrawlStop stop();

  // Number of crawls whose thread has not finished.
  std::size_t runningCount() const { return threads_.runningCount(); }

  // Waits until every crawl has finished; false when `timeout` passed first.
  bool waitAll(std::chrono::milliseconds timeout) { return threads_.waitAll(timeout); }

 private:
  void run(const std::shared_ptr<CrawlHandle>& handle, std::size_t category);

  BookList& books_;
  const ProfileCrawlerOptions options_;
  CrawlThreads threads_;  // last: its crawls use the members above until it has joined them
};

}  // namespace nc
