// A chapter the profile learner reads to learn the site's chapter pages: its link and link text on
// the book's chapter list, and its pages (the first, then each further part) as fetched. Move-only
// (pages own their parsed documents); one thread.
#pragma once

#include <string>
#include <vector>

#include "site/profile_page.h"

namespace nc {

struct ChapterSample {
  std::string url;                 // the chapter's first page, as the list links it
  std::string linkTitle;           // what the list's link says
  std::vector<ProfilePage> pages;  // the first page, then each further part
};

}  // namespace nc
