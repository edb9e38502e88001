/*
 * Crawls one category. crawlProfileCategory checks the category index and hands the category to a
 * CategoryCrawl, whose run fetches each listing page through one SiteClient, reads it with
 * readJsonPage or readHtmlPage into a PageBooks, and appends its books to the caller's BookList.
 * The result_ member gathers the counts across pages, and ended moves it out, so each
 * CategoryCrawl runs once. The next page comes either from categoryPageUrl with the next number or
 * from the page's next link, and a set of URLs already asked for ends a next-link listing that
 * loops.
 */
#include "catalogue/profile_catalogue_crawl.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>
#include <vector>

#include "catalogue/json_listing_reader.h"
#include "site/listing_page_reader.h"
#include "site/page_link.h"
#include "site/politeness.h"
#include "site/profile_fetch.h"
#include "site/site_client.h"

namespace nc {
namespace {

// What one listing page gave.
struct PageBooks {
  std::vector<SourceBook> books;  // those on the site, in page order, at most maxRowsPerPage
  std::size_t listed = 0;         // books the page lists, refused ones included
  bool cut = false;
  std::size_t refused = 0;
  std::string refusal;  // why the first refused book was
  std::size_t mended = 0;
  std::string nextPage;  // absolute; empty when there is none or pages follow by number
};

// The settings with the profile's origin, and its politeness where it asks for more care.
SiteSettings settingsFor(const ProfileCrawlOptions& options) {
  // The politeness is applied first; the origin is then set to the profile's first origin, or to
  // empty when it has none.
  SiteSettings settings = withPoliteness(options.site, options.profile.politeness);
  settings.origin = options.profile.origins.empty() ? std::string() : options.profile.origins.front();
  return settings;
}

Result<PageBooks> readJsonPage(const SiteProfile& profile, const std::string& url, const SiteReply& reply,
                               std::size_t maxRows) {
  Result<std::string> text = profilePageText(profile, reply.body.view());
  if (!text.isOk()) return text.status();
  // Only reached when the listing holds a JsonListing (see read), so std::get does not throw here.
  JsonListingRows read = readJsonListing(*text, std::get<JsonListing>(profile.catalogue.listing), maxRows);
  PageBooks page;
  // Rows are counted before any is refused, so a page whose every link is refused still does not
  // count as empty.
  page.listed = read.rows.size();
  page.cut = read.cut;
  page.mended = read.stringsMended;
  const LinkPolicy policy(profile);
  for (JsonListingRow& row : read.rows) {
    Result<std::string> link =
        row.link.empty() ? Result<std::string>(Status::failure("no link")) : policy.follow(url, row.link);
    if (!link.isOk()) {
      if (page.refused++ == 0) page.refusal = "catalogue.json.url: " + link.reason();
      continue;
    }
    page.books.push_back({std::move(link).value(), std::move(row.author), std::move(row.title), std::move(row.intro)});
  }
  // The next link is looked for in the same text, parsed as a page, and only for next-link paging;
  // a failure there fails the whole page, rows included.
  if (profile.catalogue.paging == ListingPaging::nextLink) {
    Result<ProfilePage> parsed = ProfilePage::parse(url, *text);
    if (!parsed.isOk()) return parsed.status();
    Result<std::string> next = findFollowedLink(profile, profile.catalogue.nextPage, *parsed, "catalogue.next_page");
    if (!next.isOk()) return next.status();
    page.nextPage = std::move(next).value();
  }
  return page;
}

Result<PageBooks> readHtmlPage(const SiteProfile& profile, const std::string& url, const SiteReply& reply,
                               std::size_t maxRows) {
  Result<ProfilePage> parsed = profilePageOf(profile, url, reply);
  if (!parsed.isOk()) {
    // The reason without the page's URL in front: the crawl names the page itself.
    const std::string prefix = url + ": ";
    const std::string& reason = parsed.reason();
    // For example, a reason "<url>: HTTP 404" for this url becomes "HTTP 404"; a reason without
    // that prefix is kept whole.
    return Status::failure(reason.starts_with(prefix) ? reason.substr(prefix.size()) : reason);
  }
  Result<HtmlListingPage> listing = readListingPage(profile, *parsed);
  if (!listing.isOk()) return listing.status();
  PageBooks page;
  // listed counts the accepted rows and the refused ones, as readJsonPage's listed does.
  page.listed = listing->rows.size() + static_cast<std::size_t>(listing->refused);
  page.refused = static_cast<std::size_t>(listing->refused);
  page.refusal = std::move(listing->firstRefusal);
  // Only accepted rows count toward maxRows: cut is set and the extra rows dropped when there are
  // more of them than that.
  page.cut = listing->rows.size() > maxRows;
  listing->rows.resize(std::min(listing->rows.size(), maxRows));
  for (ListingRow& row : listing->rows) {
    page.books.push_back({std::move(row.url), std::move(row.author), std::move(row.title), std::move(row.intro)});
  }
  page.nextPage = std::move(listing->nextPage);
  return page;
}

// One crawl: the loop over the pages and the tally of what they gave.
class CategoryCrawl {
 public:
  CategoryCrawl(BookList& books, const ProfileCrawlOptions& options)
      : books_(books), options_(options), catalogue_(options.profile.catalogue), client_(settingsFor(options)) {
    result_.crawl.maxRowsPerPage = options.maxRowsPerPage;
    result_.crawl.maxRows = options.maxRows;
  }

