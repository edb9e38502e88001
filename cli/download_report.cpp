/*
 * Builds what the download prints on standard output when it ends, from a DownloadEnd. The text
 * form has one line per row of the book list, followed by the summary line. The JSON form has one
 * object per row, each joining that row's outcome (matched by position) with the library's tally
 * (matched by source URL), plus the exports and the totals. A single ChapterUrls built from
 * end.origin is shared by the book objects and the export entries to turn site-relative chapter
 * links into whole URLs. Rows beyond end.outcomes are reported with a default BookOutcome, so they
 * read as not started.
 */
#include "cli/download_report.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "cli/chapter_urls.h"
#include "cli/counted.h"
#include "cli/export_report.h"
#include "cli/terminal_field.h"
#include "download/index_url_title.h"
#include "text/code_page.h"

namespace nc::cli {
namespace {

// The chapters a second of the whole run: those a request of this run finished, whether written,
// failed, or fetched for a merged file that a stop kept from being written (a stopped run of
// merged books writes none, and fetched all of those).
double chaptersPerSecond(const DownloadSummary& summary, double seconds) {
  // Chapters already on disk are left out because this run fetched none of them. For example, 60
  // written, 2 failed and 0 kept in 4.2 s gives 62 / 4.2 ≈ 14.8 chapters per second; zero seconds
  // gives 0 instead of dividing by zero.
  const std::size_t finished = summary.chaptersWritten + summary.chaptersFailed + summary.chaptersKept;
  return seconds > 0 ? static_cast<double>(finished) / seconds : 0.0;
}

// The list's title of the book, or, when the list names none, the one its page gave, or, for a
// book never begun (the site ended the download first), the one its URL gives.
std::string reportedTitle(const DownloadEnd& end, std::size_t row) {
  // The title is tried from three sources in turn, and the next is used only when the previous one
  // is empty.
  std::string title = end.books->utf8Cell(row, kColumnTitle);
  if (title.empty() && row < end.outcomes.size()) title = end.outcomes[row].title;
  if (title.empty()) title = titleFromIndexUrl(textToUtf8(end.books->cell(row, kColumnUrl)));
  return title;
}

boost::json::object bookObject(const DownloadEnd& end, std::size_t row,
                               const std::map<std::string, const BookTally*>& tallies, ChapterUrls& urls) {
  const BookList& books = *end.books;
  boost::json::object book;
  const std::string url = textToUtf8(books.cell(row, kColumnUrl));
  // A row past the outcomes gets a default outcome: not started, not finished, all counts zero.
  const BookOutcome outcome = row < end.outcomes.size() ? end.outcomes[row] : BookOutcome();
  book["title"] = reportedTitle(end, row);
  book["url"] = url;
  book["status"] = textToUtf8(books.cell(row, kColumnStatus));
  book["started"] = outcome.started;
  book["finished"] = outcome.finished;
  book["written"] = outcome.counts.written;
  book["alreadyThere"] = outcome.counts.alreadyThere;
  book["failed"] = outcome.counts.failed;
  book["withoutText"] = outcome.counts.withoutText;
  book["kept"] = outcome.counts.kept;
  boost::json::array editedKept;
  for (const std::string& file : outcome.editedKept) editedKept.emplace_back(file);
  book["editedKept"] = std::move(editedKept);
  // An empty failure text becomes JSON null, so readers can test for null rather than for an empty
  // string.
  book["indexFailure"] =
      outcome.indexFailure.empty() ? boost::json::value(nullptr) : boost::json::value(outcome.indexFailure);
  book["fileFailure"] =
      outcome.fileFailure.empty() ? boost::json::value(nullptr) : boost::json::value(outcome.fileFailure);
  boost::json::array failedChapters;
  // Tallies are matched by source URL, not by row; a book the library does not hold gets null for
  // both directory and library, and its failed chapters come only from the unrecorded list below.
  const auto found = tallies.find(url);
  if (found != tallies.end()) {
    const BookTally& tally = *found->second;
    book["directory"] = tally.book.directoryName;
    boost::json::object library;
    library["written"] = tally.written;
    library["failed"] = tally.failed;
    library["total"] = tally.total;
    book["library"] = library;
    for (const LibraryChapter& chapter : tally.failedChapters) {
      boost::json::object failed;
      failed["position"] = chapter.position;
      // The library keeps chapter links that may be relative to the site, and urls.of makes them
      // whole.
      failed["url"] = urls.of(tally.book, chapter.url);
      failed["reason"] = chapter.lastFailure;
      failedChapters.push_back(failed);
    }
  } else {
    book["directory"] = nullptr;
    book["library"] = nullptr;
  }
  // Chapters the library could not keep may be missing from it.
  for (const UnrecordedChapter& chapter : outcome.unrecorded) {
    const bool listed = std::any_of(failedChapters.begin(), failedChapters.end(), [&](const boost::json::value& f) {
      return f.as_object().at("position").to_number<std::int64_t>() == chapter.position;
    });
    if (listed) continue;
    boost::json::object failed;
    failed["position"] = chapter.position;
    failed["url"] = chapter.url;
    failed["reason"] = chapter.failure;
    failedChapters.push_back(failed);
  }
  book["failedChapters"] = failedChapters;
  return book;
}

// The summary line's item for the site's ending the download.
std::string siteHaltItem(SiteHalt::Kind kind) {
  return kind == SiteHalt::Kind::notAnswering ? "site not answering" : "site asks too long a wait";
}

boost::json::value siteHaltValue(const SiteHalt& halt) {
  // A SiteHalt that tests false means the site did not end the download, and it becomes JSON null.
  if (!halt) return nullptr;
  return {{"kind", halt.kind == SiteHalt::Kind::notAnswering ? "notAnswering" : "waitTooLong"},
          {"reason", halt.reason}};
}

boost::json::array exportsArray(const DownloadEnd& end, ChapterUrls& urls) {
  boost::json::array exports;
  // There is one entry per format that was run. "failure" is non-null only when no book could be
  // exported in that format at all; failures of individual books are in "books".
  for (const FormatExport& run : end.exports) {
    ExportReport report;
    describeExports(run.books, urls, report);
    exports.push_back(
        {{"format", std::string(exportFormatName(run.format))},
         {"failure", run.status.isOk() ? boost::json::value(nullptr) : boost::json::value(run.status.reason())},
         {"books", std::move(report.books)}});
  }
  return exports;
}

}  // namespace

std::string downloadSummaryLine(const DownloadSummary& summary, double seconds, long peakRssKiB, bool verbose) {
  std::string line = counted(summary.books, "book") + ", " + counted(summary.chaptersWritten, "chapter") +
                     " written, " + std::to_string(summary.chaptersAlreadyThere) + " already there, " +
                     std::to_string(summary.chaptersFailed) + " failed";
  // These counts appear in the line only when they are non-zero, unless verbose is set, which
  // names every one of them, zeros included.
  const struct {
    std::size_t count;
    const char* what;
  } rarer[] = {{summary.chaptersEmpty, " without text"},
               {summary.chaptersKept, " kept for a merged file"},
               {summary.indexPagesFailed, " index pages failed"},
               {summary.booksFailed, " books without a directory"}};
  for (const auto& count : rarer) {
    if (verbose || count.count > 0) line += ", " + std::to_string(count.count) + count.what;
  }
  if (summary.stopped) line += ", stopped";
  if (summary.siteHalt) line += ", " + siteHaltItem(summary.siteHalt.kind);
  // snprintf truncates rather than overflows if the figures ever exceed the 96 bytes; a typical
  // result is ", 4.20 s, 14.8 chapters/s".
  char figures[96];
  std::snprintf(figures, sizeof figures, ", %.2f s, %.1f chapters/s", seconds, chaptersPerSecond(summary, seconds));
  line += figures;
  if (verbose) line += ", peak RSS " + std::to_string(peakRssKiB) + " KiB";
  return line;
}

std::string downloadReportText(const DownloadEnd& end) {
  std::string text;
  for (std::size_t row = 0; row < end.books->rowCount(); ++row) {
    const BookOutcome outcome = row < end.outcomes.size() ? end.outcomes[row] : BookOutcome();
    std::string status = textToUtf8(end.books->cell(row, kColumnStatus));
    // The run's own outcome decides "not started", whatever the status cell still shows from an
    // earlier run.
    if (!outcome.started) status = "not started";
    if (outcome.stopped) status += " (stopped)";
    // Both fields are escaped, so a tab or line break inside a title cannot split the
    // TITLE<tab>STATUS line.
    text += escapeField(reportedTitle(end, row)) + "\t" + escapeField(status) + "\n";
  }
  return text + downloadSummaryLine(end.summary, end.seconds, end.peakRssKiB, end.verbose) + "\n";
}

std::string siteHaltLine(const SiteHalt& halt) {
  // Only a wait the site asked for adds "later"; a site that stopped answering can be retried at
  // once.
  const bool later = halt.kind == SiteHalt::Kind::waitTooLong;
  return "the download ended early: " + halt.reason + "; run it again" + (later ? " later" : "") + " to resume";
}

std::string downloadReportJson(const DownloadEnd& end) {
  std::map<std::string, const BookTally*> tallies;
  // When two tallies share a source URL, the later one replaces the earlier in the map.
  for (const BookTally& tally : end.tallies) tallies[tally.book.sourceUrl] = &tally;
  boost::json::array books;
  ChapterUrls urls(end.origin);
  for (std::size_t row = 0; row < end.books->rowCount(); ++row) books.push_back(bookObject(end, row, tallies, urls));
  const DownloadSummary& summary = end.summary;
  boost::json::object totals;
  totals["books"] = summary.books;
  totals["chaptersWritten"] = summary.chaptersWritten;
  totals["chaptersAlreadyThere"] = summary.chaptersAlreadyThere;
  totals["chaptersFailed"] = summary.chaptersFailed;
  totals["chaptersWithoutText"] = summary.chaptersEmpty;
  totals["chaptersKept"] = summary.chaptersKept;
  totals["indexPagesFailed"] = summary.indexPagesFailed;
  totals["booksWithoutDirectory"] = summary.booksFailed;
  totals["linksRefused"] = summary.linksRefused;
  totals["stopped"] = summary.stopped;
  totals["siteHalt"] = siteHaltValue(summary.siteHalt);
  totals["seconds"] = end.seconds;
  totals["chaptersPerSecond"] = chaptersPerSecond(summary, end.seconds);
  totals["exitStatus"] = end.exitStatus;
  boost::json::object document;
  document["books"] = books;
  document["exports"] = exportsArray(end, urls);
  document["summary"] = totals;
  // The document is serialized compactly on a single line, and the trailing newline ends it like
  // the text form.
  return boost::json::serialize(document) + "\n";
}

}  // namespace nc::cli
