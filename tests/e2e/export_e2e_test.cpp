// Reader formats from the command line: a download that exports what it fetched, and an export
// from the library alone, with the site gone.
#include <gtest/gtest.h>

#include <filesystem>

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
  const CliRun exported =
      runCli(site->origin(), {"export", "--dir", dir, "--format", "txt-utf8", "--book", first});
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

}  // namespace
}  // namespace nc
