// How the pages of a catalogue listing follow one another, guessed from its first page: by a link
// that reads as "next page" (next_link_finder.h) to a page of the same listing, else by a page
// number in the URL -- a link to the same listing whose URL differs from the first page's in one
// number only, the first page's plus one. The guess names the second page, which the caller reads
// to learn the next link's key and to check the rows. Pure; the same thread rules as the page.
#pragma once

#include <string>

#include "site/profile_page.h"
#include "site/site_profile.h"

namespace nc {

struct ListingPagingGuess {
  ListingPaging paging = ListingPaging::nextLink;
  std::string listing;     // the category's listing URL: the first page's, or with the placeholder
  int firstPage = 1;       // the first page's number (pages by number)
  std::string secondPage;  // absolute; empty when the first page links to no further page
  std::string how;         // for people
};

// The paging of the listing whose first page is `first`; pages by number write `placeholder`.
ListingPagingGuess guessListingPaging(const ProfilePage& first, const std::string& placeholder);

// Whether `url` is a page of the listing whose first page is `firstUrl`: on its origin, with the
// same path, or a path of the same shape (digits generalised).
bool isPageOfListing(const std::string& firstUrl, const std::string& url);

}  // namespace nc
