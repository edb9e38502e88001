// The site command's learn and check actions as a terminal user meets them, against a fixture site
// served on loopback: learn writes a profile that check then passes; a profile whose markup no
// longer fits fails its check naming the key that broke; a page that cannot be learned writes
// nothing and says why; a wrong command line is a usage error.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/site_profile_command.h"
#include "demo-site/novel_site_server.h"
#include "site/profile_toml.h"
#include "tests/support/loopback_server.h"

namespace nc::cli {
namespace {

struct Printed {
  int exitStatus = 0;
  std::string out;
  std::string err;
};

std::string contentOf(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) text.append(buffer, got);
  return text;
}

// `arguments` as the program runs them, its two output streams caught.
Printed run(const std::vector<std::string>& arguments) {
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  if (!parsed.command) return Printed{parsed.exitStatus, parsed.output, parsed.errors};
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), &std::fclose);
  const std::atomic<bool> interrupted{false};
  Console console(out.get(), err.get(), false, 80, interrupted);
  Printed printed;
  printed.exitStatus = runSiteProfile(std::get<SiteProfileCommand>(*parsed.command), console);
  printed.out = contentOf(out.get());
  printed.err = contentOf(err.get());
  return printed;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SiteLearnCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::SiteOptions options;
    options.port = 0;
    options.https = false;
    options.shape = demo::SiteShape::classic;
    options.content.pagesPerCategory = 1;
    options.content.booksPerPage = 2;
    options.content.chaptersPerBook = 12;
    options.content.paragraphsPerChapter = 4;
    server_ = std::make_unique<demo::NovelSiteServer>(options);
    ASSERT_TRUE(server_->start());
    directory_ = std::filesystem::temp_directory_path() /
                 ("site-learn-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  std::to_string(server_->port()));
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string bookUrl(int bookId) const { return server_->origin() + server_->htmlSite()->bookPath(bookId); }
  std::string file(const char* name) const { return (directory_ / name).string(); }

  std::unique_ptr<demo::NovelSiteServer> server_;
  std::filesystem::path directory_;
};

TEST_F(SiteLearnCommandTest, LearnWritesAProfileThatCheckPasses) {
  const Printed learned = run({"site", "learn", bookUrl(1), "--out", file("site.toml"), "--tries", "1"});
  ASSERT_EQ(learned.exitStatus, 0) << learned.err;
  EXPECT_EQ(learned.err, "");
  EXPECT_NE(learned.out.find("chapter list: 12 links"), std::string::npos) << learned.out;
  EXPECT_NE(learned.out.find("Confidence: high"), std::string::npos) << learned.out;
  EXPECT_NE(learned.out.find("Profile written to " + file("site.toml")), std::string::npos) << learned.out;
  ASSERT_TRUE(readProfile(fileText(file("site.toml"))).isOk());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_), {}), 1) << "no temporary file is left";

  const Printed checked = run({"site", "check", "--site", file("site.toml"), bookUrl(2)});
  EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("works     chapter.content"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("works     book.chapters.links"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("The profile still reads the book"), std::string::npos) << checked.out;
}

TEST_F(SiteLearnCommandTest, CheckNamesTheKeyWhoseMarkupChanged) {
  ASSERT_EQ(run({"site", "learn", bookUrl(1), "--out", file("site.toml")}).exitStatus, 0);
  Result<SiteProfile> profile = readProfile(fileText(file("site.toml")));
  ASSERT_TRUE(profile.isOk()) << profile.reason();
  profile->chapter.content = CssQuery{"#text", ""};  // as if the site renamed its text block
  std::ofstream(file("changed.toml")) << writeProfile(*profile);

  const Printed checked = run({"site", "check", "--site", file("changed.toml"), bookUrl(2)});
  EXPECT_EQ(checked.exitStatus, 1);
  EXPECT_NE(checked.out.find("broke     chapter.content"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("chapter.content: no element matches \"#text\""), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("works     book.title"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("The profile no longer reads the book"), std::string::npos) << checked.out;
}

TEST_F(SiteLearnCommandTest, APageThatCannotBeLearnedWritesNothing) {
  testing::LoopbackServer drawn;
  drawn.route("/book/", [](const testing::TestRequest&) {
    return testing::TestResponse{
        200, "<html><body><div id='app'></div><script>draw()</script></body></html>", "text/html", {}};
  });
  ASSERT_TRUE(drawn.start());
  const Printed refused = run({"site", "learn", drawn.origin() + "/book/", "--out", file("site.toml")});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("drawn by script"), std::string::npos) << refused.err;
  EXPECT_TRUE(std::filesystem::is_empty(directory_));
}

TEST(SiteLearnCommandLineTest, AWrongCommandLineIsAUsageError) {
  const std::vector<std::vector<std::string>> lines = {
      {"site", "learn", "ftp://novel.test/book/", "--out", "site.toml"},
      {"site", "learn", "novel.test/book/", "--out", "site.toml"},
      {"site", "learn", "http://novel.test/book/"},
      {"site", "check", "http://novel.test/book/"},
      {"site", "check", "--site", "a.toml", "--site", "b.toml", "http://novel.test/book/"},
      {"site", "learn", "http://novel.test/book/", "--out", "site.toml", "--tries", "0"},
  };
  for (const std::vector<std::string>& line : lines) {
    const ParsedCommandLine parsed = parseCommandLine(line);
    EXPECT_FALSE(parsed.command.has_value()) << line[2];
    EXPECT_EQ(parsed.exitStatus, 2) << line[2];
  }
  const ParsedCommandLine parsed = parseCommandLine({"site", "learn", "https://novel.test:8443/b/1/", "--out", "x"});
  ASSERT_TRUE(parsed.command.has_value()) << parsed.errors;
  const auto& command = std::get<SiteProfileCommand>(*parsed.command);
  EXPECT_EQ(command.action, SiteProfileAction::learn);
  EXPECT_EQ(command.site.origin, "https://novel.test:8443");
  EXPECT_EQ(command.outFile, "x");
}

}  // namespace
}  // namespace nc::cli
