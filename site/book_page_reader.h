// Reading a book page as a site profile says: the book's title, author, introduction, cover and
// chapter total, and its chapter list -- the chapter links in reading order, each once, absolute,
// and only those the profile lets the program follow -- with the link to the list's next page
// when the list spans several pages (readChapterListPage reads those further pages).
//
// Failures name the profile key ("book.chapters.links: no element matches \"#list a\""). Pure; the
// same thread rules as the page.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "site/profile_page.h"
#include "site/site_profile.h"

namespace nc {

// The chapter links of one page of a book's chapter list, or of several joined with append().
struct ChapterLinks {
  std::vector<std::string> urls;  // absolute, in reading order, each once
  int refused = 0;                // links dropped as off the profile's origins and allowed hosts
  std::string firstRefusal;       // why the first of them was dropped; empty when none was
  std::string nextPage;           // the list's next page; empty on its last page

  // Adds the links of the list's next page: those not already here, and its refusals; takes its
  // next page.
  void append(const ChapterLinks& more);
};

struct BookPage {
  std::string title;  // empty when the profile does not read it; likewise the others
  std::string author;
  std::string intro;
  std::string coverUrl;  // absolute
  std::string chapterTotal;
  ChapterLinks chapters;
};

// The book page `page`. The title and the chapter links must be found when the profile names
// them; the other pieces are empty when the page lacks them.
Result<BookPage> readBookPage(const SiteProfile& profile, const ProfilePage& page);

// A further page of the chapter list (one that book.chapters.next_page led to): its links.
Result<ChapterLinks> readChapterListPage(const SiteProfile& profile, const ProfilePage& page);

}  // namespace nc
