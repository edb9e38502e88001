// The truth behind the HTML fixture sites, and the small text tools their pages are written with.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "demo-site/chinese_prose.h"
#include "demo-site/entity_text.h"
#include "demo-site/gbk_encoding.h"
#include "demo-site/novel_library.h"
#include "demo-site/url_pattern.h"

namespace nc::demo {
namespace {

ContentOptions smallLibrary() {
  ContentOptions options;
  options.pagesPerCategory = 2;
  options.booksPerPage = 4;
  options.chaptersPerBook = 32;
  options.paragraphsPerChapter = 5;
  options.paragraphChars = 30;
  return options;
}

TEST(NovelLibraryTest, ChapterIdsNameEachChapterOnceButNotInReadingOrder) {
  const NovelLibrary library(smallLibrary());
  for (int bookId : {1, kShortBookId, library.bookCount()}) {
    const int chapters = library.chapterCount(bookId);
    std::set<int> ids;
    for (int position = 1; position <= chapters; ++position) {
      const int id = library.chapterId(bookId, position);
      ids.insert(id);
      EXPECT_EQ(library.positionOfChapter(bookId, id), position);
    }
    EXPECT_EQ(static_cast<int>(ids.size()), chapters) << bookId;
    EXPECT_GT(library.chapterId(bookId, 4), library.chapterId(bookId, 5)) << bookId;
    EXPECT_EQ(library.positionOfChapter(bookId, *ids.begin() - 1), 0);
  }
  EXPECT_EQ(library.chapterCount(kShortBookId), kShortBookChapters);
  std::vector<int> ids;
  for (int position = 1; position <= library.chapterCount(1); ++position) ids.push_back(library.chapterId(1, position));
  EXPECT_EQ(std::max_element(ids.begin(), ids.end()) - ids.begin() + 1, kLateChapterPosition);
}

TEST(NovelLibraryTest, ChaptersHaveTheirSizesAndTheNoteIsShorterThanItsComments) {
  const ContentOptions options = smallLibrary();
  const NovelLibrary library(options);
  const std::vector<LibraryChapter> chapters = library.chapters(1);
  ASSERT_EQ(static_cast<int>(chapters.size()), options.chaptersPerBook);
  std::set<std::string> titles;
  for (const LibraryChapter& chapter : chapters) {
    titles.insert(chapter.title);
    if (chapter.position == kNoteChapterPosition) {
      ASSERT_EQ(chapter.paragraphs.size(), 1u);
      int comments = 0;
      for (const ReaderComment& comment : library.comments(1, chapter.position)) comments += utf8Length(comment.text);
      EXPECT_GT(comments, 2 * utf8Length(chapter.paragraphs.front()));
      continue;
    }
    EXPECT_EQ(static_cast<int>(chapter.paragraphs.size()), options.paragraphsPerChapter);
    for (const std::string& paragraph : chapter.paragraphs) EXPECT_GE(utf8Length(paragraph), options.paragraphChars);
  }
  EXPECT_EQ(titles.size(), chapters.size());
  // The note has no number: the chapter after it is the third.
  EXPECT_EQ(chapters[kNoteChapterPosition].title.rfind("第3章 ", 0), 0u);
}

TEST(NovelLibraryTest, AddedChaptersLeaveEveryEarlierChapterAsItWas) {
  ContentOptions grown = smallLibrary();
  grown.addedChapters = 4;
  grown.grownBooks[3] = 20;
  const NovelLibrary before(smallLibrary());
  const NovelLibrary after(grown);
  for (int bookId : {1, kShortBookId, 3}) {
    const std::vector<LibraryChapter> earlier = before.chapters(bookId);
    const std::vector<LibraryChapter> later = after.chapters(bookId);
    ASSERT_EQ(later.size(), earlier.size() + 4 + (bookId == 3 ? 20 : 0));
    for (std::size_t k = 0; k < earlier.size(); ++k) {
      EXPECT_EQ(later[k].id, earlier[k].id);
      EXPECT_EQ(later[k].title, earlier[k].title);
      EXPECT_EQ(later[k].paragraphs, earlier[k].paragraphs);
    }
  }
}

TEST(NovelLibraryTest, EveryBookIsListedOnceInItsCategoryAndTheSeedMakesTheLibrary) {
  const NovelLibrary library(smallLibrary());
  std::set<int> listed;
  for (int category = 1; category <= kLibraryCategoryCount; ++category) {
    EXPECT_FALSE(NovelLibrary::categoryName(category).empty());
    for (int page = 1; page <= 2; ++page) {
      for (int bookId : library.listingPage(category, page)) {
        EXPECT_TRUE(listed.insert(bookId).second);
        EXPECT_EQ(library.book(bookId)->category, category);
      }
    }
    EXPECT_TRUE(library.listingPage(category, 3).empty());
  }
  EXPECT_EQ(static_cast<int>(listed.size()), library.bookCount());
  EXPECT_FALSE(library.book(0).has_value());
  EXPECT_FALSE(library.book(library.bookCount() + 1).has_value());
  EXPECT_EQ(library.chapterCount(library.bookCount() + 1), 0);

  const NovelLibrary same(smallLibrary());
  ContentOptions otherSeed = smallLibrary();
  otherSeed.seed = 7;
  const NovelLibrary other(otherSeed);
  EXPECT_EQ(same.book(5)->intro, library.book(5)->intro);
  EXPECT_EQ(same.chapter(5, 9).paragraphs, library.chapter(5, 9).paragraphs);
  EXPECT_NE(other.book(5)->intro, library.book(5)->intro);
  EXPECT_NE(other.chapter(5, 9).paragraphs, library.chapter(5, 9).paragraphs);
}

TEST(NovelLibraryTest, CoversAreSmallPngsAndRecommendationsOtherBooks) {
  const NovelLibrary library(smallLibrary());
  const std::string cover = library.cover(1);
  EXPECT_EQ(cover.substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_EQ(cover.substr(12, 4), "IHDR");
  EXPECT_NE(cover, library.cover(2));
  const std::vector<int> recommended = library.recommendations(1);
  EXPECT_EQ(recommended.size(), 24u);
  EXPECT_EQ(std::set<int>(recommended.begin(), recommended.end()).size(), recommended.size());
  EXPECT_EQ(std::count(recommended.begin(), recommended.end(), 1), 0);

  ContentOptions oneBookEach = smallLibrary();
  oneBookEach.pagesPerCategory = 1;
  oneBookEach.booksPerPage = 1;
  EXPECT_EQ(NovelLibrary(oneBookEach).recommendations(1).size(), kLibraryCategoryCount - 1u);
}

TEST(EntityTextTest, MarksAreWrittenInTheStyleOfTheSite) {
  struct Case {
    EntityStyle style;
    const char* written;
  };
  const Case cases[] = {
      {EntityStyle::named, "他说：&ldquo;走&hellip;&rdquo;&mdash;&lt;b&gt; &amp; &quot;"},
      {EntityStyle::decimal, "他说：&#8220;走&#8230;&#8221;&#8212;&lt;b&gt; &amp; &quot;"},
      {EntityStyle::hexadecimal, "他说：&#x201C;走&#x2026;&#x201D;&#x2014;&lt;b&gt; &amp; &quot;"},
      {EntityStyle::literal, "他说：“走…”—&lt;b&gt; &amp; &quot;"},
  };
  for (const Case& c : cases) EXPECT_EQ(entityText("他说：“走…”—<b> & \"", c.style), c.written);
}

TEST(EntityTextTest, GbkHasTwoBytesACharacterAndReferencesForWhatItLacks) {
  EXPECT_EQ(utf8ToGbk("第1章 “请假”"),
            "\xB5\xDA"
            "1\xD5\xC2 \xA1\xB0\xC7\xEB\xBC\xD9\xA1\xB1");
  EXPECT_EQ(utf8ToGbk("a😀b"), "a&#128512;b");
  EXPECT_EQ(utf8ToGbk(""), "");
}

TEST(UrlPatternTest, PathsMatchTheirPatternAndFillBack) {
  struct Case {
    const char* path;
    const char* pattern;
    std::optional<std::vector<int>> numbers;
  };
  const Case cases[] = {
      {"/sort3/2.html", "/sort{}/{}.html", std::vector<int>{3, 2}},
      {"/0_21/", "/{}_{}/", std::vector<int>{0, 21}},
      {"/0_21/3481.html", "/{}_{}/", std::nullopt},
      {"/shu/7/123_2.html", "/shu/{}/{}.html", std::nullopt},
      {"/shu/7/123_2.html", "/shu/{}/{}_2.html", std::vector<int>{7, 123}},
      {"/shu//", "/shu/{}/", std::nullopt},
      {"/", "/", std::vector<int>{}},
      {"/shu/1234567890/", "/shu/{}/", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchPath(c.path, c.pattern), c.numbers) << c.path << " " << c.pattern;
  }
  EXPECT_EQ(fillPath("/files/article/image/{}/{}/{}s.png", {0, 21, 21}), "/files/article/image/0/21/21s.png");
}

}  // namespace
}  // namespace nc::demo
