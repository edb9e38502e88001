#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/book_library.h"
#include "library/search_words.h"
#include "library/sqlite_database.h"
#include "tests/download/temp_dir.h"
#include "tests/support/library_seed.h"

namespace nc {
namespace {

std::vector<std::string> urlsFound(BookLibrary& library, const std::vector<std::string>& words) {
  std::vector<CatalogueRecord> found;
  EXPECT_TRUE(library.searchCrawled(words, found).isOk());
  std::vector<std::string> urls;
  for (const CatalogueRecord& book : found) urls.push_back(book.url);
  return urls;
}

TEST(CrawledBookSearchTest, WordsAreFoundAsSubstringsOfTitleAuthorOrIntro) {
  testing::TempDir dir;
  auto library = testing::libraryOf(BookLibrary::open(dir.path()));
  ASSERT_TRUE(library);
  ASSERT_TRUE(
      library
          ->saveCatalogue({{"u1", "斗罗大陆", "唐家三少", "唐门外门弟子唐三，因偷学内门绝学为唐门所不容。", "玄幻"},
                           {"u2", "凡人修仙传", "忘语", "一个普通山村小子，偶然下进入到当地江湖小门派。", "仙侠"},
                           {"u3", "Douluo Continent", "Tang Jia San Shao", "A \"quoted\" intro, 修 then 仙.", ""}})
          .isOk());
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> urls;
  } cases[] = {
      {{"罗大"}, {"u1"}},          // inside a title, across no space
      {{"修仙"}, {"u2"}},          // u3 has both characters, not side by side
      {{"唐"}, {"u1"}},            // one character
      {{"唐家三少"}, {"u1"}},      // the author
      {{"江湖"}, {"u2"}},          // the introduction
      {{"唐门", "弟子"}, {"u1"}},  // every word must be there
      {{"唐门", "江湖"}, {}},      //
      {{"dou"}, {"u3"}},           // an ASCII word by its start, any case
      {{"tang jia"}, {"u3"}},      // ASCII words in a row
      {{"\"quoted"}, {"u3"}},      // a double quote is no query syntax
      {{"大陆斗罗"}, {}},          // the order of the characters counts
      {{"，"}, {}},                // nothing but punctuation finds nothing
      {{"OR"}, {}},                // query words are no operators
      {{"仙"}, {"u2", "u3"}},      // in the order first crawled
      {{"斗"}, {"u1"}},            // a character that starts its text
      {{"陆"}, {"u1"}},            // one that ends it
      {{"斗罗大陆"}, {"u1"}},      // a whole text
      {{"斗罗大陆传"}, {}},        // more than the text
      {{"传"}, {"u2"}},            //
      {{"三，因"}, {"u1"}},        // across punctuation
  };
  for (const auto& [words, urls] : cases) {
    EXPECT_EQ(urlsFound(*library, words), urls) << words.front();
  }
}

TEST(CrawledBookSearchTest, EveryListingIsKeptAndABookListedAgainTakesItsNewWords) {
  testing::TempDir dir;
  auto library = testing::libraryOf(BookLibrary::open(dir.path()));
  ASSERT_TRUE(library);
  ASSERT_TRUE(library->saveCatalogue({{"u1", "旧名", "", "旧简介", "玄幻"}, {"u2", "另一本", "", "", "玄幻"}}).isOk());
  ASSERT_TRUE(library->saveCatalogue({{"u1", "新名", "", "新简介", ""}}).isOk());
  EXPECT_EQ(urlsFound(*library, {"旧"}), std::vector<std::string>{});
  EXPECT_EQ(urlsFound(*library, {"新简介"}), std::vector<std::string>{"u1"});
  EXPECT_EQ(urlsFound(*library, {"另一本"}), std::vector<std::string>{"u2"});  // kept from the crawl before
  std::vector<CatalogueRecord> found;
  ASSERT_TRUE(library->searchCrawled({"新名"}, found).isOk());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].category, "玄幻");  // a listing without categories keeps the one known
}

TEST(CrawledBookSearchTest, TheLastListingOfAnOlderLibraryIsFoundAfterItsUpgrade) {
  testing::TempDir dir;
  {
    auto library = testing::libraryOf(BookLibrary::open(dir.path()));
    ASSERT_TRUE(library);
    ASSERT_TRUE(library->saveCatalogue({{"u1", "斗罗大陆", "唐家三少", "", "玄幻"}}).isOk());
  }
  {
    // Back to the version before the crawled books were kept: only the last listing remains.
    SqliteDatabase database;
    ASSERT_TRUE(database.open(dir.path() + "/" + BookLibrary::kFileName).isOk());
    ASSERT_TRUE(database
                    .execute("DROP TRIGGER crawled_book_added; DROP TRIGGER crawled_book_changed; DROP TRIGGER "
                             "crawled_book_removed; DROP TABLE crawled_book_words; DROP TABLE crawled_books; PRAGMA "
                             "user_version = 3;")
                    .isOk());
  }
  auto library = testing::libraryOf(BookLibrary::open(dir.path()));
  ASSERT_TRUE(library);
  EXPECT_EQ(urlsFound(*library, {"大陆"}), std::vector<std::string>{"u1"});
}

TEST(SearchWordsTest, CharactersOutsideAsciiAreIndexedInPairs) {
  EXPECT_EQ(searchableText("斗罗大Dou 2"), " 斗罗 罗大 大 Dou 2");
  EXPECT_EQ(searchableText("a\xE4\xB8"), "a \xE4\xB8 ");  // a character cut short stays one piece
  EXPECT_EQ(searchQuery({"罗大", "大", "Dou\"x"}), R"(" 罗大 " * AND " 大 " * AND "Dou""x" *)");
}

}  // namespace
}  // namespace nc
