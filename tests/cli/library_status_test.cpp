#include "cli/library_status.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nc::cli {
namespace {

// One chapter as a case sets it up: its link and what its last try gave (pending: never tried).
struct ChapterSetup {
  std::string url;
  ChapterState state = ChapterState::pending;
  std::string failure;
};

struct BookSetup {
  std::string title;
  std::string directoryName;
  std::vector<ChapterSetup> chapters;
};

struct StatusCase {
  const char* name;
  std::vector<BookSetup> books;
  std::string expected;
};

void fill(BookLibrary& library, const std::vector<BookSetup>& books) {
  for (const BookSetup& setup : books) {
    BookSource source;
    source.sourceUrl = "https://site/" + setup.directoryName + "/";
    source.title = setup.title;
    source.directoryName = setup.directoryName;
    for (const ChapterSetup& chapter : setup.chapters) source.chapterUrls.push_back(chapter.url);
    MergedBook merged;
    ASSERT_TRUE(library.mergeBook(source, merged).isOk());
    for (std::size_t i = 0; i < setup.chapters.size(); ++i) {
      const ChapterSetup& chapter = setup.chapters[i];
      if (chapter.state == ChapterState::pending) continue;
      ChapterRecord record;
      record.position = merged.chapters[i].position;
      record.state = chapter.state;
      record.title = "第" + std::to_string(record.position) + "章";
      if (chapter.state == ChapterState::written) record.fileName = record.title;
      record.text = "正文";
      record.failure = chapter.failure;
      ASSERT_TRUE(library.recordChapter(merged.book.id, record).isOk());
    }
  }
}

TEST(LibraryStatusTest, BooksCountsFailuresAndTotal) {
  const StatusCase cases[] = {
      {"empty library", {}, "0 books, 0 chapters: 0 written, 0 failed, 0 not fetched yet\n"},
      {"one complete book",
       {{"书名", "书名", {{"/b/1/1.html", ChapterState::written, ""}, {"/b/1/2.html", ChapterState::written, ""}}}},
       "书名\t2/0/2\t书名\n"
       "1 book, 2 chapters: 2 written, 0 failed, 0 not fetched yet\n"},
      {"failed chapters below their book, in reading order; pending ones only counted",
       {{"甲",
         "甲",
         {{"/b/1/1.html", ChapterState::written, ""},
          {"/b/1/2.html", ChapterState::failed, "HTTP 500"},
          {"/b/1/3.html", ChapterState::pending, ""},
          {"/b/1/4.html", ChapterState::failed, "cannot write 甲/第4章.txt: No space left on device"}}},
        {"乙", "乙", {{"/b/2/1.html", ChapterState::fetched, ""}}}},
       "甲\t1/2/4\t甲\n"
       "\t2\t/b/1/2.html\tHTTP 500\n"
       "\t4\t/b/1/4.html\tcannot write 甲/第4章.txt: No space left on device\n"
       "乙\t1/0/1\t乙\n"
       "2 books, 5 chapters: 2 written, 2 failed, 1 not fetched yet\n"},
      {"a book whose index listed nothing",
       {{"空", "空", {}}},
       "空\t0/0/0\t空\n"
       "1 book, 0 chapters: 0 written, 0 failed, 0 not fetched yet\n"},
      {"control characters and backslashes cannot break a line or reach the terminal",
       {{"控制\x01字符\x1F书\t\x1B[2J\\",
         "控制_字符_书",
         {{"/b/\n1.html", ChapterState::failed, "line one\r\nline two\x7F"}}}},
       "控制\\x01字符\\x1F书\\t\\x1B[2J\\\\\t0/1/1\t控制_字符_书\n"
       "\t1\t/b/\\n1.html\tline one\\r\\nline two\\x7F\n"
       "1 book, 1 chapter: 0 written, 1 failed, 0 not fetched yet\n"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    Status failure;
    const std::unique_ptr<BookLibrary> library = BookLibrary::openInMemory(failure);
    ASSERT_TRUE(library) << failure.reason();
    fill(*library, c.books);
    LibraryReport report;
    ASSERT_TRUE(describeLibrary(*library, report).isOk());
    EXPECT_EQ(report.text, c.expected);
    std::size_t failed = 0;
    for (const BookSetup& book : c.books) {
      for (const ChapterSetup& chapter : book.chapters) failed += chapter.state == ChapterState::failed ? 1 : 0;
    }
    EXPECT_EQ(report.failed, failed);
  }
}

}  // namespace
}  // namespace nc::cli
