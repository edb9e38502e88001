/*
 * Reads one HTML listing page. The profile's row selector picks the rows, and each row gives a
 * required link and optional title, author and intro. Each link then goes through LinkPolicy: rows
 * whose link is not followed are only counted, and the first reason is kept. A missing link or a
 * failing piece fails the whole page. Under nextLink paging, the next page's link is read as well.
 */
#include "site/listing_page_reader.h"

#include <utility>

#include "site/page_extractor.h"
#include "site/page_link.h"

namespace nc {
namespace {

// One row's pieces, or why they cannot be read; a link that is not followed leaves `url` empty
// and says why in `refusal`.
Result<ListingRow> readRow(const HtmlListing& listing, const LinkPolicy& policy, const ProfilePage& page, HtmlNode row,
                           std::string& refusal) {
  // A row without its link fails the whole page, not just the row.
  Result<std::string> link = findRequiredPiece(listing.link, page, row, "catalogue.html.link");
  if (!link.isOk()) return link.status();
  ListingRow result;
  const Status pieces = readOptionalPieces({{listing.title, "catalogue.html.title", result.title},
                                            {listing.author, "catalogue.html.author", result.author},
                                            {listing.intro, "catalogue.html.intro", result.intro}},
                                           page, row);
  if (!pieces.isOk()) return pieces;
  // The link is resolved against the listing page's own URL.
  Result<std::string> url = policy.follow(page.url(), *link);
  if (!url.isOk()) {
    // A refused link is not an error: the row comes back with an empty url, and the caller counts
    // it.
    refusal = "catalogue.html.link: " + url.reason();
  } else {
    result.url = std::move(url).value();
  }
  return result;
}

}  // namespace

Result<HtmlListingPage> readListingPage(const SiteProfile& profile, const ProfilePage& page) {
  const auto* listing = std::get_if<HtmlListing>(&profile.catalogue.listing);
  // Any listing other than HtmlListing fails here.
  if (listing == nullptr) return Status::failure("catalogue.format: the listing is not HTML");
  Result<std::vector<HtmlNode>> rows = selectElements(listing->row, page.root(), "catalogue.html.row");
  if (!rows.isOk()) return rows.status();
  const LinkPolicy policy(profile);
  HtmlListingPage result;
  for (const HtmlNode& row : *rows) {
    std::string refusal;
    Result<ListingRow> read = readRow(*listing, policy, page, row, refusal);
    if (!read.isOk()) return read.status();
    if (refusal.empty()) {
      result.rows.push_back(std::move(read).value());
    } else if (result.refused++ == 0) {
      result.firstRefusal = std::move(refusal);
    }
  }
  // The next link is read only for nextLink paging, and a failure to read it fails the page even
  // when its rows were read.
  if (profile.catalogue.paging == ListingPaging::nextLink) {
    Result<std::string> next = findFollowedLink(profile, profile.catalogue.nextPage, page, "catalogue.next_page");
    if (!next.isOk()) return next.status();
    result.nextPage = std::move(next).value();
  }
  return result;
}

}  // namespace nc
