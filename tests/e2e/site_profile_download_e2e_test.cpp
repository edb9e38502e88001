// Downloads read as a site profile says: the bundled site's own profile, passed as a file, gives
// the files a download without it gives; a profile of each HTML fixture site downloads every
// chapter of a book exactly (title, paragraphs, reading order, split chapters joined, no advert),
// the book page's cover is kept for the EPUB, and the library remembers the profile, so a rerun without it reads the
// book the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo-site/html_site.h"
#include "demo-site/novel_library.h"
#include "library/book_library.h"
#include "tests/e2e/cli_process.h"
#include "tests/e2e/demo_fixture.h"
#include "tests/support/fixture_site_profiles.h"

namespace nc {
namespace {

using testing::CliRun;
using testing::runCli;

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(SiteProfileDownloadE2eTest, TheBundledSitesProfileGivesTheSameFilesAsTheBuiltInReaders) {
  demo::SiteOptions options = testing::smallSite();
  auto site = testing::startDemoSite(options);
  BookList books;
  testing::appendListing(books, *site, 1, 3);
  testing::TempDir temp;
  const std::string list = testing::writeBookList(books, temp.path() + "/list.tsv");
  const CliRun shown = runCli(site->origin(), {"site", "show"});
  ASSERT_EQ(shown.exitCode, 0) << shown.errors;
  const std::string profile = temp.path() + "/bundled.toml";
  writeText(profile, shown.output);

  for (const std::string mode : {"--single", "--threads=2:4"}) {
    SCOPED_TRACE(mode);
    const std::string plain = temp.path() + "/plain" + mode;
    const std::string profiled = temp.path() + "/profiled" + mode;
    const CliRun without = runCli(site->origin(), {"download", "--list", list, "--dir", plain, mode});
    ASSERT_EQ(without.exitCode, 0) << without.errors;
    const CliRun with =
        runCli(site->origin(), {"download", "--list", list, "--dir", profiled, mode, "--site", profile});
    ASSERT_EQ(with.exitCode, 0) << with.errors;
    // Book by book the same; the summary's times differ.
    EXPECT_EQ(with.output.substr(0, with.output.rfind("books, ")),
              without.output.substr(0, without.output.rfind("books, ")));
    const auto files = testing::filesBelow(plain);
    EXPECT_EQ(files.size(), 3u * 6u);
    EXPECT_EQ(testing::filesBelow(profiled), files);
  }
}

// Book 1 of a fixture site as the txt-utf8 export writes it.
std::string expectedExport(const demo::HtmlSite& site, int bookId) {
  const demo::NovelLibrary& library = site.library();
  const demo::LibraryBook book = *library.book(bookId);
  std::string text = book.title + "\r\n作者：" + book.author + "\r\n";
  for (const demo::LibraryChapter& chapter : library.chapters(bookId)) {
    text += "\r\n" + chapter.title;
    for (const std::string& paragraph : chapter.paragraphs) text += "\r\n\r\n" + paragraph;
    text += "\r\n";
  }
  return text;
}

class FixtureSiteDownloadE2eTest : public ::testing::TestWithParam<demo::SiteShape> {};

TEST_P(FixtureSiteDownloadE2eTest, EveryChapterOfABookArrivesExactlyAndAnUpdateReadsItTheSameWay) {
  demo::SiteOptions options;
  options.shape = GetParam();
  options.content.pagesPerCategory = 1;
  options.content.booksPerPage = 2;
  options.content.chaptersPerBook = 32;  // the paged shape lists them over two pages
  options.content.paragraphsPerChapter = 4;
  auto server = testing::startDemoSite(options);
  const demo::HtmlSite& site = *server->htmlSite();
  testing::TempDir temp;
  const std::string profile = temp.path() + "/site.toml";
  writeText(profile, fixtures::fixtureProfileText(GetParam(), server->origin()));
  const std::string dir = temp.path() + "/books";
  const std::string bookUrl = server->origin() + site.bookPath(1);
  const std::string title = site.library().book(1)->title;

  const CliRun downloaded = runCli(server->origin(), {"download", "--url", bookUrl, "--dir", dir, "--site", profile});
  ASSERT_EQ(downloaded.exitCode, 0) << downloaded.errors << downloaded.output;
  const int chapters = site.library().chapterCount(1);
  EXPECT_EQ(testing::summaryCounts(downloaded.output).written, chapters) << downloaded.output;
  const CliRun exported = runCli(server->origin(), {"export", "--dir", dir, "--format", "txt-utf8"});
  ASSERT_EQ(exported.exitCode, 0) << exported.errors;
  EXPECT_EQ(testing::readFile(dir + "/" + title + "/" + title + ".utf8.txt"), expectedExport(site, 1));
  {
    // The book page's cover picture is the book's, for its EPUB.
    Result<std::unique_ptr<BookLibrary>> library = BookLibrary::openForReading(dir);
    ASSERT_TRUE(library.isOk()) << library.reason();
    Result<std::optional<LibraryBook>> book = (*library)->findBook(bookUrl);
    ASSERT_TRUE(book.isOk() && *book) << book.reason();
    Result<std::optional<CoverImage>> cover = (*library)->cover((*book)->id);
    ASSERT_TRUE(cover.isOk() && *cover) << cover.reason();
    EXPECT_EQ((*cover)->bytes, site.library().cover(1));
    EXPECT_EQ((*cover)->mediaType, "image/png");
  }

  // Without --site the library's profile reads the book: only the chapter whose file is gone is
  // fetched again.
  const auto files = testing::filesBelow(dir);
  const auto chapterFile =
      std::find_if(files.begin(), files.end(), [](const auto& file) { return !file.first.ends_with(".utf8.txt"); });
  ASSERT_NE(chapterFile, files.end());
  std::filesystem::remove(dir + "/" + chapterFile->first);
  const CliRun again = runCli(server->origin(), {"download", "--url", bookUrl, "--dir", dir});
  ASSERT_EQ(again.exitCode, 0) << again.errors << again.output;
  EXPECT_EQ(testing::summaryCounts(again.output).written, 1) << again.output;
  const CliRun status = runCli(server->origin(), {"status", "--dir", dir, "--site", profile});
  ASSERT_EQ(status.exitCode, 0) << status.errors;
  EXPECT_NE(status.output.find(title + "\t" + std::to_string(chapters) + "/0/" + std::to_string(chapters)),
            std::string::npos)
      << status.output;
}

// A profile's site is not the bundled one: its certificate is checked (the loopback fixture's is
// self-signed, so it is refused), unless --insecure says to take any.
TEST(SiteProfileCertificateE2eTest, AProfileSitesCertificateIsCheckedUnlessInsecure) {
  demo::SiteOptions options;
  options.shape = demo::SiteShape::classic;
  options.content.pagesPerCategory = 1;
  options.content.booksPerPage = 1;
  options.content.chaptersPerBook = 3;
  auto server = testing::startDemoSite(options);
  testing::TempDir temp;
  const std::string profile = temp.path() + "/site.toml";
  writeText(profile, fixtures::fixtureProfileText(demo::SiteShape::classic, server->origin()));
  const std::string dir = temp.path() + "/books";
  const std::string bookUrl = server->origin() + server->htmlSite()->bookPath(1);
  const std::string bundledElsewhere = "https://127.0.0.1:9";  // never asked: the bundled site is not used

  const CliRun checked =
      runCli(bundledElsewhere, {"download", "--url", bookUrl, "--dir", dir, "--site", profile, "--tries", "1"});
  EXPECT_EQ(checked.exitCode, 3) << checked.errors;
  EXPECT_NE(checked.errors.find("the site's certificate was not accepted"), std::string::npos) << checked.errors;

  const CliRun insecure = runCli(
      bundledElsewhere, {"download", "--url", bookUrl, "--dir", dir, "--site", profile, "--tries", "1", "--insecure"});
  EXPECT_EQ(insecure.exitCode, 0) << insecure.errors;
  EXPECT_EQ(testing::summaryCounts(insecure.output).written, 3) << insecure.output;
}

TEST_P(FixtureSiteDownloadE2eTest, AProfileLearnedFromTheBookUrlAloneDownloadsEveryChapterExactly) {
  demo::SiteOptions options;
  options.shape = GetParam();
  options.content.pagesPerCategory = 1;
  options.content.booksPerPage = 3;
  options.content.chaptersPerBook = 32;
  options.content.paragraphsPerChapter = 4;
  auto server = testing::startDemoSite(options);
  const demo::HtmlSite& site = *server->htmlSite();
  testing::TempDir temp;
  const std::string profile = temp.path() + "/learned.toml";
  const std::string dir = temp.path() + "/books";
  const CliRun learned =
      runCli(server->origin(), {"site", "learn", server->origin() + site.bookPath(1), "--out", profile});
  ASSERT_EQ(learned.exitCode, 0) << learned.errors << learned.output;
  // Every book of the site, not only the one it learned from.
  for (int bookId = 1; bookId <= site.library().bookCount(); ++bookId) {
    SCOPED_TRACE(bookId);
    const std::string title = site.library().book(bookId)->title;
    const CliRun downloaded = runCli(server->origin(), {"download", "--url", server->origin() + site.bookPath(bookId),
                                                        "--dir", dir, "--site", profile});
    ASSERT_EQ(downloaded.exitCode, 0) << downloaded.errors << downloaded.output;
    const CliRun exported = runCli(server->origin(), {"export", "--dir", dir, "--format", "txt-utf8", "--book", title});
    ASSERT_EQ(exported.exitCode, 0) << exported.errors;
    EXPECT_EQ(testing::readFile(dir + "/" + title + "/" + title + ".utf8.txt"), expectedExport(site, bookId));
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FixtureSiteDownloadE2eTest, ::testing::ValuesIn(demo::kSiteShapes),
                         [](const ::testing::TestParamInfo<demo::SiteShape>& info) {
                           return std::string(demo::shapeName(info.param));
                         });

}  // namespace
}  // namespace nc
