// novel-crawler-cli against the demo site: crawl into a list, download the list, read the
// directory's library back with status.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/e2e/cli_process.h"
#include "tests/e2e/demo_fixture.h"

namespace nc {
namespace {

using testing::CliRun;
using testing::runCli;

// Crawls one listing page into a tab-separated list, downloads that list unchanged, then checks
// the JSON form of a crawl named by its Chinese category name.
TEST(CliE2eTest, CrawlThenDownloadTheList) {
  demo::SiteOptions options = testing::smallSite();
  options.content.hostileTitles = false;
  auto site = testing::startDemoSite(options);
  testing::TempDir temp;

  // Category "0" with one page; its rows are compared below with listing(1, 1).
  const CliRun crawl = runCli(site->origin(), {"crawl", "0", "--pages", "1"});
  ASSERT_EQ(crawl.exitCode, 0);
  const auto entries = site->content().listing(1, 1);
  // Three books on the page, each row ending in a newline.
  ASSERT_EQ(std::count(crawl.output.begin(), crawl.output.end(), '\n'), 3);
  // Each row is index, full index URL, author, title and intro, separated by tabs. This is the
  // same layout download reads back through --list.
  EXPECT_EQ(crawl.output.substr(0, crawl.output.find('\n')), "0\t" + site->origin() + entries[0].urlList + "\t" +
                                                                 entries[0].author + "\t" + entries[0].title + "\t" +
                                                                 entries[0].intro);

  const std::string list = temp.path() + "/list.tsv";
  { std::ofstream(list) << crawl.output; }
  // The crawl output, saved byte for byte, is the list here. Threads 5:10 downloads the three
  // books concurrently.
  const CliRun download =
      runCli(site->origin(), {"download", "--list", list, "--dir", temp.path() + "/out", "--threads", "5:10"});
  EXPECT_EQ(download.exitCode, 0);
  // The files on disk must match the expected set exactly: no file missing and none extra.
  EXPECT_EQ(testing::filesBelow(temp.path() + "/out"), testing::expectedFiles(*site, 1, 3, false));

  const CliRun json = runCli(site->origin(), {"crawl", "玄幻", "--json", "--pages", "1"});
  EXPECT_EQ(json.exitCode, 0);
  // rfind(prefix, 0) == 0 tests that the output starts with the prefix. The index appears as the
  // JSON string "0", not a number.
  EXPECT_EQ(json.output.rfind("{\"index\":\"0\",\"url\":", 0), 0u);
}

TEST(CliE2eTest, FailuresShowInTheExitStatus) {
  demo::SiteOptions options = testing::smallSite();
  options.faults.errorProbability = 1.0;
  options.faults.onlyChapters = true;
  auto site = testing::startDemoSite(options);
  testing::TempDir temp;
  const std::string book = site->origin() + site->content().listing(1, 1)[0].urlList;
  // Every page of the book fails, its index page too: the site could not be reached.
  const CliRun download =
      runCli(site->origin(), {"download", "--url", book, "--dir", temp.path(), "--retry-pause", "1"});
  // 3, the status for a site that could not be reached.
  EXPECT_EQ(download.exitCode, 3);

  site->stop();
  // With the site stopped, a valid crawl cannot connect and exits 3.
  EXPECT_EQ(runCli(site->origin(), {"crawl", "0"}).exitCode, 3);
  // Category 99 exits 2 even with no site answering, so the value is refused before any request.
  EXPECT_EQ(runCli(site->origin(), {"crawl", "99"}).exitCode, 2);
  EXPECT_EQ(runCli(site->origin(), {"download", "--dir", "x", "--url", "notaurl"}).exitCode, 2);
  // Download with --dir but neither --url nor --list exits 1.
  EXPECT_EQ(runCli(site->origin(), {"download", "--dir", temp.path() + "/none"}).exitCode, 1);  // no library to update
  // That failed run did not create its directory.
  EXPECT_FALSE(std::filesystem::exists(temp.path() + "/none"));
  // status without --dir, or with an unknown option, is a usage error.
  EXPECT_EQ(runCli(site->origin(), {"status"}).exitCode, 2);
  EXPECT_EQ(runCli(site->origin(), {"status", "--dir", temp.path(), "--bogus"}).exitCode, 2);
}

TEST(CliE2eTest, DiskFailuresExitNonZeroAndOddDirectoriesAreUsedExactly) {
  demo::SiteOptions options = testing::smallSite();
  options.content.hostileTitles = false;
  auto site = testing::startDemoSite(options);
  testing::TempDir temp;
  const std::string book = site->origin() + site->content().listing(1, 1)[0].urlList;
  const std::string title = site->content().listing(1, 1)[0].title;
  // The expected file set for the one book every download in this test fetches.
  const auto expected = testing::expectedFiles(*site, 1, 1, false);

  // A regular file as the download directory: nothing can be written, and the run says so.
  const std::string file = temp.path() + "/file";
  { std::ofstream(file) << "x"; }
  // The single-threaded and threaded downloads must both exit 1 when --dir is a regular file.
  for (const char* mode : {"--single", "--threads"}) {
    std::vector<std::string> arguments{"download", "--url", book, "--title", title, "--dir", file, mode};
    // --threads takes a MIN:MAX value, so the threaded run needs "2:4" after it.
    if (arguments.back() == "--threads") arguments.push_back("2:4");
    EXPECT_EQ(runCli(site->origin(), arguments).exitCode, 1) << mode;
  }

  // A relative directory that does not exist yet is made below the working directory.
  const CliRun relative =
      runCli(site->origin(), {"download", "--url", book, "--title", title, "--dir", "newdir/sub", "--threads", "2:4"},
             temp.path());
  // The third runCli argument made temp the child's working directory, so both levels of
  // "newdir/sub" were created there.
  EXPECT_EQ(relative.exitCode, 0);
  EXPECT_EQ(testing::filesBelow(temp.path() + "/newdir/sub"), expected);
  // The directory name mixes CJK, an emoji, Hangul and a four-byte sequence written as escapes.
  // The download must use it byte for byte.
  const std::string unicode = temp.path() + "/小说📚한국\xF0\xA0\x80\x80";
  const CliRun exact =
      runCli(site->origin(), {"download", "--url", book, "--title", title, "--dir", unicode, "--single"});
  EXPECT_EQ(exact.exitCode, 0);
  EXPECT_EQ(testing::filesBelow(unicode), expected);
  // Exactly these three entries: the blocking file and the two download directories, with no
  // re-encoded or stray copy.
  EXPECT_EQ(testing::listDirectory(temp.path()),
            (std::vector<std::string>{"file", "newdir", "小说📚한국\xF0\xA0\x80\x80"}));
}

// Every file of a directory tree with its bytes, the library's own files included.
std::map<std::string, std::string> everyFile(const std::string& root) {
  // Keys are paths relative to root. Only regular files are read, so the directories placed over
  // chapter files later are left out of the comparison.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files[entry.path().lexically_relative(root).string()] = testing::readFile(entry.path());
  }
  return files;
}

TEST(CliE2eTest, StatusListsEveryBookAndEveryFailedChapterWithoutWriting) {
  demo::SiteOptions options = testing::smallSite();
  options.content.booksPerPage = 6;  // hostile titles: control characters, a repeated chapter title
  auto site = testing::startDemoSite(options);
  testing::TempDir temp;
  const std::string dir = temp.path() + "/books";

  // No library yet: status says so and makes none.
  const CliRun none = runCli(site->origin(), {"status", "--dir", dir});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.output, "");
  EXPECT_NE(none.errors.find("no library in " + dir), std::string::npos) << none.errors;
  // The temp directory is still empty, so status did not create `dir`.
  EXPECT_EQ(testing::listDirectory(temp.path()), std::vector<std::string>{});
  // An empty existing directory is still not a library. Status exits 1 and writes nothing into it.
  std::filesystem::create_directory(dir);
  EXPECT_EQ(runCli(site->origin(), {"status", "--dir", dir}).exitCode, 1);
  EXPECT_EQ(testing::listDirectory(dir), std::vector<std::string>{});

