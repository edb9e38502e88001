// Reads the novel site's chapter-index and chapter pages: as code page 936 text, or straight
// from their UTF-8 bytes.
//
// Stateless; safe from any thread (each call uses its own regular-expression objects or match
// data).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace nc {

struct IndexPage {
  Text chapterTotal;               // the number in content="第...章", as text; may be empty
  std::vector<Text> chapterLinks;  // site-relative paths, in reading order
};

struct ChapterPage {
  Text title;                    // between <span class="title"> and </span>; may be empty
  std::vector<Text> paragraphs;  // in page order
};

IndexPage readIndexPage(const Text& page);
ChapterPage readChapterPage(const Text& page);

// readIndexPage(utf8ToText(page)), matched on the UTF-8 bytes: only the number and the links
// found are converted, not the whole page.
IndexPage readIndexPageUtf8(std::string_view utf8Page);

// The content of a chapter file: "\r\n\r\n" before each paragraph.
Text chapterFileContent(const std::vector<Text>& paragraphs);

// A chapter page read from its UTF-8 bytes, kept in UTF-8: characters that code page 936 lacks
// stay as they are. Converted with utf8ToText, title and text are exactly readChapterPage's
// title and chapterFileContent of its paragraphs for the same page.
struct ChapterText {
  std::string title;               // between <span class="title"> and </span>; may be empty
  std::string text;                // the chapter file's content: "\r\n\r\n" before each paragraph
  std::size_t paragraphCount = 0;  // 0: a chapter without text
};

// Reads the page as utf8ToText would see it: up to its first zero byte, with each invalid UTF-8
// sequence taken as one U+FFFD (so it reads, and comes back, as "?" in code page 936). A page
// that is valid UTF-8 is searched in place.
ChapterText readChapterPageUtf8(std::string_view utf8Page);

}  // namespace nc
