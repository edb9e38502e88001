// Reader formats from the command line: a download that exports what it fetched, and an export
// from the library alone, with the site gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/cli_process.h"
#include "tests/e2e/demo_fixture.h"

namespace nc {
namespace {

using testing::CliRun;
using testing::runCli;

constexpr int kSortId = 1;
constexpr std::size_t kBooks = 2;

TEST(ExportE2eTest, ADownloadExportsItsBooksAndTheLibraryExportsWithoutTheSite) {
  demo::SiteOptions options = testing::smallSite();
  options.content.hostileTitles = false;
  auto site = testing::startDemoSite(options);
  BookList books;
  testing::appendListing(books, *site, kSortId, kBooks);
  testing::TempDir temp;
  const std::string list = testing::writeBookList(books, temp.path() + "/list.tsv");
  const std::string dir = temp.path() + "/books";

  const CliRun downloaded =
      runCli(site->origin(), {"download", "--list", list, "--dir", dir, "--single", "--format", "epub"});
  ASSERT_EQ(downloaded.exitCode, 0) << downloaded.errors;
  const auto entries = site->content().listing(kSortId, 1);
  for (std::size_t i = 0; i < kBooks; ++i) {
    const std::string& title = entries[i].title;
    EXPECT_NE(downloaded.output.find(title + "\t" + dir + "/" + title + "/" + title + ".epub\t"), std::string::npos)
        << downloaded.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/" + title + "/" + title + ".epub"));
  }

  site->stop();  // what follows needs no request
  const std::string& first = entries[0].title;
  const CliRun exported = runCli(site->origin(), {"export", "--dir", dir, "--format", "txt-utf8", "--book", first});
  ASSERT_EQ(exported.exitCode, 0) << exported.errors;
  const std::string text = testing::readFile(dir + "/" + first + "/" + first + ".utf8.txt");
  EXPECT_EQ(text.rfind(first, 0), 0u) << "the title comes first";
  EXPECT_FALSE(std::filesystem::exists(dir + "/" + entries[1].title + "/" + entries[1].title + ".utf8.txt"));

  const struct {
    std::vector<std::string> arguments;
    int exitCode;
  } refused[] = {
      {{"export", "--dir", dir, "--format", "pdf"}, 2},
      {{"export", "--dir", dir}, 2},
      {{"export", "--dir", dir, "--format", "epub", "--book", "no such book"}, 1},
      {{"export", "--dir", temp.path(), "--format", "epub"}, 1},  // no library there
  };
  for (const auto& run : refused) {
    const CliRun result = runCli(site->origin(), run.arguments);
    EXPECT_EQ(result.exitCode, run.exitCode) << run.arguments.back() << ": " << result.errors;
  }
}

// A title holding characters code page 936 lacks (here an emoji) reaches the book's directory,
// the library, status and the exports as the list named it; it once became "?" on the way.
TEST(ExportE2eTest, ATitleCodePage936CannotHoldIsKeptAsSent) {
  demo::SiteOptions options = testing::smallSite();
  options.content.hostileTitles = false;
  auto site = testing::startDemoSite(options);
  testing::TempDir temp;
  const std::string title = "书\xF0\x9F\x93\x96名";  // 书📖名
  const std::string author = "作者\xF0\x9F\x96\x8B";
  const std::string url = site->origin() + site->content().listing(kSortId, 1)[0].urlList;
  const std::string list = temp.path() + "/list.tsv";
  std::ofstream(list) << "0\t" << url << "\t" << author << "\t" << title << "\t\n";
  const std::string dir = temp.path() + "/books";

  const CliRun downloaded = runCli(site->origin(), {"download", "--list", list, "--dir", dir, "--single"});
  ASSERT_EQ(downloaded.exitCode, 0) << downloaded.errors;
  EXPECT_EQ(downloaded.output.rfind(title + "\t", 0), 0u) << downloaded.output;
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/" + title));

  const CliRun status = runCli(site->origin(), {"status", "--dir", dir});
  ASSERT_EQ(status.exitCode, 0) << status.errors;
  const testing::StatusReport report = testing::parseStatus(status.output);
  ASSERT_EQ(report.books.size(), 1u) << status.output;
  EXPECT_EQ(report.books[0].title, title);

  const CliRun exported = runCli(site->origin(), {"export", "--dir", dir, "--format", "txt-utf8"});
  ASSERT_EQ(exported.exitCode, 0) << exported.errors;
  const std::string text = testing::readFile(dir + "/" + title + "/" + title + ".utf8.txt");
  EXPECT_EQ(text.rfind(title, 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find(author), std::string::npos);
}

// A book downloaded by its URL alone takes its title and author from its page: its directory,
// the library and the export are named as a list would have named it.
TEST(ExportE2eTest, ABookDownloadedByUrlIsNamedByItsPage) {
  demo::SiteOptions options = testing::smallSite();
  options.content.hostileTitles = false;
  auto site = testing::startDemoSite(options);
  testing::TempDir temp;
  const demo::ListingEntry book = site->content().listing(kSortId, 1)[0];
  const std::string dir = temp.path() + "/books";

  const CliRun downloaded = runCli(site->origin(), {"download", "--url", site->origin() + book.urlList, "--dir", dir});
  ASSERT_EQ(downloaded.exitCode, 0) << downloaded.errors;
  EXPECT_EQ(downloaded.output.rfind(book.title + "\t", 0), 0u) << downloaded.output;
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/" + book.title));

  const CliRun exported = runCli(site->origin(), {"export", "--dir", dir, "--format", "txt-utf8"});
  ASSERT_EQ(exported.exitCode, 0) << exported.errors;
  const std::string text = testing::readFile(dir + "/" + book.title + "/" + book.title + ".utf8.txt");
  EXPECT_EQ(text.rfind(book.title, 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find(book.author), std::string::npos) << text.substr(0, 200);
}

// A book once named after its URL (here by --title, as the program named books by URL before)
// moves to its page's name on the next run, files and all, with nothing fetched again; a name
// already taken on disk is never overwritten: the book keeps its old directory.
TEST(ExportE2eTest, ABookNamedAfterItsUrlTakesItsPagesNameOnceWithoutOverwriting) {
  demo::SiteOptions options = testing::smallSite();
  options.content.hostileTitles = false;
  auto site = testing::startDemoSite(options);
  testing::TempDir temp;
  const auto entries = site->content().listing(kSortId, 1);
  const std::string dir = temp.path() + "/books";
  std::vector<std::string> urls, urlNames;
  for (std::size_t i = 0; i < 2; ++i) {
    urls.push_back(site->origin() + entries[i].urlList);
    urlNames.push_back(std::to_string(entries[i].bookId));
    const CliRun first = runCli(site->origin(), {"download", "--url", urls[i], "--dir", dir, "--title", urlNames[i]});
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    ASSERT_TRUE(std::filesystem::is_directory(dir + "/" + urlNames[i]));
  }
  const auto chapterFiles = testing::filesBelow(dir + "/" + urlNames[0]);
  std::filesystem::create_directory(dir + "/" + entries[1].title);  // the second book's name is taken
  const auto chapterRequests = [&] { return site->stats().requests[static_cast<int>(demo::RequestKind::chapter)]; };
  const std::uint64_t before = chapterRequests();

  for (std::size_t i = 0; i < 2; ++i) {
    const CliRun again = runCli(site->origin(), {"download", "--url", urls[i], "--dir", dir});
    ASSERT_EQ(again.exitCode, 0) << again.errors;
  }
  EXPECT_EQ(chapterRequests(), before);
  EXPECT_FALSE(std::filesystem::exists(dir + "/" + urlNames[0]));
  EXPECT_EQ(testing::filesBelow(dir + "/" + entries[0].title), chapterFiles);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/" + urlNames[1]));
  EXPECT_TRUE(testing::listDirectory(dir + "/" + entries[1].title).empty());

  const CliRun status = runCli(site->origin(), {"status", "--dir", dir});
  const testing::StatusReport report = testing::parseStatus(status.output);
  ASSERT_EQ(report.books.size(), 2u) << status.output;
  EXPECT_EQ(report.books[0].title, entries[0].title);
  EXPECT_EQ(report.books[0].directory, entries[0].title);
  EXPECT_EQ(report.books[1].title, entries[1].title);
  EXPECT_EQ(report.books[1].directory, urlNames[1]);
}

}  // namespace
}  // namespace nc
