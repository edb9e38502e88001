// novel-crawler-cli against a site that asks for waits it may not spend, or that is down: the
// download ends at once with one line saying why and that a rerun resumes, and a failure status.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/cli_process.h"
#include "tests/e2e/demo_fixture.h"

namespace nc {
namespace {

using testing::CliRun;
using testing::runCli;

// Sort id passed to the demo listing; the first book on its first page is the one each wait case
// downloads.
constexpr int kSortId = 1;

// Counts matches that may overlap, because each search resumes one byte past the last hit: "aa"
// occurs twice in "aaa". An empty part would count every position plus one, so callers pass a
// non-empty line.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Every index and chapter page answers 429 with the given Retry-After.
demo::SiteOptions pushingBack(int retryAfterSeconds) {
  demo::SiteOptions options = testing::smallSite();
  options.https = false;
  // A probability of 1.0 makes the fault certain, so the first request already gets the 429 and
  // the outcome does not rest on chance.
  options.faults.tooManyProbability = 1.0;
  options.faults.retryAfterSeconds = retryAfterSeconds;
  options.faults.onlyChapters = true;
  return options;
}

// The first case asks for more than one wait may last. The second asks for 30 s against a
// --max-wait of 10, more than the whole run may wait. Both must end with status 1 and the reason
// printed exactly once.
TEST(SiteTroubleE2eTest, AWaitTheDownloadMayNotSpendEndsItAtOnceWithTheReason) {
  const struct {
    const char* name;
    int retryAfter;
    std::vector<std::string> extra;
    std::string reason;
  } cases[] = {
      {"a day asked for", 86400, {}, "the site asks to wait 24 h, longer than the 1 min one wait may last"},
      {"more than --max-wait",
       30,
       {"--max-wait", "10"},
       "the site asks to wait 30 s, beyond the 10 s this run may wait in all"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts its own site, so the request count read at the end covers this case only.
    auto site = testing::startDemoSite(pushingBack(c.retryAfter));
    testing::TempDir temp;
    const std::string book = site->origin() + site->content().listing(kSortId, 1)[0].urlList;
    std::vector<std::string> arguments{"download", "--url", book, "--dir", temp.path(), "--retry-pause", "0"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const CliRun run = runCli(site->origin(), arguments);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_EQ(occurrences(run.errors, "the download ended early: " + c.reason + "; run it again later to resume\n"), 1u)
        << run.errors;
    EXPECT_NE(run.output.find(", site asks too long a wait, "), std::string::npos) << run.output;
    // Asked once: the wait is neither waited for nor asked again.
    EXPECT_EQ(site->stats().requests[static_cast<int>(demo::RequestKind::index)], 1u);
  }
}

// The origin comes from a site that is then stopped, so all five listed books point at a port
// nothing answers. The run must end with status 3 and one line, mark no book failed, and write
// nothing.
TEST(SiteTroubleE2eTest, ASiteThatIsDownEndsTheDownloadWithOneLine) {
  auto gone = testing::startDemoSite(testing::smallSite());
  const std::string origin = gone->origin();
  gone->stop();  // nothing listens there any more
  testing::TempDir temp;
  const std::string list = temp.path() + "/books.txt";
  {
    // The block closes the stream, flushing the list to disk before the CLI reads it.
    std::ofstream file(list);
    for (int book = 1; book <= 5; ++book) file << origin << "/book/" << book << "/\n";
  }
  const CliRun run =
      runCli(origin, {"download", "--list", list, "--dir", temp.path() + "/books", "--retry-pause", "0", "--json"});
  EXPECT_EQ(run.exitCode, 3) << run.errors;
  EXPECT_EQ(occurrences(run.errors, "the download ended early: the site stopped answering: "), 1u) << run.errors;
  EXPECT_NE(run.errors.find("; run it again to resume\n"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("failed: "), std::string::npos) << run.errors;  // no book failed for it
  boost::system::error_code error;
  const boost::json::value document = boost::json::parse(run.output, error);
  ASSERT_FALSE(error) << run.output;
  const boost::json::object& summary = document.at("summary").as_object();
  EXPECT_EQ(summary.at("siteHalt").at("kind"), "notAnswering");
  EXPECT_EQ(summary.at("indexPagesFailed"), 0);
  // Every book keeps an empty status: the halt is charged to none of them.
  for (const boost::json::value& book : document.at("books").as_array()) {
    EXPECT_EQ(book.at("status"), "") << book;
  }
  EXPECT_TRUE(testing::filesBelow(temp.path() + "/books").empty());
}

// A --max-wait that is not a number is rejected with status 2, apart from the 1 and 3 of the runs
// above. The message gives the range, 0 to 604800 s, which is seven days.
TEST(SiteTroubleE2eTest, MaxWaitTakesWholeSeconds) {
  const CliRun run =
      runCli("http://127.0.0.1:9", {"download", "--dir", "d", "--url", "http://127.0.0.1:9/b/", "--max-wait", "soon"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("--max-wait: \"soon\" is not a whole number of seconds from 0 to 604800"),
            std::string::npos)
      << run.errors;
}

}  // namespace
}  // namespace nc
