// A book as the reader formats render it: what the library holds of it, the chapters with their
// text in reading order, and the chapters that are left out because they have none.
//
// Read from the library only, never from the site. A chapter whose text was fetched (written to
// its own file, or kept for the merged file) is in the book; a chapter whose page held no
// paragraph is in it with an empty text; a chapter whose last try failed, or that was never
// fetched, is left out and listed with its reason. A plain value, safe to share between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "library/book_library.h"
#include "library/cover_image.h"

namespace nc {

struct ExportChapter {
  std::int64_t position = 0;  // in the book, from 1; a left-out chapter leaves a gap
  std::string title;          // as the site gave it; its number when the page had none
  std::string text;           // UTF-8, "\r\n\r\n" before each paragraph, as the chapter file
};

struct LeftOutChapter {
  std::int64_t position = 0;
  std::string url;
  std::string title;                           // empty when the chapter was never fetched
  ChapterState state = ChapterState::pending;  // failed or pending
  std::string reason;                          // the last failure's reason, or "not fetched yet"
};

struct ExportBook {
  std::string title;   // never empty: the directory name when the book has no title
  std::string author;  // empty when the book has none (or only spaces)
  std::string intro;   // likewise
  std::string sourceUrl;
  std::int64_t modified = 0;            // seconds since 1970 of the latest fetch of a chapter in the book
  std::vector<ExportChapter> chapters;  // in reading order
  std::vector<LeftOutChapter> leftOut;  // in reading order
  std::optional<CoverImage> cover;      // when the library keeps one
};

// Fills `exported` with `book` from `library`; a failure when the library cannot be read.
Status readExportBook(BookLibrary& library, const LibraryBook& book, ExportBook& exported);

// The paragraphs of a chapter text: the parts between its "\r\n\r\n" separators, empty ones
// skipped. Views into `text`.
std::vector<std::string_view> chapterParagraphs(std::string_view text);

}  // namespace nc
