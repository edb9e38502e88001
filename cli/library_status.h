// What `novel-crawler-cli status` shows of a download directory's library: a line per book with
// its chapter counts, its failed chapters below it, and a total.
//
// A book's line: title, tab, WRITTEN/FAILED/TOTAL chapters, tab, the book's directory name.
// Written chapters are those with their text (their own file, or kept for the merged file);
// TOTAL less the other two are the chapters not fetched yet. Each failed chapter follows on a
// line of its own that starts with a tab: tab, position, tab, URL as the index links it, tab,
// the reason of its last failure; a book whose index page failed the last time has such a line
// too, with "index" for the position and the index URL. The last line sums up every book. URLs
// are whole, as the download names them. Fields are UTF-8 as the library holds them, with "\" and control characters
// written as "\\", "\t", "\n", "\r" or
// "\xHH", so that a site's title can neither break a line nor reach the terminal as a control
// sequence. The same as one JSON document for --json. Stateless; safe from any thread (the library
// guards itself).
#pragma once

#include <boost/json.hpp>

#include <cstddef>
#include <optional>
#include <string>

#include "base/status.h"
#include "cli/chapter_urls.h"
#include "library/book_library.h"

namespace nc::cli {

struct LibraryReport {
  std::string text;          // every line, each ending in "\n"
  boost::json::object json;  // {"books": [...], "summary": {...}}
  std::size_t books = 0;
  std::size_t written = 0;
  std::size_t failed = 0;
  std::size_t total = 0;
  std::size_t indexPagesFailed = 0;  // books whose index page failed the last time

  bool anyFailure() const { return failed > 0 || indexPagesFailed > 0; }
};

// Reads every book of `library` (only those read with the site profile of TOML text
// `siteProfile`, when given) with its counts and failures into `report`, in one snapshot; `urls`
// makes the library's chapter paths whole.
Status describeLibrary(BookLibrary& library, const std::optional<std::string>& siteProfile, ChapterUrls& urls,
                       LibraryReport& report);

}  // namespace nc::cli
