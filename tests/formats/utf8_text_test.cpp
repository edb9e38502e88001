#include "formats/utf8_text.h"

#include <gtest/gtest.h>

#include "tests/support/library_seed.h"
#include "text/valid_utf8.h"

namespace nc {
namespace {

using testing::chapterText;

TEST(Utf8TextTest, TitleAuthorThenEachChapterUnderItsHeading) {
  ExportBook book;
  book.title = "书名";
  book.author = "作者";
  book.chapters = {
      {1, "第一章", chapterText({"　　甲", "　　乙"})}, {2, "第二章", ""}, {4, "第四章", chapterText({"丁"})}};
  std::string text;
  ASSERT_TRUE(renderUtf8Text(book, text).isOk());
  EXPECT_EQ(text,
            "书名\r\n作者：作者\r\n"
            "\r\n第一章\r\n\r\n　　甲\r\n\r\n　　乙\r\n"
            "\r\n第二章\r\n"
            "\r\n第四章\r\n\r\n丁\r\n");

  book.author.clear();  // no author: no author line
  ASSERT_TRUE(renderUtf8Text(book, text).isOk());
  const std::string start = "书名\r\n\r\n第一章\r\n";
  EXPECT_EQ(text.substr(0, start.size()), start);
}

TEST(Utf8TextTest, EveryCharacterTheSiteSentComesBackAsItWas) {
  // Characters code page 936 lacks, markup characters and control characters: the text file
  // is the one format that keeps them all, byte for byte.
  const std::vector<ExportChapter> chapters = {
      {1, "😀 表情 <&>", chapterText({"emoji 😀👨‍👩‍👧 and 𠀀𪚥𫠝", "A < B && \"C\" > 'D'"})},
      {2, "控制\x01字符", chapterText({"bell\x07 tab\t DEL\x7F C1\xC2\x85", "noncharacter \xEF\xBF\xBE"})},
      {3, "末章", chapterText({"€ ½ ﬁ ㊣ 龘"})},
  };
  ExportBook book;
  book.title = "书 <&> 𠀀";
  book.author = "作者😀";
  book.chapters = chapters;
  std::string text;
  ASSERT_TRUE(renderUtf8Text(book, text).isOk());
  ASSERT_TRUE(isValidUtf8(text));
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");  // no byte-order mark

  // Read back: each chapter's heading line and text, in order, right after the one before.
  std::size_t at = text.find("\r\n", text.find("作者😀"));
  ASSERT_EQ(text.substr(0, at), "书 <&> 𠀀\r\n作者：作者😀");
  at += 2;
  for (const ExportChapter& chapter : chapters) {
    const std::string expected = "\r\n" + chapter.title + chapter.text + "\r\n";
    ASSERT_EQ(text.substr(at, expected.size()), expected) << chapter.position;
    at += expected.size();
  }
  EXPECT_EQ(at, text.size());
}

}  // namespace
}  // namespace nc
