// What novel-crawler-cli download prints on standard output when it ends: a line per book (its
// title, a tab and its status text as the window's book list shows it), then the summary line;
// or the same as one JSON document.
//
// The summary line reads "B books, W chapters written, A already there, F failed, E without
// text, K kept for a merged file, I index pages failed, D books without a directory[, stopped]
// [, site not answering | , site asks too long a wait], S s, R chapters/s, peak RSS M KiB". The
// JSON document holds "books" (per book: title, url,
// directory, status, this run's counts, the library's counts, its index failure and every
// failed chapter with its URL and reason), "exports" (per format asked for, each book's file and
// the chapters left out) and "summary" (the counts above, "siteHalt": null or the kind and reason
// of the site's ending the download, the exit status).
// Titles and status texts in the lines are escaped as every field the command line prints.
// Stateless.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/book_list.h"
#include "cli/download_watcher.h"
#include "download/book_export.h"
#include "download/download_progress.h"
#include "library/book_library.h"

namespace nc::cli {

// The export into one format that followed the download.
struct FormatExport {
  ExportFormat format = ExportFormat::epub;
  Status status;  // why no book could be exported at all
  std::vector<LibraryBookExport> books;
};

// Everything the end report tells of a download.
struct DownloadEnd {
  const BookList* books = nullptr;
  std::vector<BookOutcome> outcomes;  // per row
  std::vector<BookTally> tallies;     // the library's, after the download (may be empty)
  std::string origin;                 // to make the library's site-relative links whole
  DownloadSummary summary;
  double seconds = 0;
  long peakRssKiB = 0;
  std::vector<FormatExport> exports;
  int exitStatus = 0;
  bool verbose = false;  // the summary line with every count and the peak memory
};

// "3 books, 60 chapters written, 12 already there, 2 failed, 4.2 s, 14.3 chapters/s": the counts
// of a run, with the rarer ones (without text, kept for a merged file, index pages failed, books
// without a directory, stopped) only when there are any; `verbose` names every count and adds
// the peak memory. The rate is of the chapters this run fetched: written, failed and kept.
std::string downloadSummaryLine(const DownloadSummary& summary, double seconds, long peakRssKiB, bool verbose);

// The book lines and the summary line, each ending in "\n" (the exports are not in them). A book
// the run never started says "not started"; one a stop cut short has " (stopped)" after its status.
std::string downloadReportText(const DownloadEnd& end);

// The JSON document and a line break.
std::string downloadReportJson(const DownloadEnd& end);

// The one line (without its line break) that says the site ended the download early, and why:
// "the download ended early: the site stopped answering: ...; run it again to resume".
std::string siteHaltLine(const SiteHalt& halt);

}  // namespace nc::cli