  BookList books;
  testing::appendListing(books, *site, 1, 6);
  const std::string list = testing::writeBookList(books, temp.path() + "/list.tsv");
  // ASSERT: everything after this needs a complete library of the six books.
  ASSERT_EQ(runCli(site->origin(), {"download", "--list", list, "--dir", dir, "--threads", "2:4"}).exitCode, 0);

  // Snapshot of every file's bytes, taken to prove status only reads.
  const auto before = everyFile(dir);
  const CliRun complete = runCli(site->origin(), {"status", "--dir", dir});
  EXPECT_EQ(complete.exitCode, 0) << complete.errors;
  // A temporary or lock file left by status would add a key here; a rewrite would change a value.
  EXPECT_EQ(everyFile(dir), before);  // not one byte written, no file left behind
  const testing::StatusReport report = testing::parseStatus(complete.output);
  ASSERT_EQ(report.books.size(), 6u) << complete.output;
  const auto entries = site->content().listing(1, 1);
  for (std::size_t row = 0; row < report.books.size(); ++row) {
    const testing::StatusBook& book = report.books[row];
    // Counts read written/failed/total: all 6 chapters written, none failed.
    EXPECT_EQ(book.counts, "6/0/6") << book.title;
    // The directory name is the safe file name of the title, with the row number as its fallback.
    EXPECT_EQ(book.directory, safeFileName(utf8ToText(entries[row].title), std::to_string(row)));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/" + book.directory)) << book.directory;
    EXPECT_TRUE(book.failedChapters.empty());
  }
  EXPECT_EQ(report.books[0].title, entries[0].title);
  // The line output escapes control characters as \xNN. The JSON output further down keeps the raw
  // bytes.
  EXPECT_EQ(report.books[5].title, "控制\\x01字符\\x1F书");  // the control characters, escaped
  // 6 books × 6 chapters = 36.
  EXPECT_EQ(report.total, "6 books, 36 chapters: 36 written, 0 failed, 0 not fetched yet");

