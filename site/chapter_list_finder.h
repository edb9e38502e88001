// Finding a book's chapter list on its book page by general rules: the links are grouped by the
// pattern of their URLs (digits generalised) and their place in the page (the tags and classes above
// them); the group that belongs to the book (under its folder, or naming its number), is not in
// newest-first order and is the largest wins. Its blocks are then told apart: a newest-first block,
// or one whose links all stand in another, is dropped, and a newest-first run at the head of the
// list's own block is cut off after the heading that ends it. The result is written as profile keys
// (a block selector with its pick, or one XPath expression) and checked against the page with the
// profile's own reader. Pure; the same thread rules as the page.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/result.h"
#include "site/profile_page.h"
#include "site/site_profile.h"

namespace nc {

// A group must have this many links (of one pattern) to be a chapter list; two when they belong to
// the book.
inline constexpr std::size_t kMinChapterLinks = 3;

struct FoundChapterList {
  ChapterListProfile list;                    // the links, the block and the pick; no next page yet
  std::vector<std::string> urls;              // absolute, in reading order, each once
  std::map<std::string, std::string> titles;  // each chapter's link text, by URL
  std::string pattern;                        // the chapters' path pattern ("/shu/#/#.html")
  std::string how;                            // how the list was told apart, for people
};

// The chapter list of `bookPage`, read with `site` (its origins) as the profile to fill; a refusal
// (learn_refusal.h) when the page has no group of links that can be one.
Result<FoundChapterList> findChapterList(const SiteProfile& site, const ProfilePage& bookPage);

}  // namespace nc
