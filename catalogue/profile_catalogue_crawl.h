// Crawls one category of a site profile's catalogue into a book list: its listing pages by number
// (the placeholder taking firstPage, firstPage + 1, ...) or by next link, as the profile says, each
// read as its JSON or HTML listing, one row appended per listed book whose link stays on the
// profile's origins and allowed hosts.
//
// Every crawl is bounded: it reads at most the profile's page limit (lower still when asked), a
// next link back to a page already read ends it, each page gives at most maxRowsPerPage books and
// the crawl at most maxRows. It ends at the first page without books when the profile says so, at
// the last page of a next-link listing, or at the first page that cannot be loaded or read. It
// runs on the caller's thread, which the page callback runs on too; the cancel token, set from any
// thread, aborts the request in flight and ends the crawl before the next page (or row).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "catalogue/book_list.h"
#include "catalogue/catalogue_crawler.h"
#include "site/site_profile.h"
#include "site/site_settings.h"

namespace nc {

// One listing page, read or failed.
struct ProfileCrawlPage {
  CrawlPageEvent event;  // as the bundled site's crawl reports a page; a page that cannot be read is not loaded
  std::string url;
};

struct ProfileCrawlResult {
  CrawlResult crawl;        // how the crawl ended and what it read, as the bundled site's crawl reports it
  std::string lastPageUrl;  // the page asked for last: the one that failed or held no book, when one did
  bool loopedBack = false;  // a next link led back to a page already read
};

struct ProfileCrawlOptions {
  SiteProfile profile;
  std::size_t category = 0;  // the index in profile.catalogue.categories
  SiteSettings site;         // how the site is spoken to; the origin is the profile's first, and its politeness applies
  int maxPages = 0;          // 0 = the profile's page limit; otherwise the lower of the two
  std::size_t maxRowsPerPage = CrawlerOptions::kMaxRowsPerPage;
  std::size_t maxRows = CrawlerOptions::kMaxRows;
  const std::atomic<bool>* cancel = nullptr;            // may be null
  std::function<void(const ProfileCrawlPage&)> onPage;  // after every page, read or failed
};

// A category's listing or referer (`link`) as an absolute URL: a path is on the profile's first
// origin; empty stays empty.
std::string categoryUrl(const SiteProfile& profile, const std::string& link);

// The category's listing URL for page number `number` (the placeholder replaced, for pages that
// follow by number), absolute.
std::string categoryPageUrl(const SiteProfile& profile, const Category& category, int number);

// Crawls the category into `books`; a category the profile does not have ends it as nothingFound.
ProfileCrawlResult crawlProfileCategory(BookList& books, const ProfileCrawlOptions& options);

}  // namespace nc
