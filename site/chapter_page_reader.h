// Reading a chapter page as a site profile says: the chapter's title, its paragraphs (the content
// element's paragraphs without the elements the profile removes, or one paragraph per match of a
// pattern, then without the lines the profile's patterns match), and the link to the chapter's
// next part when one chapter spans several pages.
//
// Failures name the profile key ("chapter.content: no element matches \"#content\""). Pure; the
// same thread rules as the page.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "site/profile_page.h"
#include "site/site_profile.h"

namespace nc {

struct ChapterContent {
  std::string title;  // empty when the profile does not read it
  std::vector<std::string> paragraphs;
  std::string nextPartUrl;  // absolute; empty on the chapter's last part or when the profile names no parts
  int linesRemoved = 0;     // paragraphs chapter.remove_lines took out
};

// Whether reading a chapter page takes its HTML tree (CSS, XPath, <meta> tags, elements to remove);
// a page read by patterns and markers alone need not be parsed.
bool readsHtmlTree(const ChapterPageProfile& chapter);

// The chapter page `page`. The title (when the profile names it) and the content must be found.
Result<ChapterContent> readChapterPage(const SiteProfile& profile, const ProfilePage& page);

// A chapter read from its parts in order: the first part's title, every part's paragraphs.
void appendChapterPart(ChapterContent& chapter, ChapterContent part);

}  // namespace nc
