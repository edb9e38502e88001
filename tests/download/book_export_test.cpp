/*
 * Tests exportBook and exportLibrary, which read a BookLibrary opened on a temporary directory and
 * write one exported file, UTF-8 text or EPUB, into each book's directory. The fixture adds books
 * through the library seed helpers and also writes a small placeholder file for each written
 * chapter, so the tests can check that an export never takes or changes a chapter file. Each
 * export returns a Status and fills a BookExport with the file path, the number of chapters
 * included and the chapters left out with their reasons. exportLibrary is also run while a
 * DirectoryLock is held on the same directory.
 */
#include "download/book_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "download/directory_lock.h"
#include "tests/download/temp_dir.h"
#include "tests/support/library_seed.h"

namespace nc {
namespace {

using testing::chapterText;
using testing::listDirectory;
using testing::readFile;

class BookExportTest : public ::testing::Test {
 protected:
  BookExportTest() {
    // EXPECT is used rather than ASSERT here; a null library_ makes later dereferences in the
    // tests fail.
    library_ = testing::libraryOf(BookLibrary::open(dir_.path()));
    EXPECT_TRUE(library_);
  }

  // Adds the book, and writes the chapter file of each written chapter as a download would.
  LibraryBook addBook(const testing::BookSetup& setup) {
    const LibraryBook book = testing::addBook(*library_, setup);
    std::filesystem::create_directories(bookDirectory(book));
    std::vector<LibraryChapter> chapters;
    EXPECT_TRUE(library_->chapters(book.id, chapters).isOk());
    for (const LibraryChapter& chapter : chapters) {
      if (chapter.state == ChapterState::written) {
        // The placeholder holds "chapter file" and the chapter's position, which
        // NeverTakesTheNameOfAChapterFile reads back.
        std::ofstream(bookDirectory(book) / (chapter.fileName + ".txt"), std::ios::binary)
            << "chapter file " << chapter.position;
      }
    }
    return book;
  }

  std::filesystem::path bookDirectory(const LibraryBook& book) const {
    return std::filesystem::path(dir_.path()) / book.directoryName;
  }

