/*
 * Checks how readExportBook turns a seeded library book into an export. It covers title, author,
 * intro and source URL, the chapters with text in position order, the others listed with their
 * reason, and a date taken from the chapters kept. A second test pins chapterParagraphs, which
 * splits chapter text on blank-line separators.
 */
#include "formats/export_book.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/library_seed.h"

namespace nc {
namespace {

using testing::chapterText;

TEST(ExportBookTest, ChaptersWithTextComeInOrderAndTheOthersAreListedWithTheirReason) {
  auto library = testing::libraryOf(BookLibrary::openInMemory());
  ASSERT_TRUE(library);
  testing::BookSetup setup;
  setup.title = "  ";  // no title: the directory name stands in
  setup.directoryName = "目录名";
  setup.author = "作者";
  setup.intro = "简介";
  // Positions 1 to 6: 1, 3 and 4 have text; 2 failed, 5 is pending, and 6 is overwritten below.
  setup.chapters = {
      testing::written("一", chapterText({"甲", "乙"})),
      testing::failed("HTTP 503"),
      testing::fetched("三", chapterText({"丙"})),
      testing::written("", ""),  // no title, no paragraph
      testing::pending(),
      testing::written("六", chapterText({"己"})),
  };
  const LibraryBook recorded = testing::addBook(*library, setup);
  ASSERT_NE(recorded.id, 0);
  // The sixth chapter fails on a later try: its earlier text is not the chapter as it stands.
  ChapterRecord later;
  later.position = 6;
  later.failure = "connection reset";
  // Recording a failure for position 6 moves it to the left-out list with the new reason, while
  // its title stays.
  ASSERT_TRUE(library->recordChapter(recorded.id, later).isOk());

  ExportBook book;
  ASSERT_TRUE(readExportBook(*library, recorded, book).isOk());
  EXPECT_EQ(book.title, "目录名");
  EXPECT_EQ(book.author, "作者");
  EXPECT_EQ(book.intro, "简介");
  EXPECT_EQ(book.sourceUrl, setup.url);

  std::vector<std::tuple<std::int64_t, std::string, std::string>> chapters;
  for (const ExportChapter& chapter : book.chapters)
    chapters.emplace_back(chapter.position, chapter.title, chapter.text);
  // Each paragraph is preceded by CR LF CR LF. Chapter 4 has no title, so its position stands in,
  // and it has no text.
  EXPECT_EQ(chapters, (std::vector<std::tuple<std::int64_t, std::string, std::string>>{
                          {1, "一", "\r\n\r\n甲\r\n\r\n乙"}, {3, "三", "\r\n\r\n丙"}, {4, "4", ""}}));

  std::vector<std::tuple<std::int64_t, std::string, std::string, ChapterState, std::string>> leftOut;
  for (const LeftOutChapter& chapter : book.leftOut) {
    leftOut.emplace_back(chapter.position, chapter.url, chapter.title, chapter.state, chapter.reason);
  }
  // Left-out chapters keep position order, and the pending one gets the reason "not fetched yet".
  EXPECT_EQ(leftOut, (std::vector<std::tuple<std::int64_t, std::string, std::string, ChapterState, std::string>>{
                         {2, "/c/2.html", "", ChapterState::failed, "HTTP 503"},
                         {5, "/c/5.html", "", ChapterState::pending, "not fetched yet"},
                         {6, "/c/6.html", "六", ChapterState::failed, "connection reset"}}));

  // Dated by the latest fetch of a chapter it holds.
  std::vector<LibraryChapter> all;
  ASSERT_TRUE(library->chapters(recorded.id, all).isOk());
  // Only chapters with text are scanned, matching what the export keeps.
  std::int64_t latest = 0;
  for (const LibraryChapter& chapter : all) {
    if (chapter.hasText()) latest = std::max(latest, chapter.fetchedAt);
  }
  EXPECT_GT(latest, 0);
  EXPECT_EQ(book.modified, latest);
}

TEST(ExportBookTest, ParagraphsAreThePartsBetweenSeparators) {
  using Paragraphs = std::vector<std::string_view>;
  // Empty parts vanish, so leading, trailing and doubled separators give nothing. A single CR LF
  // stays inside a paragraph, and of three CR LF the first two form the separator, leaving
  // "\r\n甲".
  const std::pair<std::string, Paragraphs> cases[] = {
      {"", {}},
      {"\r\n\r\n", {}},
      {"\r\n\r\n甲", {"甲"}},
      {"\r\n\r\n甲\r\n\r\n\r\n\r\n乙\r\n\r\n", {"甲", "乙"}},
      {"甲\r\n\r\n乙", {"甲", "乙"}},
      {"\r\n\r\n甲\r\n乙\r\n", {"甲\r\n乙\r\n"}},
      {"\r\n\r\n\r\n甲", {"\r\n甲"}},
  };
  for (const auto& [text, paragraphs] : cases) EXPECT_EQ(chapterParagraphs(text), paragraphs) << text;
}

}  // namespace
}  // namespace nc
