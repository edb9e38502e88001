// "crawl --site FILE": the bundled site's own profile, passed as a file, crawls exactly as the
// crawl without it (the same list, the same lines on standard error, the same exit status); a
// fixture site's profile crawls its listing into a list that "download --site --list" reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "demo-site/html_site.h"
#include "tests/e2e/cli_process.h"
#include "tests/e2e/demo_fixture.h"
#include "tests/support/fixture_site_profiles.h"

namespace nc {
namespace {

using testing::CliRun;
using testing::runCli;

// The lines on standard error without the connection times libcurl puts in its messages
// ("... after 0 ms: ..."), which differ from run to run.
std::string withoutTimes(const std::string& errors) {
  // The spaces around "after" mean only the word standing alone starts a match.
  static constexpr std::string_view kAfter = " after ";
  std::string text = errors;
  // Each search resumes one past the last match, so text shortened by a replacement cannot hide a
  // later " after ".
  for (std::size_t at = text.find(kAfter); at != std::string::npos; at = text.find(kAfter, at + 1)) {
    const std::size_t digits = at + kAfter.size();
    std::size_t end = digits;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // Only one or more digits followed by " ms" become "_": "after 12 ms: refused" turns into
    // "after _ ms: refused", while "after you" stays as it was.
    if (end > digits && text.compare(end, 3, " ms") == 0) text.replace(digits, end - digits, "_");
  }
  return text;
}

// Returns the path so a caller can write the file and take its name in one expression.
std::string writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(SiteProfileCrawlE2eTest, TheBundledSitesProfileCrawlsExactlyAsTheBuiltInCrawl) {
  demo::SiteOptions options = testing::smallSite();
  options.content.pagesPerCategory = 3;
  auto site = testing::startDemoSite(options);
  testing::TempDir temp;
  const CliRun shown = runCli(site->origin(), {"site", "show"});
  ASSERT_EQ(shown.exitCode, 0) << shown.errors;
  // The profile is what "site show" printed for the running bundled site, so the crawls with and
  // without it read the same site.
  const std::string profile = writeFile(temp.path() + "/bundled.toml", shown.output);

  const std::vector<std::vector<std::string>> crawls = {
      {"crawl", "0", "-v"},
      {"crawl", "wuxia", "--json"},
      {"crawl", "8", "--pages", "2"},
  };
  for (const std::vector<std::string>& arguments : crawls) {
    SCOPED_TRACE(arguments[1]);
    const CliRun without = runCli(site->origin(), arguments);
    std::vector<std::string> withSite = arguments;
    // The same arguments with "--site FILE" added; every part of the output must then match the
    // crawl without it.
    withSite.insert(withSite.end(), {"--site", profile});
    const CliRun with = runCli(site->origin(), withSite);
    EXPECT_EQ(without.exitCode, 0) << without.errors;
    // The expected line counts are 6 for category "8" under --pages 2 and 9 for the other two
    // crawls.
    EXPECT_EQ(std::count(without.output.begin(), without.output.end(), '\n'), arguments[1] == "8" ? 6 : 9);
    EXPECT_EQ(with.exitCode, without.exitCode);
    EXPECT_EQ(with.output, without.output);
    EXPECT_EQ(with.errors, without.errors);
  }

  // With the site stopped, both crawls fail; each must exit with 3 and print the same errors once
  // the connection times are blanked.
  site->stop();
  const std::vector<std::string> unreachable = {"crawl", "lishi", "--retry-pause", "0"};
  const CliRun without = runCli(site->origin(), unreachable);
  std::vector<std::string> withSite = unreachable;
  withSite.insert(withSite.end(), {"--site", profile});
  const CliRun with = runCli(site->origin(), withSite);
  EXPECT_EQ(without.exitCode, 3);
  EXPECT_EQ(with.exitCode, without.exitCode);
  EXPECT_EQ(withoutTimes(with.errors), withoutTimes(without.errors));
}

TEST(SiteProfileCrawlE2eTest, AFixtureSitesListingCrawledWithItsProfileIsAListToDownload) {
  demo::SiteOptions options;
  options.shape = demo::SiteShape::modern;
  options.content.pagesPerCategory = 2;
  options.content.booksPerPage = 1;
  options.content.chaptersPerBook = 3;
  options.content.paragraphsPerChapter = 2;
  auto server = testing::startDemoSite(options);
  const demo::HtmlSite& site = *server->htmlSite();
  testing::TempDir temp;
  // The profile text is made for the modern shape and for this server's origin, so its URLs point
  // at the running fixture.
  const std::string profile =
      writeFile(temp.path() + "/site.toml", fixtures::fixtureProfileText(options.shape.value(), server->origin()));

  const CliRun crawl = runCli(server->origin(), {"crawl", "0", "--site", profile});
  ASSERT_EQ(crawl.exitCode, 0) << crawl.errors;
  std::string expected;
  int chapters = 0;
  // Category 1 has two listing pages with one book each (booksPerPage is 1). Each expected line
  // starts with page - 1, so page 1 gives "0".
  for (int page = 1; page <= 2; ++page) {
    const int bookId = site.library().listingPage(1, page).at(0);
    // The chapter counts of both books are summed; the download must write exactly that many
    // files.
    chapters += site.library().chapterCount(bookId);
    const demo::LibraryBook book = *site.library().book(bookId);
    expected += std::to_string(page - 1) + "\t" + server->origin() + site.bookPath(bookId) + "\t" + book.author + "\t" +
                book.title + "\t" + book.intro + "\n";
  }
  EXPECT_EQ(crawl.output, expected);
  // The crawl reports on standard error under the category's name "one", not under the "0" it was
  // given.
  EXPECT_EQ(crawl.errors, "one: 2 books from 2 pages, the whole listing\n");

  const std::string list = writeFile(temp.path() + "/list.tsv", crawl.output);
  const CliRun download =
      runCli(server->origin(), {"download", "--list", list, "--dir", temp.path() + "/books", "--site", profile});
  EXPECT_EQ(download.exitCode, 0) << download.errors << download.output;
  EXPECT_EQ(testing::summaryCounts(download.output).written, chapters) << download.output;

  const CliRun unknown = runCli(server->origin(), {"crawl", "wuxia", "--site", profile});
  EXPECT_EQ(unknown.exitCode, 2);
  // An unknown category exits with 2, and the message lists the profile's categories, "0" and
  // "one".
  EXPECT_NE(unknown.errors.find("\"wuxia\" is not a category of " + profile + ": use one of 0 one"), std::string::npos)
      << unknown.errors;
  const CliRun byName = runCli(server->origin(), {"crawl", "one", "--site", profile, "--pages", "1", "-q"});
  EXPECT_EQ(byName.exitCode, 0) << byName.errors;
  // With --pages 1 only the first page's line is expected: the expected text up to and including
  // its first newline.
  EXPECT_EQ(byName.output, expected.substr(0, expected.find('\n') + 1));
}

}  // namespace
}  // namespace nc