  testing::TempDir dir_;
  std::unique_ptr<BookLibrary> library_;
};

testing::BookSetup bookOf(const std::string& title, std::vector<testing::ChapterSetup> chapters) {
  testing::BookSetup book;
  // The URL is built from the title, so each title in a test gives a distinct book URL.
  book.url = "https://site/" + title + "/";
  book.title = title;
  book.chapters = std::move(chapters);
  return book;
}

TEST_F(BookExportTest, EachFormatGoesIntoTheBookDirectoryAndAnotherExportReplacesIt) {
  const LibraryBook book =
      addBook(bookOf("书", {testing::written("一", chapterText({"甲"})), testing::failed("HTTP 500")}));
  struct Case {
    ExportFormat format;
    std::string fileName;
    std::string start;
  };
  // A text export starts with the title and CRLF; an EPUB starts with the ZIP local-file
  // signature.
  const Case cases[] = {{ExportFormat::txtUtf8, "书.utf8.txt", "书\r\n"},
                        {ExportFormat::epub, "书.epub", "PK\x03\x04"}};
  for (const Case& c : cases) {
    // The second export of a format replaces the first at the same path rather than taking a "
    // (2)" name.
    for (int time = 0; time < 2; ++time) {
      BookExport exported;
      const Status status = exportBook(*library_, book, c.format, {}, dir_.path(), exported);
      ASSERT_TRUE(status.isOk()) << status.reason();
      EXPECT_EQ(exported.file, bookDirectory(book) / c.fileName);
      EXPECT_EQ(exported.chapters, 1u);
      ASSERT_EQ(exported.leftOut.size(), 1u);
      // The failed chapter, at position 2, is left out with the reason stored for it.
      EXPECT_EQ(exported.leftOut[0].position, 2);
      EXPECT_EQ(exported.leftOut[0].reason, "HTTP 500");
      EXPECT_EQ(readFile(exported.file).substr(0, c.start.size()), c.start);
    }
  }
  EXPECT_EQ(listDirectory(bookDirectory(book).string()),
            (std::vector<std::string>{"一.txt", "书.epub", "书.utf8.txt"}));
}

TEST_F(BookExportTest, AChapterRangeIsExportedBesideTheWholeBook) {
  const LibraryBook book =
      addBook(bookOf("书", {testing::written("一", chapterText({"甲"})), testing::written("二", chapterText({"乙"})),
                            testing::failed("HTTP 500"), testing::written("四", chapterText({"丁"}))}));
  // An end of 0 runs to the last chapter, so {3, 0} is named "3-4"; a range covering the whole
  // book, {1, 0}, carries no range in the file name. The failed chapter 3 is left out of each
  // range that holds it.
  const struct {
    ChapterRange range;
    std::string fileName;
    std::size_t chapters;
    std::vector<std::int64_t> leftOut;
  } cases[] = {
      {{2, 3}, "书.2-3.utf8.txt", 1, {3}},
      {{3, 0}, "书.3-4.utf8.txt", 1, {3}},
      {{1, 2}, "书.1-2.utf8.txt", 2, {}},
      {{1, 0}, "书.utf8.txt", 3, {3}},
  };
  for (const auto& c : cases) {
    BookExport exported;
    const Status status = exportBook(*library_, book, ExportFormat::txtUtf8, c.range, dir_.path(), exported);
    ASSERT_TRUE(status.isOk()) << status.reason();
    EXPECT_EQ(exported.file.filename(), c.fileName);
    EXPECT_EQ(exported.chapters, c.chapters) << c.fileName;
    std::vector<std::int64_t> leftOut;
    for (const LeftOutChapter& chapter : exported.leftOut) leftOut.push_back(chapter.position);
    EXPECT_EQ(leftOut, c.leftOut) << c.fileName;
  }
  // The 1-2 export holds none of chapter 4's text.
  EXPECT_EQ(readFile((bookDirectory(book) / "书.1-2.utf8.txt").string()).find("丁"), std::string::npos);

  BookExport exported;
  // Range 3-3 holds only the failed chapter, so nothing can be exported and the reason names the
  // book and the range.
  const Status nothing = exportBook(*library_, book, ExportFormat::epub, {3, 3}, dir_.path(), exported);
  ASSERT_FALSE(nothing.isOk());
  EXPECT_EQ(nothing.reason(), "nothing to export of 书: no chapter of it from 3-3 was fetched");
}

TEST_F(BookExportTest, NeverTakesTheNameOfAChapterFile) {
  // The chapter file names "书.utf8" and "书 (2).utf8" take the first two text export names, so the
  // export moves on to " (3)" and leaves both chapter files untouched.
  const LibraryBook book = addBook(bookOf("书", {testing::written("一", chapterText({"甲"}), "书.utf8"),
                                                 testing::written("二", chapterText({"乙"}), "书 (2).utf8")}));
  BookExport exported;
  ASSERT_TRUE(exportBook(*library_, book, ExportFormat::txtUtf8, {}, dir_.path(), exported).isOk());
  EXPECT_EQ(exported.file.filename(), "书 (3).utf8.txt");
  EXPECT_EQ(readFile((bookDirectory(book) / "书.utf8.txt").string()), "chapter file 1");
  EXPECT_EQ(readFile((bookDirectory(book) / "书 (2).utf8.txt").string()), "chapter file 2");
  ASSERT_TRUE(exportBook(*library_, book, ExportFormat::epub, {}, dir_.path(), exported).isOk());
  // The EPUB name collides with no chapter file and keeps the plain title.
  EXPECT_EQ(exported.file.filename(), "书.epub");
}

TEST_F(BookExportTest, RefusedExportsWriteNothing) {
  // A book directory that is a symbolic link: nothing is written through it.
  const LibraryBook linked = addBook(bookOf("链", {testing::fetched("一", chapterText({"甲"}))}));
  testing::TempDir elsewhere;
  // addBook created a real directory; it is replaced by a symbolic link to another directory.
  std::filesystem::remove_all(bookDirectory(linked));
  std::filesystem::create_directory_symlink(elsewhere.path(), bookDirectory(linked));
  BookExport exported;
  Status status = exportBook(*library_, linked, ExportFormat::epub, {}, dir_.path(), exported);
  EXPECT_NE(status.reason().find("symbolic link"), std::string::npos) << status.reason();
  EXPECT_TRUE(listDirectory(elsewhere.path()).empty());

  // A book of which nothing was fetched.
  const LibraryBook empty = addBook(bookOf("空", {testing::pending(), testing::failed("HTTP 404")}));
  // A book with only pending and failed chapters is refused, and the result's file path stays
  // empty.
  status = exportBook(*library_, empty, ExportFormat::txtUtf8, {}, dir_.path(), exported);
  EXPECT_FALSE(status.isOk());
  EXPECT_TRUE(listDirectory(bookDirectory(empty).string()).empty());
  EXPECT_TRUE(exported.file.empty());
}

TEST_F(BookExportTest, LibraryExportPicksBooksByTitleAndWaitsForTheWriter) {
  addBook(bookOf("甲", {testing::fetched("一", chapterText({"子"}))}));
  addBook(bookOf("乙", {testing::fetched("一", chapterText({"丑"}))}));
  std::vector<LibraryBookExport> exports;
  ASSERT_TRUE(
      exportLibrary(dir_.path(), ExportFormat::txtUtf8, LibrarySelection{std::string("乙"), {}, {}}, exports).isOk());
  ASSERT_EQ(exports.size(), 1u);
  EXPECT_TRUE(exports[0].status.isOk()) << exports[0].status.reason();
  EXPECT_EQ(exports[0].exported.file, std::filesystem::path(dir_.path()) / "乙" / "乙.utf8.txt");
  EXPECT_FALSE(
      exportLibrary(dir_.path(), ExportFormat::txtUtf8, LibrarySelection{std::string("丙"), {}, {}}, exports).isOk());

  {
    // While this lock is held, as a download holds it, exportLibrary refuses and writes no EPUB.
    const Result<DirectoryLock> download = DirectoryLock::tryTake(dir_.path());
    ASSERT_TRUE(download.isOk()) << download.reason();
    const Status refused = exportLibrary(dir_.path(), ExportFormat::epub, LibrarySelection{}, exports);
    EXPECT_NE(refused.reason().find("a download is writing"), std::string::npos) << refused.reason();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.path()) / "甲" / "甲.epub"));
  }
  // The lock is released at the end of the block, so both books now export.
  ASSERT_TRUE(exportLibrary(dir_.path(), ExportFormat::epub, LibrarySelection{}, exports).isOk());
  ASSERT_EQ(exports.size(), 2u);
  for (const LibraryBookExport& book : exports) {
    EXPECT_TRUE(book.status.isOk()) << book.book.title << ": " << book.status.reason();
    EXPECT_EQ(book.exported.file, std::filesystem::path(dir_.path()) / book.book.title / (book.book.title + ".epub"));
  }
}

}  // namespace
}  // namespace nc
