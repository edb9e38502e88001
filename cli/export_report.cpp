#include "cli/export_report.h"

#include "cli/terminal_field.h"

namespace nc::cli {

void describeExports(const std::vector<LibraryBookExport>& exports, ExportReport& report) {
  for (const LibraryBookExport& entry : exports) {
    report.text += escapeField(entry.book.title) + "\t";
    if (!entry.status.isOk()) {
      report.text += "failed: " + escapeField(entry.status.reason()) + "\n";
      ++report.failed;
      continue;
    }
    ++report.written;
    report.text +=
        escapeField(entry.exported.file.string()) + "\t" + std::to_string(entry.exported.chapters) + " chapters\n";
    for (const LeftOutChapter& chapter : entry.exported.leftOut) {
      report.text += "\t" + std::to_string(chapter.position) + "\t" + escapeField(chapter.url) + "\t" +
                     escapeField(chapter.reason) + "\n";
      ++report.leftOut;
    }
  }
}

}  // namespace nc::cli
