// What the command line prints of an export: a line per book, the chapters left out below it.
#include <gtest/gtest.h>

#include "cli/export_report.h"

namespace nc::cli {
namespace {

TEST(ExportReportTest, ListsFilesFailuresAndLeftOutChapters) {
  std::vector<LibraryBookExport> exports(2);
  exports[0].book.title = "书\t一";
  exports[0].exported.file = "/d/书一/书一.epub";
  exports[0].exported.chapters = 2;
  LeftOutChapter missing;
  missing.position = 3;
  missing.url = "/b/3";
  missing.reason = "HTTP 503";
  exports[0].exported.leftOut = {missing};
  exports[1].book.title = "书二";
  exports[1].status = Status::failure("no chapter has a text yet");

  ExportReport report;
  ChapterUrls urls("https://s.test");
  describeExports(exports, urls, report);
  EXPECT_EQ(report.text,
            "书\\t一\t/d/书一/书一.epub\t2 chapters\n"
            "\t3\thttps://s.test/b/3\tHTTP 503\n"
            "书二\tfailed: no chapter has a text yet\n");
  EXPECT_EQ(report.written, 1u);
  EXPECT_EQ(report.failed, 1u);
  EXPECT_EQ(report.leftOut, 1u);
  EXPECT_FALSE(report.complete());
}

}  // namespace
}  // namespace nc::cli
