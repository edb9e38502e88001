// The site command's learn and check actions as a terminal user meets them, against a fixture site
// served on loopback: learn writes a profile that check then passes; with --catalogue, a profile
// whose one category the crawl reads whole, for every shape of site; a profile whose markup no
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

#include "catalogue/book_list.h"
#include "catalogue/profile_catalogue_crawl.h"
#include "cli/command_line.h"
#include "cli/site_profile_command.h"
#include "demo-site/novel_site_server.h"
#include "site/profile_toml.h"
#include "tests/cli/site_command_run.h"
#include "tests/support/loopback_server.h"

namespace nc::cli {
namespace {

// Reads the whole file in binary, so the profile text is compared byte for byte.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Serves a classic-shape demo site on loopback. Port 0 takes any free port, and there is one
// listing page of 2 books with 12 chapters each. The working directory name joins the random seed
// and the port, so concurrent runs do not share it.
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
    // The server must start before its port is read to name the directory.
    ASSERT_TRUE(server_->start());
    directory_ = std::filesystem::temp_directory_path() /
                 ("site-learn-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  std::to_string(server_->port()));
    std::filesystem::create_directories(directory_);
  }
  // Removes the directory together with whatever the command wrote into it.
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string bookUrl(int bookId) const { return server_->origin() + server_->htmlSite()->bookPath(bookId); }
  std::string file(const char* name) const { return (directory_ / name).string(); }

