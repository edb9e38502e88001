// novel-crawler-cli run as a user runs it: help on standard output, refused values with their
// reasons, the exit statuses, a site that cannot be reached, the end report of a download with
// failures (lines and JSON), and Ctrl+C during a crawl and a download.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "demo-site/network_hostile_pages.h"
#include "tests/e2e/cli_process.h"
#include "tests/e2e/demo_fixture.h"

namespace nc {
namespace {

using testing::CliProcess;
using testing::CliRun;
using testing::runCli;

constexpr int kSortId = 1;

std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += argument + " ";
  return text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Each case is a separate run of the program, checked on its exit status, a part of standard
// output and parts of standard error. Help and good runs exit 0, refused values exit 2, and an
// unreachable site exits 3.
TEST(CliCasesE2eTest, HelpUsageErrorsAndExitStatuses) {
  demo::SiteOptions options = testing::smallSite();
  options.content.hostileTitles = false;
  auto site = testing::startDemoSite(options);
  // A second site is started only to get a real origin. Stopping it leaves that address refusing
  // connections, which is where the "Connection refused" and exit 3 rows come from.
  auto gone = testing::startDemoSite(options);
  const std::string closed = gone->origin();
  gone->stop();  // nothing listens there any more
  testing::TempDir temp;
  const std::string dir = temp.path() + "/books";
  // The full index URL of the first book on page 1 of the listing. The download rows reuse it, so
  // they fail only on the option under test.
  const std::string book = site->origin() + site->content().listing(kSortId, 1)[0].urlList;
  const std::string badList = temp.path() + "/bad.txt";
  { std::ofstream(badList) << book << "\nnot a book\n"; }

  // All download rows share `dir`, so the check after the loop covers every one of them at once.
  const struct {
    std::string origin;
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;               // part of standard output ("" = it must be empty)
    std::vector<std::string> errors;  // parts of standard error (none = it must be empty)
  } cases[] = {
      {site->origin(), {"--help"}, 0, "Exit status", {}},
      {site->origin(), {"-h"}, 0, "Usage: novel-crawler-cli", {}},
      {site->origin(), {"help"}, 0, "130", {}},
      {site->origin(), {"--version"}, 0, "novel-crawler-cli 1.", {}},
      {site->origin(), {"download", "--help"}, 0, "--threads MIN:MAX", {}},
      {site->origin(), {"crawl", "--help"}, 0, "CATEGORY", {}},
      {site->origin(), {"categories"}, 0, "8\t排行榜\tpaihangbang\t", {}},
      {site->origin(), {"crawl", "xuanhuan", "--pages", "1", "-q"}, 0, "\t" + book + "\t", {}},
      {site->origin(), {"crawl", "玄幻", "--pages", "1", "--json", "-q"}, 0, "{\"index\":\"0\"", {}},
      {site->origin(), {"crawl", "shuku"}, 2, "", {"\"shuku\" is not a category", "xuanhuan", "paihangbang"}},
      {site->origin(), {"crawl", "0", "--pages", "0"}, 2, "", {"--pages", "from 1 to 100"}},
      {site->origin(), {"download", "--dir", dir, "--url", book, "--url", book}, 2, "", {"--url was given 2 times"}},
      {site->origin(),
       {"download", "--dir", dir, "--url", book, "--threads", "abc:def"},
       2,
       "",
       {"--threads", "MIN:MAX"}},
      {site->origin(), {"download", "--dir", dir, "--url", book, "--threads", "0:0"}, 2, "", {"--threads", "1 to 64"}},
      {site->origin(), {"download", "--dir", dir, "--url", book, "--threads", "10:5"}, 2, "", {"minimum is above"}},
      {site->origin(), {"download", "--dir", dir, "--url", book, "--threads", "1:100000"}, 2, "", {"1 to 64"}},
      {site->origin(), {"download", "--dir", dir, "--url", book, "--timeout", "-5"}, 2, "", {"--timeout", "from 1"}},
      {site->origin(), {"download", "--dir", dir, "--list", temp.path() + "/none"}, 2, "", {"cannot read the list"}},
      {site->origin(), {"download", "--dir", dir, "--list", badList}, 2, "", {badList + ":2: not a book"}},
      {closed,
       {"crawl", "wuxia", "--retry-pause", "0"},
       3,
       "",
       {"cannot crawl wuxia", closed + "/json?sortid=2&page=1", "Connection refused"}},
      {closed,
       {"download", "--dir", dir, "--url", closed + "/book/1/", "--retry-pause", "0"},
       3,
       "1\t",
       {"the site stopped answering", closed + "/book/1/", "Connection refused"}},
  };
  // Each row runs in a fresh child process, with the row's origin in its environment.
  for (const auto& c : cases) {
    // Without this trace label, a failing EXPECT inside the loop would not say which command line
    // it came from.
    SCOPED_TRACE(joined(c.arguments));
    const CliRun run = runCli(c.origin, c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    // An empty expected output is a demand for silence, not a wildcard: standard output must be
    // exactly "".
    if (c.output.empty()) {
      EXPECT_EQ(run.output, "");
    } else {
      EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    }
    // Standard error must be silent only when a row lists no parts. Listed parts are found as
    // substrings, so their order and any extra text are not checked.
    if (c.errors.empty()) {
      EXPECT_EQ(run.errors, "");
    }
    for (const std::string& part : c.errors) EXPECT_NE(run.errors.find(part), std::string::npos) << run.errors;
    // The command line speaks English: none of the window's messages.
    EXPECT_EQ(run.errors.find("获取失败"), std::string::npos) << run.errors;
  }
  // Refused runs made nothing; the unreachable site's download made the directory only.
  EXPECT_TRUE(testing::filesBelow(dir).empty());
}

// One list holds a whole book, a book whose chapters 2 and 5 cannot be written, and an index URL
// that answers 404. It is downloaded twice into the same directory, first reported as JSON and
// then as lines.
TEST(CliCasesE2eTest, ADownloadWithFailuresReportsEachBookAndEveryFailedChapter) {
  demo::SiteOptions options = testing::smallSite();
  options.content.hostileTitles = false;
  auto site = testing::startDemoSite(options);
  testing::TempDir temp;
  const std::string dir = temp.path() + "/books";
  const auto entries = site->content().listing(kSortId, 1);
  // The second listing entry is the one whose chapters are blocked; the first stays whole.
  const int blocked = entries[1].bookId;
  const std::string blockedName = entries[1].title;  // a URL list's book is named by its page
  // Chapters 2 and 5 of the second book cannot be written: a directory holds each one's name.
  for (int chapter : {2, 5}) {
    // The file name is built from the chapter title, with "x" as the fallback. The test's "Is a
    // directory" reasons depend on this name matching the one the download opens.
    const std::string name = safeFileName(utf8ToText(site->content().chapterTitle(blocked, chapter)), "x");
    // create_directories also makes `dir` and the book's folder. Opening "<name>.txt" for writing
    // then fails because a directory holds that path.
    std::filesystem::create_directories(dir + "/" + blockedName + "/" + name + ".txt");
  }
  // Book 999999 does not exist on the site, so its index page answers 404.
  const std::string missing = site->origin() + "/book/999999/";
  const std::string list = temp.path() + "/urls.txt";
  {
    // The list opens with a "#" line. Since three books are expected below, that line is not taken
    // as a book.
    std::ofstream file(list);
    file << "# one index URL a line\n"
         << site->origin() + entries[0].urlList << "\n"
         << site->origin() + entries[1].urlList << "\n"
         << missing << "\n";
  }

  // A retry pause of 0 lets the failed requests be retried without waiting.
  const CliRun json =
      runCli(site->origin(), {"download", "--list", list, "--dir", dir, "--json", "--retry-pause", "0"});
  // The status is 1, not 3: reachable books with failed chapters or a 404 index count as failures,
  // not as an unreachable site.
  EXPECT_EQ(json.exitCode, 1) << json.errors;
  boost::system::error_code error;
  // Parsing with an error_code makes bad JSON fail the assertion below and print the output,
  // instead of throwing.
  const boost::json::value document = boost::json::parse(json.output, error);
  ASSERT_FALSE(error) << json.output;
  const boost::json::array& books = document.at("books").as_array();
  ASSERT_EQ(books.size(), 3u);
  EXPECT_EQ(books[0].at("written"), 6);
  EXPECT_EQ(books[0].at("failed"), 0);
  EXPECT_EQ(books[0].at("status"), "当前下载：6 / 6 章节总数");
  EXPECT_EQ(books[1].at("title"), boost::json::value(blockedName));
  // Four chapters written plus two failed gives the book's 6 chapters.
  EXPECT_EQ(books[1].at("written"), 4);
  EXPECT_EQ(books[1].at("failed"), 2);
  EXPECT_EQ(books[1].at("status"), "当前下载：6 / 6 章节总数（2 章下载失败）");
  // The failed chapters come in position order, 2 then 5, each with its chapter URL and the file
  // system's reason.
  const boost::json::array& failed = books[1].at("failedChapters").as_array();
  ASSERT_EQ(failed.size(), 2u);
  for (std::size_t i = 0; i < failed.size(); ++i) {
    const int chapter = i == 0 ? 2 : 5;
    EXPECT_EQ(failed[i].at("position"), chapter);
    EXPECT_EQ(failed[i].at("url"),
              boost::json::value(site->origin() + demo::NovelSiteContent::chapterPath(blocked, chapter)));
    EXPECT_NE(std::string(failed[i].at("reason").as_string()).find("Is a directory"), std::string::npos);
  }
  EXPECT_EQ(books[2].at("status"), "此小说已被删除或无法下载（HTTP 404，网站上没有此页）");
  EXPECT_NE(std::string(books[2].at("indexFailure").as_string()).find("HTTP 404"), std::string::npos);
  const boost::json::object& summary = document.at("summary").as_object();
  // 6 chapters from the first book plus 4 from the second make 10. The 404 book adds no chapters
  // and one failed index page.
  EXPECT_EQ(summary.at("chaptersWritten"), 10);
  EXPECT_EQ(summary.at("chaptersFailed"), 2);
  EXPECT_EQ(summary.at("indexPagesFailed"), 1);
  EXPECT_EQ(summary.at("exitStatus"), 1);
  // Each failure was told as it happened, with its URL and reason.
  EXPECT_NE(json.errors.find("failed: " + blockedName + ": chapter 2 " + site->origin() +
                             demo::NovelSiteContent::chapterPath(blocked, 2) + ": "),
            std::string::npos)
      << json.errors;
  EXPECT_NE(json.errors.find("index page " + missing + ": HTTP 404"), std::string::npos) << json.errors;

  // Again, as lines: the first book is there whole, the second still fails the same two.
  const CliRun lines = runCli(site->origin(), {"download", "--list", list, "--dir", dir, "--retry-pause", "0", "-q"});
  EXPECT_EQ(lines.exitCode, 1);
  EXPECT_EQ(lines.errors, "");  // --quiet: no failure lines
  const std::vector<std::string> output = linesOf(lines.output);
  // Three book lines plus the summary line.
  ASSERT_EQ(output.size(), 4u) << lines.output;
  EXPECT_EQ(output[0], entries[0].title + "\t当前下载：6 / 6 章节总数（新下载 0 章，已有 6 章）");
  EXPECT_EQ(output[1], blockedName + "\t当前下载：6 / 6 章节总数（新下载 0 章，已有 4 章）（2 章下载失败）");
  // The 404 book's index never loaded, so its line is named by the book id from its URL.
  EXPECT_EQ(output[2], "999999\t此小说已被删除或无法下载（HTTP 404，网站上没有此页）");
  const testing::DownloadCounts counts = testing::summaryCounts(output[3]);
  EXPECT_EQ(counts.written, 0);
  // 6 + 4 already there and 0 new: nothing was written again. The two directories still block
  // chapters 2 and 5.
  EXPECT_EQ(counts.alreadyThere, 10);
  EXPECT_EQ(counts.failed, 2);
}

// Waits until the site has answered `kind` at least once; false when the run ended first.
bool waitForRequest(const demo::NovelSiteServer& site, demo::RequestKind kind, CliProcess& process) {
  // Polls the site's request counter every kCliPoll until the kind has been asked for at least
  // once.
  const auto deadline = std::chrono::steady_clock::now() + testing::kCliWait;
  while (site.stats().requests[static_cast<int>(kind)] == 0) {
    // running() reaps the child, so a program that has already exited returns false at once
    // instead of holding the loop until the deadline.
    if (!process.running() || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(testing::kCliPoll);
  }
  return true;
}

// The same 404 index is downloaded three times. The site's index-request count must grow by 3 by
// default, by 1 with --tries 1, and by 5 with --tries 5.
TEST(CliCasesE2eTest, TriesSaysHowOftenAFailingPageIsAskedFor) {
  auto site = testing::startDemoSite(testing::smallSite());
  testing::TempDir temp;
  const std::string missing = site->origin() + "/book/999999/";
  const struct {
    std::vector<std::string> tries;
    std::uint64_t requests;
  } cases[] = {{{}, 3}, {{"--tries", "1"}, 1}, {{"--tries", "5"}, 5}};
  // The site's counter accumulates over all runs, so each case compares the difference from the
  // previous total.
  std::uint64_t before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requests);
    std::vector<std::string> arguments{"download", "--url", missing, "--dir", temp.path(), "--retry-pause", "0"};
    arguments.insert(arguments.end(), c.tries.begin(), c.tries.end());
    const CliRun run = runCli(site->origin(), arguments);
    // Exit 3 because no index page loaded; the status is the same whatever the number of tries.
    EXPECT_EQ(run.exitCode, 3) << run.errors;  // no index page could be loaded
    const std::uint64_t asked = site->stats().requests[static_cast<int>(demo::RequestKind::index)];
    EXPECT_EQ(asked - before, c.requests);
    before = asked;
  }
}

TEST(CliCasesE2eTest, CtrlCEndsACrawlAndADownloadWithStatus130) {
  demo::SiteOptions options = testing::smallSite();
  options.hostileNetwork = true;  // listing 1 and book kFirstNetworkBook's chapter trickle
  auto site = testing::startDemoSite(options);
  testing::TempDir temp;

  // "crawl 0" has no --pages limit, and with the hostile network listing 1 trickles, so the crawl
  // is still busy when it is interrupted.
  CliProcess crawl(site->origin(), {"crawl", "0"});
  // SIGINT is sent only once a listing request has reached the site, so it lands mid-crawl rather
  // than during start-up. The ASSERT stops the test if the program had already ended.
  ASSERT_TRUE(waitForRequest(*site, demo::RequestKind::listing, crawl)) << crawl.errors();
  crawl.interrupt();
  // 130 must come from a normal exit. A death by signal would make wait() return kKilled (-1).
  EXPECT_EQ(crawl.wait(), 130) << crawl.errors();
  EXPECT_NE(crawl.errors().find("interrupted"), std::string::npos) << crawl.errors();

  const std::string book = site->origin() + "/book/" + std::to_string(demo::kFirstNetworkBook) + "/";
  // With --json, even an interrupted download must leave one complete JSON document on standard
  // output.
  CliProcess download(site->origin(), {"download", "--url", book, "--dir", temp.path(), "--json"});
  ASSERT_TRUE(waitForRequest(*site, demo::RequestKind::chapter, download)) << download.errors();
  download.interrupt();
  EXPECT_EQ(download.wait(), 130) << download.errors();
  boost::system::error_code error;
  const boost::json::value document = boost::json::parse(download.output(), error);
  ASSERT_FALSE(error) << download.output();
  // The summary marks the run as stopped and repeats 130 as its exit status.
  EXPECT_EQ(document.at("summary").at("stopped"), true);
  EXPECT_EQ(document.at("summary").at("exitStatus"), 130);
}

}  // namespace
}  // namespace nc
