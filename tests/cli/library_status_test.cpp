/*
 * Tests how books stored in an in-memory library are described as text. Each book gets a line with
 * its title, its written/failed/total counts and its directory, followed by one line per failed
 * chapter in reading order. A closing line sums books and chapter states. `tried` and `book` build
 * the seed data that `testing::addBook` stores. Every case opens a fresh library, runs
 * `describeLibrary` once, and checks both the text and the failed count, which is recounted from
 * the setups.
 */
#include "cli/library_status.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/library_seed.h"

namespace nc::cli {
namespace {

// The chapter at `url` whose last try gave `state` (with `failure` when it failed).
testing::ChapterSetup tried(std::string url, ChapterState state, std::string failure = "") {
  // The chapter title is left empty here. `book` fills it in by place for every chapter that was
  // tried.
  return {"", state, "正文", std::move(failure), "", std::move(url)};
}

// A book of the cases, with an index URL of its own; each tried chapter is titled by its place.
testing::BookSetup book(std::string title, std::string directoryName, std::vector<testing::ChapterSetup> chapters) {
  testing::BookSetup setup;
  // The index URL is built from the directory name, so each book of a case gets its own URL.
  setup.url = "https://site/" + directoryName + "/";
  setup.title = std::move(title);
  setup.directoryName = std::move(directoryName);
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    // Pending chapters keep an empty title. Others are named by their 1-based place, so the fourth
    // chapter becomes 第4章.
    if (chapters[i].state != ChapterState::pending) chapters[i].title = "第" + std::to_string(i + 1) + "章";
  }
  setup.chapters = std::move(chapters);
  return setup;
}

struct StatusCase {
  const char* name;
  std::vector<testing::BookSetup> books;
  std::string expected;
};

// A fetched chapter counts as written: 乙 shows 1/0/1, and the summary counts 2 written. Failed
// chapters show their position, the URL expanded against the `urls` origin, and the reason.
// Control characters and backslashes are escaped, and the URL holding a newline is printed
// unexpanded.
TEST(LibraryStatusTest, BooksCountsFailuresAndTotal) {
  const StatusCase cases[] = {
      {"empty library", {}, "0 books, 0 chapters: 0 written, 0 failed, 0 not fetched yet\n"},
      {"one complete book",
       {book("书名", "书名",
             {tried("/b/1/1.html", ChapterState::written), tried("/b/1/2.html", ChapterState::written)})},
       "书名\t2/0/2\t书名\n"
       "1 book, 2 chapters: 2 written, 0 failed, 0 not fetched yet\n"},
      {"failed chapters below their book, in reading order; pending ones only counted",
       {book("甲", "甲",
             {tried("/b/1/1.html", ChapterState::written), tried("/b/1/2.html", ChapterState::failed, "HTTP 500"),
              tried("/b/1/3.html", ChapterState::pending),
              tried("/b/1/4.html", ChapterState::failed, "cannot write 甲/第4章.txt: No space left on device")}),
        book("乙", "乙", {tried("/b/2/1.html", ChapterState::fetched)})},
       "甲\t1/2/4\t甲\n"
       "\t2\thttps://s.test/b/1/2.html\tHTTP 500\n"
       "\t4\thttps://s.test/b/1/4.html\tcannot write 甲/第4章.txt: No space left on device\n"
       "乙\t1/0/1\t乙\n"
       "2 books, 5 chapters: 2 written, 2 failed, 1 not fetched yet\n"},
      {"a book whose index listed nothing",
       {book("空", "空", {})},
       "空\t0/0/0\t空\n"
       "1 book, 0 chapters: 0 written, 0 failed, 0 not fetched yet\n"},
      {"control characters and backslashes cannot break a line or reach the terminal",
       {book("控制\x01字符\x1F书\t\x1B[2J\\", "控制_字符_书",
             {tried("/b/\n1.html", ChapterState::failed, "line one\r\nline two\x7F")})},
       "控制\\x01字符\\x1F书\\t\\x1B[2J\\\\\t0/1/1\t控制_字符_书\n"
       "\t1\t/b/\\n1.html\tline one\\r\\nline two\\x7F\n"
       "1 book, 1 chapter: 0 written, 1 failed, 0 not fetched yet\n"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh library for each case keeps books from one case out of the next.
    const std::unique_ptr<BookLibrary> library = testing::libraryOf(BookLibrary::openInMemory());
    ASSERT_TRUE(library);
    for (const testing::BookSetup& setup : c.books) ASSERT_NE(testing::addBook(*library, setup).id, 0);
    LibraryReport report;
    ChapterUrls urls("https://s.test");
    ASSERT_TRUE(describeLibrary(*library, std::nullopt, urls, report).isOk());
    EXPECT_EQ(report.text, c.expected);
    // The expected failed count is recounted from the setups rather than hard-coded, so the
    // report's counter is checked against every failed chapter seeded.
    std::size_t failed = 0;
    for (const testing::BookSetup& setup : c.books) {
      for (const testing::ChapterSetup& chapter : setup.chapters)
        failed += chapter.state == ChapterState::failed ? 1 : 0;
    }
    EXPECT_EQ(report.failed, failed);
  }
}

}  // namespace
}  // namespace nc::cli