  std::unique_ptr<demo::NovelSiteServer> server_;
  std::filesystem::path directory_;
};

TEST_F(SiteLearnCommandTest, LearnWritesAProfileThatCheckPasses) {
  // With one try, learning must succeed on the first fetch of each page.
  const Printed learned = runSiteCommand({"site", "learn", bookUrl(1), "--out", file("site.toml"), "--tries", "1"});
  ASSERT_EQ(learned.exitStatus, 0) << learned.err;
  EXPECT_EQ(learned.err, "");
  // The 12 links match `chaptersPerBook`.
  EXPECT_NE(learned.out.find("chapter list: 12 links"), std::string::npos) << learned.out;
  EXPECT_NE(learned.out.find("Confidence: high"), std::string::npos) << learned.out;
  EXPECT_NE(learned.out.find("Profile written to " + file("site.toml")), std::string::npos) << learned.out;
  ASSERT_TRUE(readProfile(fileText(file("site.toml"))).isOk());
  // A single entry means only `site.toml` exists, so learning left no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_), {}), 1) << "no temporary file is left";

  // The check runs against book 2, not the book learned from, so the profile has to fit another
  // page of the same site.
  const Printed checked = runSiteCommand({"site", "check", "--site", file("site.toml"), bookUrl(2)});
  EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("works     chapter.content"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("works     book.chapters.links"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("The profile still reads the book"), std::string::npos) << checked.out;
}

TEST_F(SiteLearnCommandTest, CheckNamesTheKeyWhoseMarkupChanged) {
  ASSERT_EQ(runSiteCommand({"site", "learn", bookUrl(1), "--out", file("site.toml")}).exitStatus, 0);
  Result<SiteProfile> profile = readProfile(fileText(file("site.toml")));
  ASSERT_TRUE(profile.isOk()) << profile.reason();
  // The content query is pointed at an id the demo page lacks. The profile is then written back
  // out for the check.
  profile->chapter.content = CssQuery{"#text", ""};  // as if the site renamed its text block
  std::ofstream(file("changed.toml")) << writeProfile(*profile);

  const Printed checked = runSiteCommand({"site", "check", "--site", file("changed.toml"), bookUrl(2)});
  // One broken key makes the check exit 1, while the keys that still match are reported as
  // working.
  EXPECT_EQ(checked.exitStatus, 1);
  EXPECT_NE(checked.out.find("broke     chapter.content"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("chapter.content: no element matches \"#text\""), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("works     book.title"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("The profile no longer reads the book"), std::string::npos) << checked.out;
}

TEST_F(SiteLearnCommandTest, APageThatCannotBeLearnedWritesNothing) {
  testing::LoopbackServer drawn;
  // The page is only an empty mount element and a script, so there is no markup to learn from.
  drawn.route("/book/", [](const testing::TestRequest&) {
    return testing::TestResponse{
        200, "<html><body><div id='app'></div><script>draw()</script></body></html>", "text/html", {}};
  });
  ASSERT_TRUE(drawn.start());
  const Printed refused = runSiteCommand({"site", "learn", drawn.origin() + "/book/", "--out", file("site.toml")});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("drawn by script"), std::string::npos) << refused.err;
  // An empty directory proves the `--out` file was never created.
  EXPECT_TRUE(std::filesystem::is_empty(directory_));
}

// A site of every shape whose categories list their books over three pages.
class SiteLearnCatalogueTest : public ::testing::TestWithParam<demo::SiteShape> {
 protected:
  // `kMaxRequests` bounds how many requests learning with `--catalogue` may make. With 3 pages of
  // 3 books, category 1 lists 9 books.
  static constexpr int kListingPages = 3;
  static constexpr std::uint64_t kMaxRequests = 20;

  void SetUp() override {
    demo::SiteOptions options;
    options.port = 0;
    options.https = false;
    options.shape = GetParam();
    options.content.pagesPerCategory = kListingPages;
    options.content.booksPerPage = 3;
    options.content.chaptersPerBook = 12;
    options.content.paragraphsPerChapter = 4;
    server_ = std::make_unique<demo::NovelSiteServer>(options);
    ASSERT_TRUE(server_->start());
    directory_ = std::filesystem::temp_directory_path() /
                 ("site-learn-catalogue-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  std::to_string(server_->port()));
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  const demo::HtmlSite& site() const { return *server_->htmlSite(); }
  std::string url(const std::string& path) const { return server_->origin() + path; }
  std::string file(const char* name) const { return (directory_ / name).string(); }

  std::unique_ptr<demo::NovelSiteServer> server_;
  std::filesystem::path directory_;
};

TEST_P(SiteLearnCatalogueTest, TheLearnedCategoryCrawlsToEveryBookOfEveryPage) {
  // Reading the total first makes the difference count only the requests that learning made.
  const std::uint64_t before = server_->stats().totalRequests();
  const Printed learned = runSiteCommand({"site", "learn", url(site().bookPath(1)), "--catalogue",
                                          url(site().categoryPath(1, 1)), "--out", file("site.toml"), "--tries", "1"});
  ASSERT_EQ(learned.exitStatus, 0) << learned.err;
  EXPECT_LE(server_->stats().totalRequests() - before, kMaxRequests);
  Result<SiteProfile> profile = readProfile(fileText(file("site.toml")));
  ASSERT_TRUE(profile.isOk()) << profile.reason();
  SCOPED_TRACE(learned.out + writeProfile(*profile));
  ASSERT_EQ(profile->catalogue.categories.size(), 1u);
  // The learned category's name must contain the demo library's name for category 1.
  EXPECT_NE(profile->catalogue.categories[0].name.find(demo::NovelLibrary::categoryName(1)), std::string::npos);

  BookList books;
  ProfileCrawlOptions crawl;
  crawl.profile = *profile;
  // One attempt per request, so any failed fetch shows up as a crawl failure instead of being
  // retried.
  crawl.site.retry.maxAttempts = 1;
  const ProfileCrawlResult result = crawlProfileCategory(books, crawl);
  // The crawl must end because the listing ran out, after reading all three pages.
  EXPECT_EQ(result.crawl.end, CrawlEnd::listingEnded) << result.crawl.failure;
  EXPECT_EQ(result.crawl.pagesRead, kListingPages);
  const demo::NovelLibrary& library = site().library();
  // On the classic shape the listing shows no intro, so an empty intro is expected there.
  const bool showsIntro = GetParam() != demo::SiteShape::classic;
  // Expected rows follow the listing order, page by page, as URL, title, author and intro.
  std::vector<std::vector<std::string>> expected;
  for (int page = 1; page <= kListingPages; ++page) {
    for (int bookId : library.listingPage(1, page)) {
      const demo::LibraryBook book = *library.book(bookId);
      expected.push_back({url(site().bookPath(bookId)), book.title, book.author, showsIntro ? book.intro : ""});
    }
  }
  std::vector<std::vector<std::string>> crawled;
  for (std::size_t row = 0; row < books.rowCount(); ++row) {
    crawled.push_back({books.utf8Cell(row, kColumnUrl), books.utf8Cell(row, kColumnTitle),
                       books.utf8Cell(row, kColumnAuthor), books.utf8Cell(row, kColumnIntro)});
  }
  // The vectors are compared whole, so the row order and the row count must match too.
  EXPECT_EQ(crawled, expected);
}

// Runs once per site shape, each run named by `shapeName`.
INSTANTIATE_TEST_SUITE_P(Shapes, SiteLearnCatalogueTest, ::testing::ValuesIn(demo::kSiteShapes),
                         [](const ::testing::TestParamInfo<demo::SiteShape>& info) {
                           return std::string(demo::shapeName(info.param));
                         });

TEST_F(SiteLearnCommandTest, AListingWithoutRepeatedRowsWritesNothing) {
  testing::LoopbackServer listing;
  const std::string book = bookUrl(1);
  // The book URL is captured by value for the handler. The page links the book once and has a
  // next-page link, but has no repeated rows.
  listing.route("/list/", [book](const testing::TestRequest&) {
    return testing::TestResponse{200,
                                 "<html><head><title>排行</title></head><body><h1>排行</h1><p>本周最受欢迎的一本书，"
                                 "读者好评如潮，值得一读再读。</p><a href='" +
                                     book + "'>一本书</a><a href='/list/?page=2'>下一页</a></body></html>",
                                 "text/html; charset=utf-8",
                                 {}};
  });
  ASSERT_TRUE(listing.start());
  const Printed refused =
      runSiteCommand({"site", "learn", book, "--catalogue", listing.origin() + "/list/", "--out", file("site.toml")});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("the listing page has no repeated rows with links like the book's"), std::string::npos)
      << refused.err;
  EXPECT_TRUE(std::filesystem::is_empty(directory_));
}

// Each line is refused with exit 2. The reasons are an ftp scheme, a URL with no scheme, learn
// without `--out`, check without `--site`, two `--site` options, `--tries 0`, a schemeless
// catalogue, and two catalogues.
TEST(SiteLearnCommandLineTest, AWrongCommandLineIsAUsageError) {
  const std::vector<std::vector<std::string>> lines = {
      {"site", "learn", "ftp://novel.test/book/", "--out", "site.toml"},
      {"site", "learn", "novel.test/book/", "--out", "site.toml"},
      {"site", "learn", "http://novel.test/book/"},
      {"site", "check", "http://novel.test/book/"},
      {"site", "check", "--site", "a.toml", "--site", "b.toml", "http://novel.test/book/"},
      {"site", "learn", "http://novel.test/book/", "--out", "site.toml", "--tries", "0"},
      {"site", "learn", "http://novel.test/book/", "--out", "site.toml", "--catalogue", "novel.test/list/"},
      {"site", "learn", "http://novel.test/book/", "--out", "site.toml", "--catalogue", "a", "--catalogue", "b"},
  };
  for (const std::vector<std::string>& line : lines) {
    const ParsedCommandLine parsed = parseCommandLine(line);
    EXPECT_FALSE(parsed.command.has_value()) << line[2];
    EXPECT_EQ(parsed.exitStatus, 2) << line[2];
  }
  // The origin keeps the scheme, host and port, and drops the path.
  const ParsedCommandLine parsed = parseCommandLine({"site", "learn", "https://novel.test:8443/b/1/", "--out", "x"});
  ASSERT_TRUE(parsed.command.has_value()) << parsed.errors;
  const auto& command = std::get<SiteProfileCommand>(*parsed.command);
  EXPECT_EQ(command.action, SiteProfileAction::learn);
  EXPECT_EQ(command.site.origin, "https://novel.test:8443");
  EXPECT_EQ(command.outFile, "x");
  // Without `--catalogue`, `catalogueUrl` stays empty.
  EXPECT_EQ(command.catalogueUrl, "");
  const ParsedCommandLine withListing = parseCommandLine(
      {"site", "learn", "https://novel.test/b/1/", "--out", "x", "--catalogue", "https://novel.test/c/1"});
  ASSERT_TRUE(withListing.command.has_value()) << withListing.errors;
  EXPECT_EQ(std::get<SiteProfileCommand>(*withListing.command).catalogueUrl, "https://novel.test/c/1");
}

}  // namespace
}  // namespace nc::cli
