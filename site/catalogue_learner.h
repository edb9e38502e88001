// Learning a site profile's catalogue from one listing page, as one category: its book rows
// (listing_rows_finder.h), how its pages follow and where it ends (listing_paging_finder.h; the
// listing ends at a page without a next link, or at the first page without books), and its name
// from the page's <h1> or <title>. A second listing page is then read with the learned keys, and
// the catalogue is handed back only when that page gives books of its own. Two requests, counted
// against the learning's bound. One thread per fetcher; the client may be shared.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "site/learning_fetch.h"
#include "site/listing_rows_finder.h"
#include "site/site_profile.h"

namespace nc {

// The requests the catalogue's learning and check take.
inline constexpr int kCatalogueRequests = 2;

struct LearnedCatalogue {
  CatalogueProfile catalogue;      // one category
  std::vector<std::string> notes;  // what was found and how, for people
};

// The catalogue of the listing at `listingUrl` (absolute, on one of `site`'s origins), for the
// book `book` of the site; or why not, coded as learn_refusal.h says.
Result<LearnedCatalogue> learnCatalogue(LearningFetcher& fetcher, const SiteProfile& site,
                                        const std::string& listingUrl, const ListedBook& book);

// The name a listing page gives itself: its first <h1>, else its <title> up to the first
// separator ("玄幻小说_第1页_某站" gives "玄幻小说"); white space trimmed.
std::string listingName(const ProfilePage& page);

}  // namespace nc
