#include "cli/library_status.h"

#include <vector>

#include "cli/terminal_field.h"

namespace nc::cli {
namespace {

// "1 book", "2 books".
std::string counted(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string counts(std::size_t written, std::size_t failed, std::size_t total) {
  return std::to_string(written) + "/" + std::to_string(failed) + "/" + std::to_string(total);
}

}  // namespace

Status describeLibrary(BookLibrary& library, const std::optional<std::string>& siteProfile, LibraryReport& report) {
  report = LibraryReport();
  std::vector<BookTally> tallies;
  if (Status read = library.tallies(tallies); !read.isOk()) return read;
  for (const BookTally& tally : tallies) {
    if (siteProfile && tally.book.siteProfile != *siteProfile) continue;
    report.text += escapeField(tally.book.title) + "\t" + counts(tally.written, tally.failed, tally.total) + "\t" +
                   escapeField(tally.book.directoryName) + "\n";
    ++report.books;
    report.written += tally.written;
    report.failed += tally.failed;
    report.total += tally.total;
    if (!tally.book.lastFailure.empty()) {
      ++report.indexPagesFailed;
      report.text +=
          "\tindex\t" + escapeField(tally.book.sourceUrl) + "\t" + escapeField(tally.book.lastFailure) + "\n";
    }
    for (const LibraryChapter& chapter : tally.failedChapters) {
      report.text += "\t" + std::to_string(chapter.position) + "\t" + escapeField(chapter.url) + "\t" +
                     escapeField(chapter.lastFailure) + "\n";
    }
  }
  report.text += counted(report.books, "book") + ", " + counted(report.total, "chapter") + ": " +
                 std::to_string(report.written) + " written, " + std::to_string(report.failed) + " failed, " +
                 std::to_string(report.total - report.written - report.failed) + " not fetched yet";
  if (report.indexPagesFailed > 0) report.text += ", " + counted(report.indexPagesFailed, "index page") + " failed";
  report.text += "\n";
  return Status::ok();
}

}  // namespace nc::cli
