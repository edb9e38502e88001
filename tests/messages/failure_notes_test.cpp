// What the library tells the window of a book: the note of what failed, as the window shows it
// beside the book's status, and the status a restarted window shows for it.
#include <gtest/gtest.h>

#include <algorithm>

#include "messages/failure_notes.h"
#include "text/code_page.h"

namespace nc {
namespace {

// The reason "HTTP 503" appears in each chapter line as 服务器错误 followed by the reason in
// parentheses.
LibraryChapter failedChapter(std::int64_t position, std::string title) {
  LibraryChapter chapter;
  chapter.position = position;
  chapter.url = "/b/" + std::to_string(position);
  chapter.title = std::move(title);
  chapter.state = ChapterState::failed;
  chapter.lastFailure = "HTTP 503";
  return chapter;
}

TEST(FailureNotesTest, NamesTheIndexAndEachChapterWithItsReasonInChinese) {
  BookTally tally;
  // A tally with no index failure and no failed chapters gives an empty note.
  EXPECT_EQ(failureNote(tally), "");
  tally.book.lastFailure = "no response: timed out after 30 s";
  // Chapter 7 has no title, so its line names it by its URL instead.
  tally.failedChapters = {failedChapter(3, "第三章"), failedChapter(7, "")};
  // The index line comes first, then one line per chapter as 第N章 with its title or URL, joined by
  // newlines with none after the last.
  EXPECT_EQ(failureNote(tally),
            "目录页：超时（no response: timed out after 30 s）\n"
            "第3章 第三章：服务器错误（HTTP 503）\n"
            "第7章 /b/7：服务器错误（HTTP 503）");
}

TEST(FailureNotesTest, ALongListIsCutWithTheCountOfTheRest) {
  BookTally tally;
  for (int position = 1; position <= 25; ++position) tally.failedChapters.push_back(failedChapter(position, "章"));
  const std::string note = failureNote(tally);
  // With 25 failures the note has kNotedChapters newlines: one after each noted chapter line and
  // none after the line with the remaining count. The expected text shows chapter 20 followed by 5
  // remaining.
  EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), static_cast<long>(kNotedChapters));
  EXPECT_NE(note.find("第20章 章：服务器错误（HTTP 503）\n……另有 5 章失败"), std::string::npos) << note;
}

// The count shown is written plus failed. For example, 19 written and 1 failed shows 20 / 20 with
// the failure in parentheses. Nothing fetched gives an empty status, unless the index failed.
TEST(FailureNotesTest, TheStatusOfABookIsWhatItsDownloadLeft) {
  const struct {
    const char* name;
    std::size_t written, failed, total;
    const char* chapterTotal;
    const char* indexFailure;
    const char* status;
  } cases[] = {
      {"all written", 20, 0, 20, "20", "", "当前下载：20 / 20 章节总数"},
      {"some failed", 19, 1, 20, "20", "", "当前下载：20 / 20 章节总数（1 章下载失败）"},
      {"stopped half way", 8, 0, 20, "20", "", "当前下载：8 / 20 章节总数"},
      {"no named total", 3, 0, 3, "", "", "当前下载：3 / 3 章节总数"},
      {"nothing fetched yet", 0, 0, 20, "20", "", ""},
      {"index never loaded", 0, 0, 0, "", "HTTP 500", "此小说已被删除或无法下载"},
      {"crawled only", 0, 0, 0, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BookTally tally;
    tally.written = c.written;
    tally.failed = c.failed;
    tally.total = c.total;
    // Where chapterTotal is empty, the status still shows the tally's total, as the "no named
    // total" case gives 3 / 3.
    tally.book.chapterTotal = c.chapterTotal;
    tally.book.lastFailure = c.indexFailure;
    // The result goes through textToUtf8 before it is compared with the UTF-8 expectations.
    EXPECT_EQ(textToUtf8(libraryStatusText(tally)), c.status);
  }
}

}  // namespace
}  // namespace nc
