/*
 * Exercises BookLibrary, which keeps books, their chapters and a crawled catalogue in a database
 * file named kFileName in a given directory. mergeBook matches a site's book by its source URL,
 * gives it a directory name that no other book has, and lines up the site's chapter links with the
 * chapters already known; recordChapter then records each try at a chapter. Records wait in a
 * batch before they are committed, so a library opened with openForReading sees only what is
 * committed, while the writer also sees its own waiting records. Further tests cover upgrading a
 * first-version file, refusing files that are not a usable library, and two processes creating a
 * library at once.
 */
#include "library/book_library.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "library/crawled_catalogue.h"
#include "library/library_schema.h"
#include "library/sqlite_database.h"
#include "tests/download/temp_dir.h"
#include "tests/support/library_seed.h"
#include "text/code_page.h"

namespace nc {
namespace {

// A book as the site gives it: the title doubles as the wanted directory name, and chapterTotal is
// the link count written in decimal.
BookSource source(const std::string& url, const std::string& title, std::vector<std::string> chapters) {
  BookSource book;
  book.sourceUrl = url;
  book.title = title;
  book.directoryName = title;
  book.chapterTotal = std::to_string(chapters.size());
  book.chapterUrls = std::move(chapters);
  return book;
}

// A failed open fails the test and gives null.
std::unique_ptr<BookLibrary> openLibrary(const std::string& directory) {
  auto library = testing::libraryOf(BookLibrary::open(directory));
  EXPECT_TRUE(library);
  return library;
}

// Positions in the order mergeBook returns the chapters, which follows the site's list.
std::vector<std::int64_t> positions(const MergedBook& merged) {
  std::vector<std::int64_t> result;
  for (const LibraryChapter& chapter : merged.chapters) result.push_back(chapter.position);
  return result;
}

// A chapter written to disk under `fileName`, with bytes and checksum taken from `text` so that a
// later read can be checked against libraryChecksum.
ChapterRecord written(std::int64_t position, const std::string& fileName, const std::string& text) {
  ChapterRecord record;
  record.position = position;
  record.state = ChapterState::written;
  record.title = fileName;
  record.fileName = fileName;
  record.text = text;
  record.bytes = static_cast<std::int64_t>(text.size());
  record.checksum = libraryChecksum(text);
  return record;
}

// A book's chapters as another process reads them: only what the writer has committed.
std::vector<LibraryChapter> committedChapters(const std::string& directory, std::int64_t bookId) {
  // A second, read-only library on the same directory, which sees only committed records.
  auto reader = testing::libraryOf(BookLibrary::openForReading(directory));
  EXPECT_TRUE(reader);
  std::vector<LibraryChapter> chapters;
  if (reader) {
    EXPECT_TRUE(reader->chapters(bookId, chapters).isOk());
  }
  return chapters;
}

TEST(BookLibraryTest, KnownLinksKeepTheirPlaceAndNewOnesAreAppended) {
  testing::TempDir dir;
  auto library = openLibrary(dir.path());
  MergedBook first;
  ASSERT_TRUE(library->mergeBook(source("u1", "书", {"/1", "/2", "/3"}), first).isOk());
  EXPECT_EQ(positions(first), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(first.newChapters, 3u);
  // Chapter 2 is written before the relist so that the merge can be seen to keep its state and
  // name.
  ASSERT_TRUE(library->recordChapter(first.book.id, written(2, "二", "\r\n\r\n乙")).isOk());

  // The site lists a new link before the old ones, and one link twice: the known keep their
  // positions and names, the new one comes last.
  MergedBook second;
  ASSERT_TRUE(library->mergeBook(source("u1", "书", {"/0", "/1", "/2", "/2", "/3"}), second).isOk());
  EXPECT_EQ(second.book.id, first.book.id);
  // Traced: "/0" is new and gets 4, one past the highest position; "/1" to "/3" keep 1 to 3; the
  // second "/2" is dropped, so four chapters come back, in the site's order.
  EXPECT_EQ(positions(second), (std::vector<std::int64_t>{4, 1, 2, 3}));
  EXPECT_EQ(second.newChapters, 1u);
  EXPECT_EQ(second.chapters[2].state, ChapterState::written);
  EXPECT_EQ(second.chapters[2].fileName, "二");
  // fileNames maps the names in use to their positions, and only chapter 2 has a name so far.
  EXPECT_EQ(second.fileNames, (std::map<std::string, std::int64_t>{{"二", 2}}));
}

TEST(BookLibraryTest, DirectoryNamesAreGivenOnceAndNeverShared) {
  testing::TempDir dir;
  {
    auto library = openLibrary(dir.path());
    MergedBook a, b, c;
    ASSERT_TRUE(library->mergeBook(source("u1", "同名", {}), a).isOk());
    ASSERT_TRUE(library->mergeBook(source("u2", "同名", {}), b).isOk());
    ASSERT_TRUE(library->mergeBook(source("u3", "同名 (2)", {}), c).isOk());
    EXPECT_EQ(a.book.directoryName, "同名");
    EXPECT_EQ(b.book.directoryName, "同名 (2)");
    // The second 同名 gets " (2)"; the third book's title is already b's directory, so it gets
    // another " (2)".
    EXPECT_EQ(c.book.directoryName, "同名 (2) (2)");
  }
  // Reopened and met in another order, each book keeps its directory; a retitled one too.
  auto library = openLibrary(dir.path());
  MergedBook b, a;
  // Books are found by source URL, so the order they are met in does not move their directories,
  // and a new title leaves the directory as it was.
  ASSERT_TRUE(library->mergeBook(source("u2", "同名", {}), b).isOk());
  ASSERT_TRUE(library->mergeBook(source("u1", "改名", {}), a).isOk());
  EXPECT_EQ(b.book.directoryName, "同名 (2)");
  EXPECT_EQ(a.book.directoryName, "同名");
  EXPECT_EQ(a.book.title, "改名");
  MergedBook own;
  ASSERT_TRUE(library->mergeBook(source("u4", BookLibrary::kFileName, {}), own).isOk());
  // A title equal to the library's own file name is treated as taken, since that file already sits
  // in the directory.
  EXPECT_EQ(own.book.directoryName, std::string(BookLibrary::kFileName) + " (2)");
}

TEST(BookLibraryTest, ChapterTriesAreRecordedAndTallied) {
  testing::TempDir dir;
  auto library = openLibrary(dir.path());
  MergedBook book;
  ASSERT_TRUE(library->mergeBook(source("u1", "书", {"/1", "/2", "/3"}), book).isOk());
  // CRLF pairs, an emoji and a character outside the Basic Multilingual Plane check that the text
  // is stored byte for byte.
  const std::string emoji = "\r\n\r\n笑😀𠀀";
  ASSERT_TRUE(library->recordChapter(book.book.id, written(1, "一", emoji)).isOk());
  ChapterRecord failed;
  failed.position = 2;
  failed.failure = "HTTP 503";
  ASSERT_TRUE(library->recordChapter(book.book.id, failed).isOk());
  // Two failures of the same chapter add up to two tries and keep the last failure text.
  ASSERT_TRUE(library->recordChapter(book.book.id, failed).isOk());
  // A later failure of a written chapter keeps its name and text.
  ASSERT_TRUE(library->recordChapter(book.book.id, written(3, "三", "c")).isOk());
  failed.position = 3;
  // Chapter 3's write and its later failure count as two tries; it keeps its file name but is
  // tallied as failed.
  ASSERT_TRUE(library->recordChapter(book.book.id, failed).isOk());

  std::vector<LibraryChapter> chapters;
  ASSERT_TRUE(library->chapters(book.book.id, chapters).isOk());
  ASSERT_EQ(chapters.size(), 3u);
  EXPECT_EQ(chapters[0].state, ChapterState::written);
  EXPECT_EQ(chapters[0].checksum, libraryChecksum(emoji));
  EXPECT_EQ(chapters[1].state, ChapterState::failed);
  EXPECT_EQ(chapters[1].tries, 2);
  EXPECT_EQ(chapters[1].lastFailure, "HTTP 503");
  EXPECT_EQ(chapters[2].fileName, "三");
  EXPECT_EQ(chapters[2].tries, 2);

  std::vector<std::pair<std::int64_t, std::string>> texts;
  ASSERT_TRUE(library->chapterTexts(book.book.id, texts).isOk());
  // Only written chapters have text, so chapter 1 alone comes back.
  EXPECT_EQ(texts, (std::vector<std::pair<std::int64_t, std::string>>{{1, emoji}}));  // lossless UTF-8
  BookSource unreachable = source("u2", "断", {});
  unreachable.indexFailure = "connection refused";
  MergedBook second;
  // A book whose index could not be fetched is still merged, with no chapters and with its failure
  // kept.
  ASSERT_TRUE(library->mergeBook(unreachable, second).isOk());

  // Read as another process would, without writing.
  std::vector<BookTally> tallies;
  auto reader = testing::libraryOf(BookLibrary::openForReading(dir.path()));
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->tallies(tallies).isOk());
  // Tallies come in the order the books were added. The first book has one chapter written, two
  // failed and three in all, and failedChapters lists chapters 2 and 3 by URL.
  ASSERT_EQ(tallies.size(), 2u);
  EXPECT_EQ(tallies[0].written, 1u);
  EXPECT_EQ(tallies[0].failed, 2u);
  EXPECT_EQ(tallies[0].total, 3u);
  ASSERT_EQ(tallies[0].failedChapters.size(), 2u);
  EXPECT_EQ(tallies[0].failedChapters[1].url, "/3");
  EXPECT_EQ(tallies[1].book.lastFailure, "connection refused");
  MergedBook written;
  // A library opened for reading refuses to merge.
  EXPECT_FALSE(reader->mergeBook(source("u3", "新", {}), written).isOk());
}

// Chapter records wait to be written with their batch; a rename given meanwhile must still win
// over the waiting record's name, and be committed when it returns, as the file moves after it.
TEST(BookLibraryTest, ARenameAfterAWaitingRecordKeepsTheNewNameAndIsCommittedAtOnce) {
  testing::TempDir dir;
  auto library = openLibrary(dir.path());
  MergedBook book;
  ASSERT_TRUE(library->mergeBook(source("u1", "书", {"/1", "/2"}), book).isOk());
  ASSERT_TRUE(library->recordChapter(book.book.id, written(1, "甲", "a")).isOk());
  ASSERT_TRUE(library->renameChapterFile(book.book.id, 1, "甲 (2)").isOk());
  // The rename frees the name 甲, so chapter 2 can be recorded under it while chapter 1's record is
  // still waiting.
  ASSERT_TRUE(library->recordChapter(book.book.id, written(2, "甲", "b")).isOk());

  const std::vector<LibraryChapter> committed = committedChapters(dir.path(), book.book.id);
  ASSERT_EQ(committed.size(), 2u);
  // The reader sees chapter 1 under its new name, so the rename was committed together with the
  // record it follows.
  EXPECT_EQ(committed[0].fileName, "甲 (2)");
  EXPECT_EQ(committed[1].state, ChapterState::pending);  // still waiting in the writer's batch

  std::vector<LibraryChapter> own;
  ASSERT_TRUE(library->chapters(book.book.id, own).isOk());
  // The writer's own view includes chapter 2's waiting record and its name.
  EXPECT_EQ(own[1].fileName, "甲");
}

// Large pages do not pile up in memory: a batch is written once its waiting texts pass a bound
// (8 MB), however few records it has, well before it is old enough to be committed anyway.
TEST(BookLibraryTest, LargeChapterTextsAreCommittedWithoutWaitingForAFullBatch) {
  testing::TempDir dir;
  auto library = openLibrary(dir.path());
  MergedBook book;
  ASSERT_TRUE(library->mergeBook(source("u1", "书", {"/1", "/2", "/3"}), book).isOk());
  // Three texts of 3 MB make 9 MB, past the 8 MB bound, so the reader below finds all three
  // written.
  const std::string large(3 * 1024 * 1024, 'x');
  for (std::int64_t position = 1; position <= 3; ++position) {
    ASSERT_TRUE(library->recordChapter(book.book.id, written(position, std::to_string(position), large)).isOk());
  }
  const std::vector<LibraryChapter> committed = committedChapters(dir.path(), book.book.id);
  ASSERT_EQ(committed.size(), 3u);
  for (const LibraryChapter& chapter : committed) EXPECT_EQ(chapter.state, ChapterState::written);
}

TEST(BookLibraryTest, ReadingNeverCreatesALibrary) {
  testing::TempDir dir;
  EXPECT_FALSE(BookLibrary::openForReading(dir.path()).isOk());
  // A failed open for reading leaves no file behind.
  EXPECT_TRUE(testing::listDirectory(dir.path()).empty());
}

TEST(BookLibraryTest, CatalogueRowsAreKeptAndGiveBooksTheirCategory) {
  testing::TempDir dir;
  auto library = openLibrary(dir.path());
  // Each saveCatalogue replaces the rows saved before it, so u0 is gone after the second call.
  ASSERT_TRUE(library->saveCatalogue({{"u0", "旧", "", "", "玄幻"}}).isOk());
  const std::vector<CatalogueRecord> rows{{"u1", "甲", "作者", "简介", "都市"}, {"u2", "乙", "", "", "都市"}};
  ASSERT_TRUE(library->saveCatalogue(rows).isOk());
  std::vector<CatalogueRecord> loaded;
  ASSERT_TRUE(library->loadCatalogue(loaded).isOk());
  ASSERT_EQ(loaded.size(), 2u);  // the last crawl replaces the one before
  EXPECT_EQ(loaded[1].title, "乙");
  MergedBook book;
  ASSERT_TRUE(library->mergeBook(source("u1", "甲", {}), book).isOk());
  std::vector<LibraryBook> books;
  ASSERT_TRUE(library->books(books).isOk());
  // mergeBook takes the category from the catalogue row with the same source URL.
  EXPECT_EQ(books.at(0).category, "都市");
}

TEST(CrawledCatalogueTest, TheLastCrawledListComesBackInOrder) {
  testing::TempDir dir;
  BookList crawled;
  // The cells are url, author, title and intro; the second row's empty cells must come back equal
  // to the ones kept.
  crawled.appendRow({Text("https://site/b/1/"), utf8ToText("作者甲"), utf8ToText("书一"), utf8ToText("简介")});
  crawled.appendRow({Text("https://site/b/2/"), {}, utf8ToText("书二"), {}});
  ASSERT_TRUE(keepCrawledCatalogue(crawled, dir.path(), "玄幻").isOk());
  BookList restored;
  ASSERT_TRUE(restoreCrawledCatalogue(dir.path(), restored).isOk());
  ASSERT_EQ(restored.rowCount(), 2u);
  EXPECT_EQ(restored.row(0), crawled.row(0));
  EXPECT_EQ(restored.row(1), crawled.row(1));

  // No directory, or one that does not exist: nothing kept, nothing made.
  EXPECT_TRUE(keepCrawledCatalogue(crawled, {}, "").isOk());
  // A directory that does not exist is not created, and keeping still succeeds without writing
  // anything.
  EXPECT_TRUE(keepCrawledCatalogue(crawled, dir.path() + "/gone", "").isOk());
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/gone"));
  BookList none;
  // Restoring from a missing directory is not an error and gives no rows.
  EXPECT_TRUE(restoreCrawledCatalogue(dir.path() + "/gone", none).isOk());
  EXPECT_EQ(none.rowCount(), 0u);
}

// The first schema as it shipped, with a book in it.
constexpr const char* kVersion1Library = R"SQL(
CREATE TABLE books(id INTEGER PRIMARY KEY, source_url TEXT NOT NULL UNIQUE, title TEXT NOT NULL,
  author TEXT NOT NULL DEFAULT '', intro TEXT NOT NULL DEFAULT '', category TEXT NOT NULL DEFAULT '',
  directory_name TEXT NOT NULL UNIQUE, chapter_total TEXT NOT NULL DEFAULT '', merged_bytes INTEGER,
  merged_checksum INTEGER, added_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE chapters(id INTEGER PRIMARY KEY, book_id INTEGER NOT NULL REFERENCES books(id),
  position INTEGER NOT NULL, url TEXT NOT NULL, title TEXT NOT NULL DEFAULT '', file_name TEXT,
  state INTEGER NOT NULL DEFAULT 0, without_text INTEGER NOT NULL DEFAULT 0, bytes INTEGER NOT NULL DEFAULT 0,
  checksum INTEGER NOT NULL DEFAULT 0, tries INTEGER NOT NULL DEFAULT 0, last_failure TEXT NOT NULL DEFAULT '',
  fetched_at INTEGER NOT NULL DEFAULT 0, text BLOB, UNIQUE(book_id, position), UNIQUE(book_id, url),
  UNIQUE(book_id, file_name));
INSERT INTO books VALUES(1, 'u1', '旧书', '', '', '', '旧书', '2', NULL, NULL, 0, 0);
INSERT INTO chapters(book_id, position, url, title, file_name, state, bytes, checksum, text)
  VALUES(1, 1, '/1', '一', '一', 1, 1, 0, 'x');
PRAGMA user_version = 1;
)SQL";

TEST(BookLibraryTest, ALibraryOfTheFirstVersionIsUpgradedKeepingItsBooks) {
  testing::TempDir dir;
  {
    SqliteDatabase old;
    // The old library is written straight into the file through SQLite, not through BookLibrary,
    // and is closed at the end of the block before the library opens it.
    ASSERT_TRUE(old.open(dir.path() + "/" + BookLibrary::kFileName).isOk());
    ASSERT_TRUE(old.execute(kVersion1Library).isOk());
  }
  auto library = openLibrary(dir.path());
  MergedBook book;
  // Merging the same source URL finds the old book: its directory and chapter 1's name survive the
  // upgrade, and only "/2" is new.
  ASSERT_TRUE(library->mergeBook(source("u1", "旧书", {"/1", "/2"}), book).isOk());
  EXPECT_EQ(book.book.directoryName, "旧书");
  EXPECT_EQ(book.chapters[0].fileName, "一");
  EXPECT_EQ(book.newChapters, 1u);
  std::vector<std::pair<std::int64_t, std::string>> texts;
  ASSERT_TRUE(library->chapterTexts(book.book.id, texts).isOk());
  EXPECT_EQ(texts.at(0).second, "x");
  // saveCatalogue needs a table that the first version did not have, so its success shows the
  // upgrade added it.
  ASSERT_TRUE(library->saveCatalogue({{"u1", "旧书", "", "", "玄幻"}}).isOk());  // a table of version 2
}

TEST(BookLibraryTest, WhatIsNotAUsableLibraryIsRefusedAndLeftAlone) {
  testing::TempDir dir;
  const std::string file = dir.path() + "/" + BookLibrary::kFileName;
  // The file exists but holds plain text, which SQLite rejects as not a database.
  std::ofstream(file) << "these are someone's notes, not a database";
  const Result<std::unique_ptr<BookLibrary>> notALibrary = BookLibrary::open(dir.path());
  ASSERT_FALSE(notALibrary.isOk());
  EXPECT_NE(notALibrary.reason().find("not a database"), std::string::npos) << notALibrary.reason();
  // The refused file is left byte for byte as it was.
  EXPECT_EQ(testing::readFile(file), "these are someone's notes, not a database");

  testing::TempDir newer;
  {
    SqliteDatabase database;
    ASSERT_TRUE(database.open(newer.path() + "/" + BookLibrary::kFileName).isOk());
    // A user_version of 99 is refused, with a reason that says the file is newer.
    ASSERT_TRUE(database.execute("PRAGMA user_version = 99").isOk());
  }
  const Result<std::unique_ptr<BookLibrary>> newerLibrary = BookLibrary::open(newer.path());
  ASSERT_FALSE(newerLibrary.isOk());
  EXPECT_NE(newerLibrary.reason().find("newer"), std::string::npos) << newerLibrary.reason();
}

TEST(BookLibraryTest, ProcessesOpeningANewLibraryAtOnceBothSucceed) {
  // Five rounds, each with a fresh directory, give the race between the two children more than one
  // chance to show.
  for (int round = 0; round < 5; ++round) {
    testing::TempDir dir;
    pid_t children[2];
    for (pid_t& child : children) {
      // Each child opens the still-empty directory and merges a book, so both may try to create
      // the database at the same moment.
      child = ::fork();
      if (child == 0) {
        const Result<std::unique_ptr<BookLibrary>> library = BookLibrary::open(dir.path());
        MergedBook book;
        const Status failure =
            library.isOk() ? (*library)->mergeBook(source("u", "书", {"/1"}), book) : library.status();
        // The child reports its own failure on stderr, since the parent sees only its exit code.
        if (!failure.isOk()) std::fprintf(stderr, "child: %s\n", failure.reason().c_str());
        ::_exit(failure.isOk() ? 0 : 1);
      }
    }
    for (pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      // Both children must exit normally with status 0; a crash, or a failed open or merge in
      // either child, fails the round.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace nc
