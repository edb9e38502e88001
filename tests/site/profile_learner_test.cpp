// Learning a site profile from one book URL, against the fixture sites of every shape served on
// loopback: the learned profile reads every chapter of every book exactly as the library's truth
// has it (reading order, titles, paragraphs, parts joined, no advert or notice line) within the
// request bound; pages that cannot be learned are refused with their reason and no profile.
#include "site/profile_learner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "demo-site/novel_site_server.h"
#include "site/learn_refusal.h"
#include "site/profile_fetch.h"
#include "site/profile_toml.h"
#include "tests/support/loopback_server.h"

namespace nc {
namespace {

using demo::SiteShape;

// The most requests learnProfile may make for one book URL, checked against the server's own
// count.
constexpr int kMaxRequests = 20;

// Small content keeps the request counts low: one listing page per category, two books per page
// and five paragraphs per chapter.
demo::SiteOptions shapeSite(SiteShape shape) {
  demo::SiteOptions options;
  options.port = 0;
  options.https = false;
  options.shape = shape;
  options.content.pagesPerCategory = 1;
  options.content.booksPerPage = 2;
  options.content.chaptersPerBook = 41;  // the paged shape's list over three pages, one link on the last
  options.content.paragraphsPerChapter = 5;
  return options;
}

SiteSettings settingsFor(const std::string& origin) {
  SiteSettings settings;
  settings.origin = origin;
  // With one attempt per fetch, each counted request is exactly one fetch, so request counts can
  // be compared for equality.
  settings.retry.maxAttempts = 1;
  return settings;
}

// A site shape and the book whose URL the learner starts from.
struct LearnCase {
  SiteShape shape;
  int bookId;
};

// The server is built from the parameter's shape when the fixture is made and started in SetUp; a
// failed start ends the test there.
class LearnedProfileTest : public ::testing::TestWithParam<LearnCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.start()); }

  const demo::HtmlSite& site() const { return *server_.htmlSite(); }
  const demo::NovelLibrary& library() const { return site().library(); }
  std::string url(const std::string& path) const { return server_.origin() + path; }

  // For each book from 1 to bookCount, reads the book page with the given profile and compares the
  // title, author, intro, cover URL and chapter URLs with the library. Reading a book must take
  // one request per chapter list page, and a chapter's expected URL is the first of its paths.
  void expectReadsEveryBook(const SiteProfile& profile) {
    const SiteClient client(settingsFor(server_.origin()));
    for (int bookId = 1; bookId <= library().bookCount(); ++bookId) {
      SCOPED_TRACE(::testing::Message() << "book " << bookId);
      const demo::LibraryBook truth = *library().book(bookId);
      ProfileFetch<BookPage> book = fetchProfileBook(client, profile, url(site().bookPath(bookId)), nullptr);
      ASSERT_TRUE(book.read.isOk()) << book.read.reason();
      EXPECT_EQ(book.requests, static_cast<int>(site().chapterListPaths(bookId).size()));
      EXPECT_EQ(book.read->title, truth.title);
      EXPECT_EQ(book.read->author, truth.author);
      EXPECT_EQ(book.read->intro, truth.intro);
      EXPECT_EQ(book.read->coverUrl, url(site().coverPath(bookId)));
      std::vector<std::string> expected;
      for (int position = 1; position <= library().chapterCount(bookId); ++position)
        expected.push_back(url(site().chapterPaths(bookId, position).front()));
      ASSERT_EQ(book.read->chapters.urls, expected);
      for (const demo::LibraryChapter& chapter : library().chapters(bookId))
        expectChapter(client, profile, bookId, chapter);
    }
  }

  // A chapter may be spread over several paths. Reading it from the first path must take one
  // request per path and join the parts into the truth's title and paragraphs.
  void expectChapter(const SiteClient& client, const SiteProfile& profile, int bookId,
                     const demo::LibraryChapter& truth) {
    SCOPED_TRACE(::testing::Message() << "chapter " << truth.position);
    const std::vector<std::string> paths = site().chapterPaths(bookId, truth.position);
    ProfileFetch<ChapterContent> chapter = fetchProfileChapter(client, profile, url(paths.front()), nullptr);
    ASSERT_TRUE(chapter.read.isOk()) << chapter.read.reason();
    EXPECT_EQ(chapter.requests, static_cast<int>(paths.size()));
    EXPECT_EQ(chapter.read->title, truth.title);
    EXPECT_EQ(chapter.read->paragraphs, truth.paragraphs);
  }

  demo::NovelSiteServer server_{shapeSite(GetParam().shape)};
};

TEST_P(LearnedProfileTest, LearnsFromOneBookAndReadsEveryChapterOfEveryBookExactly) {
  const SiteClient client(settingsFor(server_.origin()));
  // The server's request total is read before learning, so the difference is exactly what learning
  // asked for, which the report must state too.
  const std::uint64_t before = server_.stats().totalRequests();
  Result<LearnedProfile> learned = learnProfile(client, url(site().bookPath(GetParam().bookId)), LearnOptions{});
  ASSERT_TRUE(learned.isOk()) << learned.reason();
  const std::uint64_t asked = server_.stats().totalRequests() - before;
  EXPECT_LE(asked, static_cast<std::uint64_t>(kMaxRequests));
  EXPECT_EQ(learned->report.requests, static_cast<int>(asked));
  EXPECT_TRUE(learned->report.check.passed);
  EXPECT_EQ(learned->report.chapters, library().chapterCount(GetParam().bookId));
  const SiteProfile& profile = learned->profile;
  std::string found;
  for (const std::string& line : learned->report.found) found += line + "\n";
  // On failure, the trace shows what the learner reported finding along with the written profile.
  SCOPED_TRACE(found + writeProfile(profile));
  // Writing the profile and reading it back must give an equal profile, so the written form loses
  // nothing.
  Result<SiteProfile> reread = readProfile(writeProfile(profile));
  ASSERT_TRUE(reread.isOk()) << reread.reason();
  EXPECT_EQ(*reread, profile);
  // The profile learned from one book must then read every book on the site.
  expectReadsEveryBook(profile);
}

