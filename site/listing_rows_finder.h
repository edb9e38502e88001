// Finding the book rows of a catalogue listing page by general rules: the links shaped like the
// book page's URL (digits generalised) are grouped by their place in the page, the largest group
// holds the books, and a row is the highest element above one of its links that holds no link to
// another book. Within a row the title, author and introduction are found by the values the book
// page gives, where the book is listed on the page, else by the words sites put in class names
// ("author", "intro") or the label 作者：. The result is written as catalogue keys and checked
// against the page with the profile's own listing reader. Pure; the same thread rules as the page.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "site/profile_page.h"
#include "site/site_profile.h"

namespace nc {

// A listing needs rows for this many books at least.
inline constexpr std::size_t kMinListingRows = 2;

// The book the listing was learned for, as its book page names it; an empty piece is not known.
struct ListedBook {
  std::string url;  // absolute
  std::string title;
  std::string author;
  std::string intro;
};

struct FoundListingRows {
  HtmlListing listing;
  std::vector<std::string> urls;   // the books of the page in page order, as the keys read them
  std::vector<std::string> notes;  // how each piece was found, for people
};

// The rows of `page` and how each piece is read, with `site` (its origins) as the profile to fill;
// a refusal (learn_refusal.h) when the page has no repeated rows with links like `book.url`.
Result<FoundListingRows> findListingRows(const SiteProfile& site, const ProfilePage& page, const ListedBook& book);

// The profile `site` with `listing` as its catalogue's HTML listing.
SiteProfile withHtmlListing(const SiteProfile& site, const HtmlListing& listing);

}  // namespace nc
