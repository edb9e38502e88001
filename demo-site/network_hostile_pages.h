// The network attacks of the demo site (--hostile-network): pages that trickle, listings dense
// with empty elements, and links made to lead to another host. Listing sortid 1-4 each carry one
// kind (sortid 5-9 stay normal); their books live at ids from kFirstNetworkBook on.
//
// Pure functions of the request; safe from any thread.
#pragma once

#include <optional>
#include <string>

#include "demo-site/hostile_pages.h"

namespace nc::demo {

inline constexpr int kFirstNetworkBook = 2000000;
inline constexpr int kDenseListingPages = 20;
inline constexpr std::size_t kDenseListingBytes = 3u * 1024u * 1024u;

enum class NetworkCategory : int {
  tricklingListing = 1,  // the listing page arrives one byte a second
  denseListing = 2,      // 20 pages of "[{},{},...]", 3 MB each
  otherHostLinks = 3,    // url_list and index links glued on as "@127.0.0.1:OTHER/..."
  tricklingChapter = 4,  // a book whose chapter page arrives one byte a second
};

// The answer to a listing request of a network category, or nothing for the others. Links to
// "another host" name 127.0.0.1:`otherPort`.
std::optional<HostileReply> networkListing(int sortId, int page, int otherPort);

// The answer for a book path with ID >= kFirstNetworkBook.
std::optional<HostileReply> networkBookPage(int bookId, int chapter, int otherPort);

}  // namespace nc::demo
