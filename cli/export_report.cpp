/*
 * Turns each book's export result into its report lines and JSON object, and tallies written
 * books, failed books and left-out chapters on the report it is handed. A failed book gets no
 * file, no chapter count and no left-out entries. A written book lists each left-out chapter, with
 * its URL made whole through the urls helper.
 */
#include "cli/export_report.h"

#include "cli/terminal_field.h"

namespace nc::cli {

void describeExports(const std::vector<LibraryBookExport>& exports, ChapterUrls& urls, ExportReport& report) {
  for (const LibraryBookExport& entry : exports) {
    report.text += escapeField(entry.book.title) + "\t";
    boost::json::object book{{"title", entry.book.title}, {"file", nullptr}, {"chapters", 0}, {"failure", nullptr}};
    boost::json::array leftOut;
    if (!entry.status.isOk()) {
      report.text += "failed: " + escapeField(entry.status.reason()) + "\n";
      book["failure"] = entry.status.reason();
      ++report.failed;
    } else {
      ++report.written;
      report.text +=
          escapeField(entry.exported.file.string()) + "\t" + std::to_string(entry.exported.chapters) + " chapters\n";
      book["file"] = entry.exported.file.string();
      book["chapters"] = entry.exported.chapters;
      for (const LeftOutChapter& chapter : entry.exported.leftOut) {
        const std::string url = urls.of(entry.book, chapter.url);
        report.text += "\t" + std::to_string(chapter.position) + "\t" + escapeField(url) + "\t" +
                       escapeField(chapter.reason) + "\n";
        leftOut.push_back({{"position", chapter.position}, {"url", url}, {"reason", chapter.reason}});
        ++report.leftOut;
      }
    }
    // Every book object gets a leftOut array, empty for a failed book, so each object carries the
    // same keys.
    book["leftOut"] = std::move(leftOut);
    report.books.push_back(std::move(book));
  }
}

}  // namespace nc::cli
