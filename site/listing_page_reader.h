// Reading one page of an HTML catalogue listing as a site profile says: one row per book (the
// book page's link, absolute and on the profile's origins or allowed hosts, with its title,
// author and introduction when the profile reads them), and the link to the listing's next page
// when its pages follow by link.
//
// Failures name the profile key ("catalogue.html.link: no element matches \"a\""). Pure; the same
// thread rules as the page.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "site/profile_page.h"
#include "site/site_profile.h"

namespace nc {

struct ListingRow {
  std::string url;  // the book page, absolute
  std::string title;
  std::string author;
  std::string intro;
};

struct HtmlListingPage {
  std::vector<ListingRow> rows;  // in page order
  int refused = 0;               // rows dropped as linking off the profile's origins and allowed hosts
  std::string firstRefusal;      // why the first of them was dropped
  std::string nextPage;          // empty on the last page, or when pages follow by number
};

// The listing page `page`; fails for a profile whose listing is JSON.
Result<HtmlListingPage> readListingPage(const SiteProfile& profile, const ProfilePage& page);

}  // namespace nc
