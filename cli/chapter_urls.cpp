/*
 * Turns a chapter link into a whole URL by joining a path onto the origin of the book's site. Each
 * profile's first origin is cached by the book's siteProfile value.
 */
#include "cli/chapter_urls.h"

#include <utility>

#include "site/profile_toml.h"
#include "site/site_url.h"

namespace nc::cli {
namespace {

// `link` joined onto `origin` when it is a path ("/book/1/2.html"); else as it is.
std::string wholeUrl(const std::string& origin, const std::string& link) {
  // Protocol-relative links ("//host/a"), links without a leading slash and an empty origin all
  // leave the link unchanged, as does a failed join.
  if (!link.starts_with("/") || link.starts_with("//") || origin.empty()) return link;
  Result<std::string> joined = joinSiteUrl(origin, link);
  return joined.isOk() ? std::move(joined).value() : link;
}

}  // namespace

std::string ChapterUrls::of(const LibraryBook& book, const std::string& link) {
  return wholeUrl(originOf(book), link);
}

const std::string& ChapterUrls::originOf(const LibraryBook& book) {
  if (book.siteProfile.empty()) return bundledOrigin_;
  auto found = profileOrigins_.find(book.siteProfile);
  if (found == profileOrigins_.end()) {
    const Result<SiteProfile> profile = readProfile(book.siteProfile);
    // An unreadable profile, or one with no origins, is cached as empty, so it is not read again
    // and its links stay as they are.
    std::string origin = profile.isOk() && !profile->origins.empty() ? profile->origins.front() : std::string();
    found = profileOrigins_.emplace(book.siteProfile, std::move(origin)).first;
  }
  return found->second;
}

}  // namespace nc::cli
