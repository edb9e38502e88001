// Reads one page of a JSON catalogue listing as a site profile's JsonListing says: the array at
// its rows path, one book per element, each piece read from the element's member of that name.
//
// The page is read as a stream and within bounds: only the first `maxRows` elements are kept (the
// rest is not even parsed), so a page of a million empty elements costs no more than one of
// `maxRows`; a defect inside one string costs at most that string (see repairJsonStrings; bytes
// that are not UTF-8 read as "?"); rows read before a syntax error are kept. Stateless; safe from
// any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "site/site_profile.h"

namespace nc {

// One element of the rows array, in UTF-8, each piece as the site sent it. A member that is a
// number or a boolean reads as its JSON text; a missing, null, object or array member reads as
// the empty text, as does every piece of an element that is not an object.
struct JsonListingRow {
  std::string link;  // the book page's link, as listed (relative or absolute)
  std::string title;
  std::string author;
  std::string intro;
};

struct JsonListingRows {
  std::vector<JsonListingRow> rows;  // in order, at most maxRows
  bool cut = false;                  // the array had more than maxRows elements: the rest was left out
  std::size_t stringsMended = 0;     // defects inside strings read as "?" or escaped
};

// The rows of `utf8Json` at `listing.rows` (a dotted path of member names; empty = the document
// itself); none when there is no array there or the text is not JSON.
JsonListingRows readJsonListing(std::string_view utf8Json, const JsonListing& listing, std::size_t maxRows);

}  // namespace nc