  ProfileCrawlResult run(const Category& category);

 private:
  bool stopRequested() const { return options_.cancel != nullptr && options_.cancel->load(); }

  // Moves result_ out, so run must return through ended once and the object is not used after.
  ProfileCrawlResult ended(CrawlEnd end) {
    result_.crawl.end = end;
    return std::move(result_);
  }

  int pageBound() const {
    // With pageLimit 50: maxPages 0 gives 50, 10 gives 10, 80 gives 50; the clamp then keeps the
    // bound in 1..kMaxPageLimit, so at least one page is read.
    const int asked = options_.maxPages > 0 ? std::min(options_.maxPages, catalogue_.pageLimit) : catalogue_.pageLimit;
    return std::clamp(asked, 1, SiteProfile::kMaxPageLimit);
  }

  Result<PageBooks> read(const std::string& url, const SiteReply& reply) const {
    // A failed fetch becomes the page's failure without its body being read.
    if (!reply.ok()) return reply.outcome;
    return std::holds_alternative<JsonListing>(catalogue_.listing)
               ? readJsonPage(options_.profile, url, reply, options_.maxRowsPerPage)
               : readHtmlPage(options_.profile, url, reply, options_.maxRowsPerPage);
  }

  void notify(const ProfileCrawlPage& page) const {
    if (options_.onPage) options_.onPage(page);
  }

  // Appends the page's books, up to the crawl's bound, and counts what the page gave.
  void append(const PageBooks& page, CrawlPageEvent& event) {
    event.cut = page.cut;
    event.stringsMended = page.mended;
    event.linksRefused = page.refused;
    event.refusal = page.refusal;
    CrawlResult& crawl = result_.crawl;
    for (const SourceBook& book : page.books) {
      // rowsAppended only grows once the page is counted, so this page's own rows are added here:
      // with maxRows 100, 95 already appended and 10 on the page, 5 are appended.
      if (stopRequested() || crawl.rowsAppended + event.rows >= options_.maxRows) break;
      books_.appendBook(book);
      ++event.rows;
    }
    crawl.countPage(event);
  }

