/*
 * Builds the status report from one call to library.tallies. describeLibrary drops the tallies of
 * other site profiles and hands each kept book to describeBook for its lines and JSON object. It
 * then sums the counts into the report and ends with the totals line and the summary object. The
 * text follows the tallies' order, and each book's failure lines come right after its own line.
 * The summed counts are what anyFailure reads.
 */
#include "cli/library_status.h"

#include <vector>

#include "cli/counted.h"
#include "cli/terminal_field.h"

namespace nc::cli {
namespace {

// Joined with slashes: 5 written and 1 failed of 8 gives "5/1/8".
std::string counts(std::size_t written, std::size_t failed, std::size_t total) {
  return std::to_string(written) + "/" + std::to_string(failed) + "/" + std::to_string(total);
}

// One book's lines, and its JSON object.
boost::json::object describeBook(const BookTally& tally, ChapterUrls& urls, LibraryReport& report) {
  const LibraryBook& book = tally.book;
  report.text += escapeField(book.title) + "\t" + counts(tally.written, tally.failed, tally.total) + "\t" +
                 escapeField(book.directoryName) + "\n";
  boost::json::object json{{"title", book.title},
                           {"url", book.sourceUrl},
                           {"directory", book.directoryName},
                           {"written", tally.written},
                           {"failed", tally.failed},
                           {"total", tally.total},
                           {"notFetched", tally.total - tally.written - tally.failed},
                           {"indexFailure", nullptr}};
  // An empty lastFailure means the index page did not fail the last time; otherwise the index line
  // comes before the chapter lines.
  if (!book.lastFailure.empty()) {
    report.text += "\tindex\t" + escapeField(book.sourceUrl) + "\t" + escapeField(book.lastFailure) + "\n";
    json["indexFailure"] = book.lastFailure;
  }
  boost::json::array failedChapters;
  for (const LibraryChapter& chapter : tally.failedChapters) {
    const std::string url = urls.of(book, chapter.url);
    report.text += "\t" + std::to_string(chapter.position) + "\t" + escapeField(url) + "\t" +
                   escapeField(chapter.lastFailure) + "\n";
    failedChapters.push_back({{"position", chapter.position}, {"url", url}, {"reason", chapter.lastFailure}});
  }
  json["failedChapters"] = std::move(failedChapters);
  return json;
}

}  // namespace

Status describeLibrary(BookLibrary& library, const std::optional<std::string>& siteProfile, ChapterUrls& urls,
                       LibraryReport& report) {
  // Cleared first, so the counts and text of an earlier call are not added to.
  report = LibraryReport();
  std::vector<BookTally> tallies;
  if (Status read = library.tallies(tallies); !read.isOk()) return read;
  boost::json::array books;
  for (const BookTally& tally : tallies) {
    // The profile is matched as exact TOML text against what the book recorded.
    if (siteProfile && tally.book.siteProfile != *siteProfile) continue;
    books.push_back(describeBook(tally, urls, report));
    ++report.books;
    report.written += tally.written;
    report.failed += tally.failed;
    report.total += tally.total;
    if (!tally.book.lastFailure.empty()) ++report.indexPagesFailed;
  }
  report.json["books"] = std::move(books);
  report.json["summary"] = {{"books", report.books},
                            {"chapters", report.total},
                            {"written", report.written},
                            {"failed", report.failed},
                            {"notFetched", report.total - report.written - report.failed},
                            {"indexPagesFailed", report.indexPagesFailed}};
  // With 10 chapters, 6 written and 1 failed, the tail reads "6 written, 1 failed, 3 not fetched
  // yet".
  report.text += counted(report.books, "book") + ", " + counted(report.total, "chapter") + ": " +
                 std::to_string(report.written) + " written, " + std::to_string(report.failed) + " failed, " +
                 std::to_string(report.total - report.written - report.failed) + " not fetched yet";
  // The index part is appended only when some index page failed, so a clean library's line ends at
  // "not fetched yet".
  if (report.indexPagesFailed > 0) report.text += ", " + counted(report.indexPagesFailed, "index page") + " failed";
  report.text += "\n";
  return Status::ok();
}

}  // namespace nc::cli
