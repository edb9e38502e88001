#include "cli/library_status.h"

#include <cstdio>
#include <vector>

namespace nc::cli {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

// `field` with "\" and every ASCII control character escaped (UTF-8 sequences stay as they are).
std::string escapeField(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < kFirstPrintable || byte == kDelete) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// "1 book", "2 books".
std::string counted(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string counts(std::size_t written, std::size_t failed, std::size_t total) {
  return std::to_string(written) + "/" + std::to_string(failed) + "/" + std::to_string(total);
}

}  // namespace

Status describeLibrary(BookLibrary& library, LibraryReport& report) {
  report = LibraryReport();
  std::vector<BookTally> tallies;
  if (Status read = library.tallies(tallies); !read.isOk()) return read;
  for (const BookTally& tally : tallies) {
    report.text += escapeField(tally.book.title) + "\t" + counts(tally.written, tally.failed, tally.total) + "\t" +
                   escapeField(tally.book.directoryName) + "\n";
    ++report.books;
    report.written += tally.written;
    report.failed += tally.failed;
    report.total += tally.total;
    if (!tally.book.lastFailure.empty()) {
      ++report.indexPagesFailed;
      report.text += "\tindex\t" + escapeField(tally.book.sourceUrl) + "\t" + escapeField(tally.book.lastFailure) +
                     "\n";
    }
    for (const LibraryChapter& chapter : tally.failedChapters) {
      report.text += "\t" + std::to_string(chapter.position) + "\t" + escapeField(chapter.url) + "\t" +
                     escapeField(chapter.lastFailure) + "\n";
    }
  }
  report.text += counted(report.books, "book") + ", " + counted(report.total, "chapter") + ": " +
                 std::to_string(report.written) + " written, " +
                 std::to_string(report.failed) + " failed, " +
                 std::to_string(report.total - report.written - report.failed) + " not fetched yet";
  if (report.indexPagesFailed > 0) report.text += ", " + counted(report.indexPagesFailed, "index page") + " failed";
  report.text += "\n";
  return Status::ok();
}

}  // namespace nc::cli
