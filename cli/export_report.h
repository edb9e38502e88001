// What `novel-crawler-cli export` (and `download --format`) prints of the books it exported.
//
// A book's line: title, tab, the written file (or "failed: " and the reason), tab, the count of
// chapters in it; each chapter left out (failed, or never fetched) follows on a line of its own
// that starts with a tab: tab, position, tab, URL, tab, reason. Fields are escaped as the status
// lines are. The same as a JSON array of books for --json. Stateless.
#pragma once

#include <boost/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "cli/chapter_urls.h"
#include "download/book_export.h"

namespace nc::cli {

struct ExportReport {
  std::string text;          // every line, each ending in "\n"
  boost::json::array books;  // per book: title, file, chapters, failure, leftOut
  std::size_t written = 0;   // files written
  std::size_t failed = 0;    // books not exported
  std::size_t leftOut = 0;   // chapters left out of the written files

  bool complete() const { return failed == 0 && leftOut == 0; }
};

// Adds `exports` to `report`; `urls` makes the library's chapter paths whole.
void describeExports(const std::vector<LibraryBookExport>& exports, ChapterUrls& urls, ExportReport& report);

}  // namespace nc::cli
