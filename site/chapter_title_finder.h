// Finding how a chapter page names its chapter: the element whose text is the chapter's link text on
// the book's list on every sample (an <h1> mostly), as a CSS selector; else a heading that adds the
// part it shows ("第1章 起（1/2）"), as a CSS selector with a pattern that leaves the part out. Both
// read the text a reader sees. Pure; the same thread rules as the pages.
#pragma once

#include <string>
#include <vector>

#include "site/chapter_sample.h"
#include "site/site_profile.h"

namespace nc {

struct FoundTitle {
  Extractor title;  // unset when nothing names the chapters alike
  std::string how;  // for people
};

FoundTitle findChapterTitle(const std::vector<ChapterSample>& samples);

}  // namespace nc
