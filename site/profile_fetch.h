// Fetching a profile's site: a page's reply turned into the page its profile reads (decoded from
// the profile's encoding, or the one the page declares or seems to be in when the profile says
// "detect"), a book with every page of its chapter list, and a chapter with every part it is
// split into. Each further page is followed only as the profile says, never twice, and only up to
// a bound, so that a site whose "next" links run in a circle or without end costs bounded work.
//
// Fetches go through the SiteClient (its bounds, retries and pacing); failures say which page and
// why. Safe from any thread that may use the client.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/status.h"
#include "site/book_page_reader.h"
#include "site/chapter_page_reader.h"
#include "site/profile_page.h"
#include "site/site_client.h"
#include "site/site_profile.h"

namespace nc {

// A book's chapter list is followed over this many pages at most; a chapter over this many parts.
inline constexpr int kMaxChapterListPages = 1000;
inline constexpr int kMaxChapterParts = 50;

// A page's bytes as UTF-8, decoded from the profile's encoding (or, for "detect", from the one the
// bytes declare or seem to be in); fails for a character set nobody knows.
Result<std::string> profilePageText(const SiteProfile& profile, std::string_view bytes);

// The page `url`'s reply as the profile reads it; fails when the reply failed, is in a character
// set nobody knows, or is over the parser's limits.
Result<ProfilePage> profilePageOf(const SiteProfile& profile, const std::string& url, const SiteReply& reply,
                                  PageTree tree = PageTree::parsed);

// What fetching a book or a chapter gave.
template <typename Read>
struct ProfileFetch {
  SiteReply reply;  // of the first page, without its body: its status says whether the site answered
  Result<Read> read = Status::failure("not fetched");  // what every page gave, or why not (which page, what)
  int requests = 0;                                    // pages asked for
  bool complete = false;  // the last page was reached (a further page seen before counts as none)
};

// The book page `url` and the further pages of its chapter list, joined in order, `maxPages` pages
// at most: a list that goes on past them is read in part (complete stays false). Stops early,
// failing, when the cancel token is set.
ProfileFetch<BookPage> fetchProfileBook(const SiteClient& client, const SiteProfile& profile, const std::string& url,
                                        const std::atomic<bool>* cancel, int maxPages = kMaxChapterListPages);

// The chapter page `url` and its further parts, joined in order into one chapter; a chapter that
// goes on past `maxPages` pages fails.
ProfileFetch<ChapterContent> fetchProfileChapter(const SiteClient& client, const SiteProfile& profile,
                                                 const std::string& url, const std::atomic<bool>* cancel,
                                                 int maxPages = kMaxChapterParts);

}  // namespace nc
