// How a download judges a book whose index page loads but lists no chapter: a failure of that book
// with its reason, told as it happens and in the book's line, and an exit status that says
// something failed; the other books of the list are downloaded as ever.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/download_command.h"
#include "cli/exit_status.h"
#include "tests/cli/site_command_run.h"
#include "tests/support/loopback_server.h"

namespace nc::cli {
namespace {

using nc::testing::LoopbackServer;
using nc::testing::TestResponse;

// The bundled site's pages: an index page that links its chapters as "<a href ="PATH">", and a
// chapter page with its title and paragraphs.
std::string indexPage(const std::vector<std::string>& links) {
  std::string page = "<html><body>";
  for (const std::string& link : links) page += "<a href =\"" + link + "\">chapter</a>";
  return page + "</body></html>";
}

class DownloadOutcomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto page = [](std::string body) {
      return [body](const auto&) {
        TestResponse response;
        response.body = body;
        return response;
      };
    };
    site_.route("/book/whole/", page(indexPage({"/book/whole/1.html"})));
    site_.route("/book/whole/1.html",
                page("<span class=\"title\">One</span><br /><br />text<br /><br /></body></html>"));
    site_.route("/book/empty/", page(indexPage({})));
    site_.route("/book/elsewhere/", page(indexPage({"https://elsewhere.example/1.html"})));
    ASSERT_TRUE(site_.start());
    ::setenv("NOVEL_SITE_ORIGIN", site_.origin().c_str(), 1);
    directory_ =
        std::filesystem::path(::testing::TempDir()) / ("download-outcome-" + std::to_string(site_.port()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override {
    ::unsetenv("NOVEL_SITE_ORIGIN");
    std::filesystem::remove_all(directory_);
  }

  // `download --list` of the books at `paths` into a directory of its own, as the program runs it.
  Printed download(const std::vector<std::string>& paths, const std::string& run) {
    const std::filesystem::path list = directory_ / (run + ".list");
    std::ofstream out(list);
    for (const std::string& path : paths) out << site_.origin() << path << "\n";
    out.close();
    const ParsedCommandLine parsed =
        parseCommandLine({"download", "--dir", (directory_ / run).string(), "--list", list.string()});
    if (!parsed.command) return Printed{parsed.exitStatus, parsed.output, parsed.errors};
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stdOut(std::tmpfile(), &std::fclose);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stdErr(std::tmpfile(), &std::fclose);
    const std::atomic<bool> interrupted{false};
    Console console(
        stdOut.get(), stdErr.get(), false, [] { return std::size_t{80}; }, interrupted);
    Printed printed;
    printed.exitStatus = runDownload(std::get<DownloadCommand>(*parsed.command), console);
    printed.out = contentOf(stdOut.get());
    printed.err = contentOf(stdErr.get());
    return printed;
  }

  LoopbackServer site_;
  std::filesystem::path directory_;
};

TEST_F(DownloadOutcomeTest, AnIndexPageWithoutChaptersFailsItsBook) {
  const std::string kDeleted = "此小说已被删除或无法下载";
  const struct {
    const char* run;
    std::vector<std::string> paths;
    int exitStatus;
    std::vector<std::string> out;  // parts of standard output
    std::vector<std::string> err;  // parts of standard error
  } cases[] = {
      {"beside a whole book",
       {"/book/whole/", "/book/empty/"},
       kExitFailures,
       {"whole\t当前下载：1 / ", "empty\t" + kDeleted, "1 chapter written", "1 index pages failed"},
       {"failed: empty: index page " + site_.origin() + "/book/empty/: the index page lists no chapters\n"}},
      {"links that all lead off the site",
       {"/book/whole/", "/book/elsewhere/"},
       kExitFailures,
       {"elsewhere\t" + kDeleted, "1 index pages failed"},
       {"failed: elsewhere: index page " + site_.origin() +
        "/book/elsewhere/: the index page lists no chapters on the site: 1 link leads off it ("}},
      // The only book: no index page gave a chapter to fetch.
      {"alone", {"/book/empty/"}, kExitUnreachable, {"empty\t" + kDeleted}, {"the index page lists no chapters"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run);
    const Printed printed = download(c.paths, c.run);
    EXPECT_EQ(printed.exitStatus, c.exitStatus) << printed.err;
    for (const std::string& part : c.out) EXPECT_NE(printed.out.find(part), std::string::npos) << printed.out;
    for (const std::string& part : c.err) EXPECT_NE(printed.err.find(part), std::string::npos) << printed.err;
  }
}

}  // namespace
}  // namespace nc::cli
