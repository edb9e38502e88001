// The note of what failed in a book, as the window shows it beside the book's status.
#include <gtest/gtest.h>

#include <algorithm>

#include "messages/failure_notes.h"

namespace nc {
namespace {

LibraryChapter failedChapter(std::int64_t position, std::string title) {
  LibraryChapter chapter;
  chapter.position = position;
  chapter.url = "/b/" + std::to_string(position);
  chapter.title = std::move(title);
  chapter.state = ChapterState::failed;
  chapter.lastFailure = "HTTP 503";
  return chapter;
}

TEST(FailureNotesTest, NamesTheIndexAndEachChapterWithItsReason) {
  BookTally tally;
  EXPECT_EQ(failureNote(tally), "");
  tally.book.lastFailure = "timed out";
  tally.failedChapters = {failedChapter(3, "第三章"), failedChapter(7, "")};
  EXPECT_EQ(failureNote(tally), "目录页：timed out\n第3章 第三章：HTTP 503\n第7章 /b/7：HTTP 503");
}

TEST(FailureNotesTest, ALongListIsCutWithTheCountOfTheRest) {
  BookTally tally;
  for (int position = 1; position <= 25; ++position) tally.failedChapters.push_back(failedChapter(position, "章"));
  const std::string note = failureNote(tally);
  EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), static_cast<long>(kNotedChapters));
  EXPECT_NE(note.find("第20章 章：HTTP 503\n……另有 5 章失败"), std::string::npos) << note;
}

}  // namespace
}  // namespace nc