// Each of the three shapes, starting once from book 1 and once from demo::kShortBookId.
INSTANTIATE_TEST_SUITE_P(Shapes, LearnedProfileTest,
                         ::testing::Values(LearnCase{SiteShape::classic, 1}, LearnCase{SiteShape::paged, 1},
                                           LearnCase{SiteShape::modern, 1},
                                           LearnCase{SiteShape::classic, demo::kShortBookId},
                                           LearnCase{SiteShape::paged, demo::kShortBookId},
                                           LearnCase{SiteShape::modern, demo::kShortBookId}),
                         [](const ::testing::TestParamInfo<LearnCase>& info) {
                           // Names each instance by its shape name followed by "Book" and the book
                           // id.
                           return std::string(demo::shapeName(info.param.shape)) + "Book" +
                                  std::to_string(info.param.bookId);
                         });

// Pages no profile can be learned from, each with the reason it is refused for.
testing::TestResponse html(std::string body) {
  // A 200 reply with a UTF-8 HTML content type around the given body.
  return testing::TestResponse{200, std::move(body), "text/html; charset=utf-8", {}};
}

// Five <p> blocks, each holding the word with 0 to 4 appended and one fixed sentence.
std::string paragraphs(const std::string& word) {
  std::string text;
  for (int line = 0; line < 5; ++line)
    text += "<p>" + word + std::to_string(line) + "：这一段是这一章的正文，写得足够长。</p>";
  return text;
}

// One route per refusal: a page drawn only by script, a login form, a 403, a page without a
// repeated group of links, a JSON reply, and a list of three chapters whose text sits in a
// different element on each page.
void routeRefusedPages(testing::LoopbackServer& server) {
  server.route("/script/", [](const testing::TestRequest&) {
    return html(
        "<html><head><script src='/app.js'></script></head><body><div id='app'></div>"
        "<script>render(document.getElementById('app'))</script></body></html>");
  });
  server.route("/login/", [](const testing::TestRequest&) {
    return html(
        "<html><body><h1>请先登录</h1><p>登录后才能阅读本书的章节目录与正文内容，谢谢合作。</p>"
        "<form action='/login.php' method='post'><input name='user'><input type='password' name='pass'>"
        "<button>登录</button></form><a href='/'>首页</a><a href='/register/'>注册</a></body></html>");
  });
  server.route("/forbidden/", [](const testing::TestRequest&) {
    return testing::TestResponse{403, "<html><body>Forbidden</body></html>", "text/html", {}};
  });
  server.route("/lonely/", [](const testing::TestRequest&) {
    return html("<html><body><h1>一本书</h1>" + paragraphs("简介") +
                "<a href='/'>首页</a><a href='/top/'>排行</a><a href='/about.html'>关于</a></body></html>");
  });
  server.route("/data.json", [](const testing::TestRequest&) {
    return testing::TestResponse{200, "{\"title\": \"一本书\", \"chapters\": [1, 2, 3]}", "application/json", {}};
  });
  server.route("/apart/", [](const testing::TestRequest&) {
    return html(
        "<html><body><h1>各章不一</h1><ul><li><a href='1.html'>第一章</a></li><li><a href='2.html'>第二章</a>"
        "</li><li><a href='3.html'>第三章</a></li></ul></body></html>");
  });
  server.route("/apart/1.html", [](const testing::TestRequest&) {
    return html("<html><body><div id='one'>" + paragraphs("甲") + "</div></body></html>");
  });
  server.route("/apart/2.html", [](const testing::TestRequest&) {
    return html("<html><body><section>" + paragraphs("乙") + "</section></body></html>");
  });
  server.route("/apart/3.html", [](const testing::TestRequest&) {
    return html("<html><body><article>" + paragraphs("丙") + "</article></body></html>");
  });
}

// /missing/ has no route and comes back as 404, and a 403 counts as a login wall just like the
// password form. Each case checks both the refusal kind read from the status and a phrase in the
// reason.
TEST(LearnRefusalTest, RefusesWhatCannotBeLearnedWithItsReason) {
  testing::LoopbackServer server;
  routeRefusedPages(server);
  ASSERT_TRUE(server.start());
  const SiteClient client(settingsFor(server.origin()));
  const struct {
    const char* path;
    LearnRefusal refusal;
    const char* says;
  } cases[] = {
      {"/script/", LearnRefusal::drawnByScript, "drawn by script"},
      {"/login/", LearnRefusal::loginWall, "password"},
      {"/forbidden/", LearnRefusal::loginWall, "HTTP 403"},
      {"/lonely/", LearnRefusal::noRepeatedLinks, "no repeated group of links"},
      {"/data.json", LearnRefusal::notHtml, "not an HTML page"},
      {"/apart/", LearnRefusal::samplesDisagree, "no block holds text on every page"},
      {"/missing/", LearnRefusal::unreachable, "HTTP 404"},
  };
  for (const auto& [path, expected, says] : cases) {
    Result<LearnedProfile> learned = learnProfile(client, server.origin() + path, LearnOptions{});
    // A refused page must yield no profile at all.
    ASSERT_FALSE(learned.isOk()) << path;
    EXPECT_EQ(refusalOf(learned.status()), expected) << path << ": " << learned.reason();
    EXPECT_NE(learned.reason().find(says), std::string::npos) << path << ": " << learned.reason();
  }
}

}  // namespace
}  // namespace nc