  // Chapters 2 and 5 of the first book cannot be written again (a directory took each one's
  // file name): they are listed under their book with their links and reasons, the rest stays
  // written, and status exits 1.
  const int firstBook = entries[0].bookId;
  // Chapters 2 and 5 of the first book: each written file is deleted and a directory is made at
  // its path.
  for (int chapter : {2, 5}) {
    const std::string path =
        dir + "/" + report.books[0].directory + "/" +
        safeFileName(utf8ToText(site->content().chapterTitle(firstBook, chapter)), std::to_string(chapter)) + ".txt";
    ASSERT_TRUE(std::filesystem::remove(path)) << path;
    std::filesystem::create_directory(path);
  }
  // A retry pause of 1 between tries; the run exits 1 because those two chapters still fail.
  EXPECT_EQ(runCli(site->origin(), {"download", "--list", list, "--dir", dir, "--retry-pause", "1"}).exitCode, 1);
  const CliRun failed = runCli(site->origin(), {"status", "--dir", dir});
  EXPECT_EQ(failed.exitCode, 1);
  const testing::StatusReport afterFailures = testing::parseStatus(failed.output);
  ASSERT_EQ(afterFailures.books.size(), 6u) << failed.output;
  // 4 written, 2 failed, 6 in the book.
  EXPECT_EQ(afterFailures.books[0].counts, "4/2/6");
  ASSERT_EQ(afterFailures.books[0].failedChapters.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const int chapter = i == 0 ? 2 : 5;
    // Each failed-chapter line starts with position<TAB>URL<TAB>; the reason follows.
    const std::string prefix = std::to_string(chapter) + "\t" + site->origin() +
                               demo::NovelSiteContent::chapterPath(firstBook, chapter) + "\t";
    const std::string& line = afterFailures.books[0].failedChapters[i];
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    EXPECT_NE(line.find("Is a directory"), std::string::npos) << line;
  }
  // The other five books are unaffected.
  for (std::size_t row = 1; row < 6; ++row) EXPECT_EQ(afterFailures.books[row].counts, "6/0/6");
  // 36 − 2 = 34 written.
  EXPECT_EQ(afterFailures.total, "6 books, 36 chapters: 34 written, 2 failed, 0 not fetched yet");