  BookList& books_;
  // The options are held by reference and catalogue_ points into them, so they must outlive the
  // crawl.
  const ProfileCrawlOptions& options_;
  const CatalogueProfile& catalogue_;
  const SiteClient client_;
  ProfileCrawlResult result_;
};

ProfileCrawlResult CategoryCrawl::run(const Category& category) {
  const SiteProfile& profile = options_.profile;
  const std::string referer = categoryUrl(profile, category.referer);
  const int pages = pageBound();
  std::string url = categoryPageUrl(profile, category, catalogue_.firstPage);
  // The first URL is seen from the start, so a next link back to it also ends the crawl.
  std::set<std::string> seen{url};
  for (int page = 1; page <= pages; ++page) {
    if (stopRequested()) return ended(CrawlEnd::stopped);
    result_.lastPageUrl = url;
    const SiteReply reply = client_.fetch(url, options_.cancel, referer);
    // Taken after every fetch, so the result holds the client's pushbacks so far even when the
    // crawl ends early.
    result_.crawl.pushbacks = client_.traffic().counts().pushbacks;
    // Checked again because a cancel during the fetch aborts it; its reply is then not read.
    if (stopRequested()) return ended(CrawlEnd::stopped);
    ProfileCrawlPage report;
    report.event.page = page;
    report.url = url;
    const Result<PageBooks> books = read(url, reply);
    if (!books.isOk()) {
      // A page that cannot be loaded or read is a failure, not the end of the listing.
      report.event.failure = books.reason();
      notify(report);
      result_.crawl.failure = books.reason();
      // A first page that fails means nothing was found; a later one leaves the rows already
      // appended.
      return ended(page == 1 ? CrawlEnd::nothingFound : CrawlEnd::pageFailed);
    }
    report.event.loaded = true;
    append(*books, report.event);
    notify(report);
    const bool empty = books->listed == 0;
    // Whether an empty page ends the listing is the profile's choice; otherwise the crawl moves on
    // to the next page.
    if (empty && catalogue_.endsAtEmptyPage) return ended(page == 1 ? CrawlEnd::nothingFound : CrawlEnd::listingEnded);
    if (stopRequested()) return ended(CrawlEnd::stopped);
    // Reaching the row bound ends the crawl as pageLimitReached, with rowBoundReached telling the
    // two bounds apart.
    if (result_.crawl.rowsAppended >= options_.maxRows) {
      result_.crawl.rowBoundReached = true;
      return ended(CrawlEnd::pageLimitReached);
    }
    // Pages by number ignore next links: with firstPage 1, page 1 is followed by number 2, page 2
    // by 3.
    if (catalogue_.paging == ListingPaging::byNumber) {
      url = categoryPageUrl(profile, category, catalogue_.firstPage + page);
      continue;
    }
    // A missing next link ends the listing; it is nothingFound only when the first page also
    // listed nothing.
    if (books->nextPage.empty()) return ended(page == 1 && empty ? CrawlEnd::nothingFound : CrawlEnd::listingEnded);
    // insert gives false for a URL already asked for, which ends the crawl rather than reading the
    // page again.
    if (!seen.insert(books->nextPage).second) {
      result_.loopedBack = true;
      return ended(CrawlEnd::listingEnded);
    }
    url = books->nextPage;
  }
  return ended(CrawlEnd::pageLimitReached);
}

}  // namespace

std::string categoryUrl(const SiteProfile& profile, const std::string& link) {
  // A link starting with '/' gets the first origin in front; any other link, empty included, is
  // returned as it is.
  if (!link.starts_with('/') || profile.origins.empty()) return link;
  return profile.origins.front() + link;
}

std::string categoryPageUrl(const SiteProfile& profile, const Category& category, int number) {
  std::string url = categoryUrl(profile, category.listing);
  const std::string& placeholder = profile.catalogue.pagePlaceholder;
  // The placeholder is replaced only for pages by number with a placeholder set; otherwise every
  // page number gives the same URL.
  if (profile.catalogue.paging != ListingPaging::byNumber || placeholder.empty()) return url;
  const std::string page = std::to_string(number);
  // Every occurrence is replaced, and each search resumes after the number put in; with
  // placeholder "{page}" and number 3, "a{page}b{page}" becomes "a3b3".
  for (std::size_t at = url.find(placeholder); at != std::string::npos; at = url.find(placeholder, at + page.size())) {
    url.replace(at, placeholder.size(), page);
  }
  return url;
}

ProfileCrawlResult crawlProfileCategory(BookList& books, const ProfileCrawlOptions& options) {
  const std::vector<Category>& categories = options.profile.catalogue.categories;
  // An index past the end is reported without any request being made.
  if (options.category >= categories.size()) {
    ProfileCrawlResult result;
    result.crawl.end = CrawlEnd::nothingFound;
    result.crawl.failure = "the site profile has no category " + std::to_string(options.category);
    return result;
  }
  return CategoryCrawl(books, options).run(categories[options.category]);
}

}  // namespace nc
