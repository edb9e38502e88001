// Reads one page of the catalogue listing: a JSON array of books.
//
// The page is read leniently and within bounds: a defect inside one string costs at most that
// string (see repairJsonStrings; bytes that are not UTF-8 read as "?"), and only the first
// `maxRows` elements of the array are read at all, so a page of a million empty elements costs
// no more than one of `maxRows`. Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace nc {

// One book of the listing in UTF-8, its strings as the site sent them (so that characters code
// page 936 lacks survive); a member that is not a string reads as the JSON object reads it.
struct ListingItem {
  std::string urlList;  // site-relative path of the chapter-index page
  std::string author;
  std::string articleName;
  std::string intro;
};

struct ListingPage {
  std::vector<ListingItem> items;  // one per element read, in order
  bool cut = false;                // the array had more than maxRows elements: the rest was left out
  std::size_t stringsMended = 0;   // defects inside strings read as "?" or escaped
};

// One item per element of the top-level array, in order, up to `maxRows`; a missing or null
// member gives the empty text; no item when `utf8Json` is not an array or does not parse.
ListingPage readListingPage(std::string_view utf8Json, std::size_t maxRows);

}  // namespace nc