  // The same as one JSON document.
  const CliRun json = runCli(site->origin(), {"status", "--dir", dir, "--json"});
  // The JSON form carries the same exit status as the lines.
  EXPECT_EQ(json.exitCode, 1);
  boost::system::error_code error;
  const boost::json::value document = boost::json::parse(json.output, error);
  ASSERT_FALSE(error) << json.output;
  const boost::json::array& jsonBooks = document.at("books").as_array();
  ASSERT_EQ(jsonBooks.size(), 6u);
  EXPECT_EQ(jsonBooks[0].at("title"), boost::json::value(entries[0].title));
  EXPECT_EQ(jsonBooks[5].at("title"), "控制\x01字符\x1F书");  // as the site sent it
  EXPECT_EQ(jsonBooks[0].at("written"), 4);
  const boost::json::array& failedChapters = jsonBooks[0].at("failedChapters").as_array();
  ASSERT_EQ(failedChapters.size(), 2u);
  EXPECT_EQ(failedChapters[1].at("position"), 5);
  EXPECT_EQ(failedChapters[1].at("url"),
            boost::json::value(site->origin() + demo::NovelSiteContent::chapterPath(firstBook, 5)));
  EXPECT_EQ(document.at("summary").at("failed"), 2);
  EXPECT_EQ(document.at("summary").at("notFetched"), 0);

  // Export names what it left out the same way.
  const CliRun exported = runCli(site->origin(), {"export", "--dir", dir, "--format", "txt-utf8", "--json"});
  // Export also exits 1 and lists each chapter it left out with its URL. Only the 4 written
  // chapters of the first book are exported.
  EXPECT_EQ(exported.exitCode, 1);
  const boost::json::value exports = boost::json::parse(exported.output, error);
  ASSERT_FALSE(error) << exported.output;
  const boost::json::array& exportedBooks = exports.at("books").as_array();
  ASSERT_EQ(exportedBooks.size(), 6u);
  EXPECT_EQ(exportedBooks[0].at("chapters"), 4);
  ASSERT_EQ(exportedBooks[0].at("leftOut").as_array().size(), 2u);
  EXPECT_EQ(exportedBooks[0].at("leftOut").as_array()[0].at("url"),
            boost::json::value(site->origin() + demo::NovelSiteContent::chapterPath(firstBook, 2)));
}

TEST(CliE2eTest, ACrawlKeptInTheLibraryIsSearchedIntoAListToDownload) {
  demo::SiteOptions options = testing::smallSite();
  options.content.hostileTitles = false;
  auto site = testing::startDemoSite(options);
  testing::TempDir temp;
  const std::string dir = temp.path() + "/novels";

  // With --dir, the crawl's rows are kept in that directory's library, and standard error says so.
  const CliRun crawl = runCli(site->origin(), {"crawl", "0", "--pages", "1", "--dir", dir});
  ASSERT_EQ(crawl.exitCode, 0) << crawl.errors;
  EXPECT_NE(crawl.errors.find("kept in the library of " + dir), std::string::npos) << crawl.errors;
  const demo::ListingEntry wanted = site->content().listing(1, 1).at(1);
  // Six bytes from byte 3: with three-byte UTF-8 characters, that is the title's second and third
  // characters.
  const std::string word = wanted.title.substr(3, 6);  // two characters from inside the title

  // Found from the directory itself too, where --dir defaults to it.
  const CliRun search = runCli(site->origin(), {"search", word}, dir);
  ASSERT_EQ(search.exitCode, 0) << search.errors;
  // Search rows have the same tab-separated layout as crawl rows, so its output can serve as a
  // download list.
  EXPECT_NE(search.output.find("\t" + site->origin() + wanted.urlList + "\t" + wanted.author + "\t" + wanted.title),
            std::string::npos)
      << search.output;
  const std::string list = temp.path() + "/found.tsv";
  { std::ofstream(list) << search.output; }
  const CliRun download = runCli(site->origin(), {"download", "--list", list, "--dir", dir});
  EXPECT_EQ(download.exitCode, 0) << download.errors;
  // The book's directory is its title as the site gave it.
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/" + wanted.title));

  // The second word is in no book and nothing is found, so a book must contain every word given.
  // No match means exit 1 and empty output.
  const CliRun none = runCli(site->origin(), {"search", word, "不在任何书里的词", "--dir", dir});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.output, "");
  // The crawl kept its library in `dir`, not in temp, so searching temp finds no library.
  const CliRun noLibrary = runCli(site->origin(), {"search", word, "--dir", temp.path()});
  EXPECT_EQ(noLibrary.exitCode, 1);
  EXPECT_NE(noLibrary.errors.find("no library in"), std::string::npos) << noLibrary.errors;
}

}  // namespace
}  // namespace nc
