/*
 * Tests reading and writing book lists. Rows are formatted as TSV or JSON lines by formatBookRow
 * and read back by readBookList. A plain list of index URLs is read as books without titles. A
 * line that fits none of these forms fails the whole read, and the reason names the source and the
 * line number.
 */
#include "cli/book_list_io.h"

#include <gtest/gtest.h>

#include <sstream>

#include "text/code_page.h"

namespace nc::cli {
namespace {

// Builds a BookRow from UTF-8 literals. The sixth column is left empty, and the tests read the
// other fields back through kColumnUrl and the other column constants.
BookRow rowOf(const char* index, const char* url, const char* author, const char* title, const char* intro) {
  return {utf8ToText(index), utf8ToText(url), utf8ToText(author), utf8ToText(title), utf8ToText(intro), Text()};
}

TEST(BookListIoTest, BothFormatsReadBackWhatWasWritten) {
  const BookRow rows[] = {
      rowOf("0", "https://s/b/1/", "作者", "书名", "简介"),
      rowOf("1", "https://s/b/2/", "a\tb", "x\\y", "line1\nline2\r\"quoted\""),
      rowOf("2", "https://s/b/3/", "", "", ""),
  };
  // Both formats get the same rows: one with Chinese text, one with a tab, a backslash, newlines
  // and quotes, and one with empty fields. The comment line and blank line written first must be
  // skipped, so exactly three books come back.
  for (ListFormat format : {ListFormat::tsv, ListFormat::jsonLines}) {
    std::stringstream stream;
    stream << "# a comment\n\n";
    for (const BookRow& row : rows) stream << formatBookRow(row, format) << "\n";
    const auto books = readBookList(stream, "list");
    ASSERT_TRUE(books.isOk()) << books.reason();
    ASSERT_EQ(books->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ((*books)[i].url, textToUtf8(rows[i][kColumnUrl]));
      EXPECT_EQ((*books)[i].author, textToUtf8(rows[i][kColumnAuthor]));
      EXPECT_EQ((*books)[i].title, textToUtf8(rows[i][kColumnTitle]));
      EXPECT_EQ((*books)[i].intro, textToUtf8(rows[i][kColumnIntro]));
    }
  }
}

TEST(BookListIoTest, TsvLineHasFiveFieldsInUtf8) {
  EXPECT_EQ(formatBookRow(rowOf("3", "u", "作者", "t", "i"), ListFormat::tsv), "3\tu\t作者\tt\ti");
  EXPECT_EQ(formatBookRow(rowOf("3", "u", "a", "t", "i"), ListFormat::jsonLines),
            "{\"index\":\"3\",\"url\":\"u\",\"author\":\"a\",\"title\":\"t\",\"intro\":\"i\"}");
}

// The book's page names each book (or, failing that, its URL).
TEST(BookListIoTest, APlainListOfIndexUrlsGivesBooksWithoutTitles) {
  // Surrounding spaces and the trailing \r are trimmed, so the second URL comes back bare. The
  // comment line is skipped, and a query string is kept whole.
  std::stringstream stream("https://s/book/12/\n  http://s:8080/b/书名  \r\n# a comment\nhttps://s/book/7?x=1\n");
  const auto books = readBookList(stream, "list");
  ASSERT_TRUE(books.isOk()) << books.reason();
  ASSERT_EQ(books->size(), 3u);
  EXPECT_EQ((*books)[0].url, "https://s/book/12/");
  EXPECT_EQ((*books)[1].url, "http://s:8080/b/书名");
  EXPECT_EQ((*books)[2].url, "https://s/book/7?x=1");
  for (const SourceBook& book : *books) EXPECT_EQ(book.title, "") << book.url;
}

TEST(BookListIoTest, UnreadableLinesAreReportedBySourceAndNumber) {
  const char* inputs[] = {"0\tu\ta\tt\ti\n1\tonly-two\n",       "0\tu\ta\tt\ti\n{\"url\":\n",
                          "0\tu\ta\tt\ti\n{\"title\":\"x\"}\n", "https://s/1/\nftp://s/2/\n",
                          "https://s/1/\nhttps://s/a b/\n",     "https://s/1/\nnot a url\n"};
  for (const char* input : inputs) {
    std::stringstream stream(input);
    const auto books = readBookList(stream, "list.tsv");
    EXPECT_FALSE(books.isOk()) << input;
    EXPECT_EQ(books.reason(), "list.tsv:2: not a book: a line is a crawl's TSV or JSON line, or an index URL") << input;
  }
}

}  // namespace
}  // namespace nc::cli
