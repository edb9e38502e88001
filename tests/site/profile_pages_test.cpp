// Reading pages as a site profile says, against the fixture sites of every shape: a hand-made
// profile per shape finds every chapter of every book in reading order, each chapter's exact
// title and text without adverts, and the books of a listing; links resolve as a browser resolves
// them; a profile that does not fit a page fails naming the key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "demo-site/html_site.h"
#include "demo-site/novel_library.h"
#include "html/page_charset.h"
#include "site/book_page_reader.h"
#include "site/chapter_page_reader.h"
#include "site/listing_page_reader.h"
#include "site/page_extractor.h"
#include "site/page_link.h"
#include "site/profile_page.h"
#include "site/profile_toml.h"
#include "tests/support/fixture_site_profiles.h"

namespace nc {
namespace {

// Every fixture URL starts with this origin; fetch cuts it off by length to get the path the site
// serves.
constexpr std::string_view kOrigin = fixtures::kFixtureOrigin;

// The hand-made profile for `shape`, as TOML text with the fixture origin filled in.
std::string profileText(demo::SiteShape shape) {
  return fixtures::fixtureProfileText(shape, kOrigin);
}

demo::ContentOptions smallContent() {
  demo::ContentOptions content;
  content.pagesPerCategory = 2;
  content.booksPerPage = 3;
  // These sizes keep each shape's fixture small while still making the paged shape page its
  // chapter lists and split chapters, which the two paged checks below require.
  content.chaptersPerBook = 45;  // three pages of the paged shape's chapter list
  content.paragraphsPerChapter = 5;
  return content;
}

// Parameterised over every site shape. SetUp builds the fixture site and reads that shape's
// profile from TOML, so each test also depends on the profile parsing cleanly.
class FixtureSiteTest : public testing::TestWithParam<demo::SiteShape> {
 protected:
  void SetUp() override {
    site_ = demo::makeHtmlSite(GetParam(), smallContent());
    Result<SiteProfile> profile = readProfile(profileText(GetParam()));
    ASSERT_TRUE(profile.isOk()) << profile.reason();
    profile_ = std::move(profile).value();
  }

  const demo::NovelLibrary& library() const { return site_->library(); }

  // The page at the absolute `url` of the site, decoded as a browser decodes it.
  ProfilePage fetch(const std::string& url) const {
    // The check matters because the substr below removes kOrigin.size() characters whatever the
    // URL's prefix is.
    EXPECT_TRUE(url.starts_with(kOrigin)) << url;
    const std::optional<demo::HtmlPage> page = site_->page(std::string_view(url).substr(kOrigin.size()), kOrigin);
    EXPECT_TRUE(page.has_value()) << url;
    // A missing page or a failed decode is recorded as a failure, and an empty text is passed on
    // instead of dereferencing the empty optional or result.
    Result<DecodedPage> decoded = decodePage(page ? page->body : std::string(), page ? page->contentType : "");
    EXPECT_TRUE(decoded.isOk()) << decoded.reason();
    Result<ProfilePage> parsed = ProfilePage::parse(url, decoded.isOk() ? decoded->text : std::string());
    EXPECT_TRUE(parsed.isOk()) << parsed.reason();
    return std::move(parsed).value();
  }

  std::string url(const std::string& path) const { return std::string(kOrigin) + path; }

  std::unique_ptr<demo::HtmlSite> site_;
  SiteProfile profile_;
};

TEST_P(FixtureSiteTest, TheBookPageGivesEveryChapterInReadingOrderOnce) {
  // Counts chapter-list pages over all books. For the paged shape it must exceed the book count,
  // i.e. at least one book's list spans more than one page.
  int listPagesRead = 0;
  for (int bookId = 1; bookId <= library().bookCount(); ++bookId) {
    SCOPED_TRACE(bookId);
    const demo::LibraryBook truth = *library().book(bookId);
    Result<BookPage> book = readBookPage(profile_, fetch(url(site_->bookPath(bookId))));
    ASSERT_TRUE(book.isOk()) << book.reason();
    EXPECT_EQ(book->title, truth.title);
    EXPECT_EQ(book->author, truth.author);
    EXPECT_EQ(book->intro, truth.intro);
    EXPECT_EQ(book->coverUrl, url(site_->coverPath(bookId)));
    // A copy that grows as each next list page's links are appended onto it, in the order the
    // pages are followed.
    ChapterLinks chapters = book->chapters;
    std::vector<std::string> listPages = {url(site_->bookPath(bookId))};
    while (!chapters.nextPage.empty()) {
      // Checked before each push, so a chain of nextPage links that cycles or runs past the site's
      // pages stops the test instead of looping.
      ASSERT_LT(listPages.size(), site_->chapterListPaths(bookId).size()) << chapters.nextPage;
      listPages.push_back(chapters.nextPage);
      Result<ChapterLinks> more = readChapterListPage(profile_, fetch(chapters.nextPage));
      ASSERT_TRUE(more.isOk()) << more.reason();
      chapters.append(*more);
    }
    std::vector<std::string> expectedPages;
    for (const std::string& path : site_->chapterListPaths(bookId)) expectedPages.push_back(url(path));
    // The followed pages must be exactly the site's list pages, in order, starting at the book
    // page itself.
    EXPECT_EQ(listPages, expectedPages);
    listPagesRead += static_cast<int>(listPages.size());
    std::vector<std::string> expected;
    // Only each chapter's first path is expected from the book page; later parts of a split
    // chapter are reached from the chapter page.
    for (int position = 1; position <= library().chapterCount(bookId); ++position)
      expected.push_back(url(site_->chapterPaths(bookId, position).front()));
    EXPECT_EQ(chapters.urls, expected);
    // Refused links are counted rather than failing the read, so a count above zero would go
    // unnoticed without this check.
    EXPECT_EQ(chapters.refused, 0) << chapters.firstRefusal;
  }
  if (GetParam() == demo::SiteShape::paged) {
    EXPECT_GT(listPagesRead, library().bookCount());
  }
}

TEST_P(FixtureSiteTest, EveryChapterReadsAsTheTruthWithoutAdverts) {
  int splitChapters = 0;
  for (int bookId = 1; bookId <= library().bookCount(); ++bookId) {
    for (const demo::LibraryChapter& truth : library().chapters(bookId)) {
      SCOPED_TRACE(testing::Message() << "book " << bookId << " chapter " << truth.position);
      const std::vector<std::string> paths = site_->chapterPaths(bookId, truth.position);
      Result<ChapterContent> chapter = readChapterPage(profile_, fetch(url(paths.front())));
      ASSERT_TRUE(chapter.isOk()) << chapter.reason();
      // The first page counts as part one. Each nextPartUrl must be the next path the site lists
      // for that chapter, and ASSERT_LT stops a chain longer than those paths.
      std::size_t parts = 1;
      while (!chapter->nextPartUrl.empty()) {
        ASSERT_LT(parts, paths.size()) << chapter->nextPartUrl;
        EXPECT_EQ(chapter->nextPartUrl, url(paths[parts]));
        Result<ChapterContent> part = readChapterPage(profile_, fetch(chapter->nextPartUrl));
        ASSERT_TRUE(part.isOk()) << part.reason();
        // Merges the part into the chapter read so far; the paragraph comparison below checks the
        // merged result against the whole chapter.
        appendChapterPart(*chapter, std::move(part).value());
        ++parts;
      }
      // Equality rules out stopping early; the ASSERT_LT above rules out going too far.
      EXPECT_EQ(parts, paths.size());
      if (parts > 1) ++splitChapters;
      EXPECT_EQ(chapter->title, truth.title);
      EXPECT_EQ(chapter->paragraphs, truth.paragraphs);
    }
  }
  // At least one chapter of the paged shape must span several pages, or the part-following loop
  // above would go untested.
  if (GetParam() == demo::SiteShape::paged) {
    EXPECT_GT(splitChapters, 0);
  }
}

TEST_P(FixtureSiteTest, TheListingGivesItsBooksAndItsNextPage) {
  const int pages = library().options().pagesPerCategory;
  // Each category is walked only through nextPage from its first page, so a wrong next link shows
  // up at the next page's path check.
  for (int category = 1; category <= demo::kLibraryCategoryCount; ++category) {
    std::string next = url(site_->categoryPath(category, 1));
    for (int page = 1; page <= pages; ++page) {
      SCOPED_TRACE(testing::Message() << "category " << category << " page " << page);
      // `next` comes from the previous listing's nextPage, so this is where the paging itself is
      // checked.
      ASSERT_EQ(next, url(site_->categoryPath(category, page)));
      Result<HtmlListingPage> listing = readListingPage(profile_, fetch(next));
      ASSERT_TRUE(listing.isOk()) << listing.reason();
      std::vector<ListingRow> expected;
      for (int bookId : library().listingPage(category, page)) {
        const demo::LibraryBook book = *library().book(bookId);
        // The classic shape's listings show no introduction, so its rows must come out with an
        // empty intro.
        const bool hasIntro = GetParam() != demo::SiteShape::classic;
        expected.push_back({url(site_->bookPath(bookId)), book.title, book.author, hasIntro ? book.intro : ""});
      }
      ASSERT_EQ(listing->rows.size(), expected.size());
      for (std::size_t row = 0; row < expected.size(); ++row) {
        EXPECT_EQ(listing->rows[row].url, expected[row].url);
        EXPECT_EQ(listing->rows[row].title, expected[row].title);
        EXPECT_EQ(listing->rows[row].author, expected[row].author);
        EXPECT_EQ(listing->rows[row].intro, expected[row].intro);
      }
      EXPECT_EQ(listing->refused, 0) << listing->firstRefusal;
      next = listing->nextPage;
    }
    // After the category's last page the listing must report no next page, or a crawl would run
    // on.
    EXPECT_EQ(next, "");
  }
}

// Test names take the shape's name, so a failure names the shape.
INSTANTIATE_TEST_SUITE_P(Shapes, FixtureSiteTest, testing::ValuesIn(demo::kSiteShapes),
                         [](const testing::TestParamInfo<demo::SiteShape>& info) {
                           return std::string(demo::shapeName(info.param));
                         });

TEST(ResolveLinkTest, JoinsLinksAsABrowserDoes) {
  // The base has a port, a query and a fragment. The cases show that a fragment never survives,
  // surrounding whitespace is trimmed, backslashes act as slashes, a space is percent-encoded,
  // '..' stops at the root, dot segments in the query stay, and a scheme-relative link takes the
  // page's http.
  const std::string page = "http://novel.test:8080/a/b/c.html?x=1#top";
  const struct {
    std::string_view link;
    std::string_view absolute;
  } cases[] = {
      {"3.html", "http://novel.test:8080/a/b/3.html"},
      {"../x/3.html", "http://novel.test:8080/a/x/3.html"},
      {"./", "http://novel.test:8080/a/b/"},
      {".", "http://novel.test:8080/a/b/"},
      {"..", "http://novel.test:8080/a/"},
      {"?page=2", "http://novel.test:8080/a/b/c.html?page=2"},
      {"/shu/1/", "http://novel.test:8080/shu/1/"},
      {"../../../../x", "http://novel.test:8080/x"},
      {"./d/./e/../f.html?q=a/../b", "http://novel.test:8080/a/b/d/f.html?q=a/../b"},
      {"", "http://novel.test:8080/a/b/c.html?x=1"},
      {"#list", "http://novel.test:8080/a/b/c.html?x=1"},
      {"  \t4.html\n", "http://novel.test:8080/a/b/4.html"},
      {"..\\y\\5.html", "http://novel.test:8080/a/y/5.html"},
      {"a b.html", "http://novel.test:8080/a/b/a%20b.html"},
      {"//img.test/c.png", "http://img.test/c.png"},
      {"HTTPS://other.test", "https://other.test/"},
      {"https://other.test/p/../q#f", "https://other.test/q"},
  };
  for (const auto& [link, absolute] : cases) {
    Result<std::string> resolved = resolveLink(page, link);
    ASSERT_TRUE(resolved.isOk()) << link << ": " << resolved.reason();
    EXPECT_EQ(*resolved, absolute) << link;
  }
  // Links with schemes other than http or https are refused, not resolved.
  for (std::string_view link : {"javascript:;", "mailto:a@b.test", "data:text/html,x"})
    EXPECT_FALSE(resolveLink(page, link).isOk()) << link;
  // A base with no path resolves as if its path were "/".
  EXPECT_EQ(*resolveLink("http://novel.test", "b/1.html"), "http://novel.test/b/1.html");
}

TEST(LinkPolicyTest, FollowsOnlyTheOriginsAndAllowedHosts) {
  SiteProfile profile;
  profile.origins = {"https://novel.test", "http://m.novel.test:8080"};
  profile.allowedHosts = {"img.test", "cdn.test:8443"};
  const LinkPolicy policy(profile);
  for (const char* url : {"https://novel.test/b/1.html", "https://novel.test:443/x", "http://m.novel.test:8080/",
                          "http://img.test/c.png", "https://img.test:9/c.png", "https://cdn.test:8443/c.png"})
    EXPECT_TRUE(policy.allows(url).isOk()) << url;
  for (const char* url : {"http://novel.test/b/1.html", "https://other.test/", "http://m.novel.test/",
                          "https://cdn.test/c.png", "https://user@novel.test/", "ftp://novel.test/"})
    EXPECT_FALSE(policy.allows(url).isOk()) << url;
}

// A small page that the failure cases read, with a profile that reads it.
constexpr std::string_view kSmallPage =
    "<html><head><meta property='og:title' content='书'></head><body>"
    "<ul class='new'><li><a href='9.html'>九</a></li></ul>"
    "<ul class='all'><li><a href='1.html'>一</a></li><li><a href='2.html'>二</a></li>"
    "<li><a href='1.html'>一again</a></li><li><a href='https://elsewhere.test/3.html'>三</a></li></ul>"
    "<div id='text'>第一段<br>广告 ad.test<br>第二段<script>x()</script></div>"
    "<a class='next' href='https://elsewhere.test/p2'>下一页</a></body></html>";

// Chapter blocks are <ul> elements and links are every <a href> inside them. Content is #text,
// with any line matching ad\.test removed.
SiteProfile smallProfile() {
  SiteProfile profile;
  profile.origins = {"https://novel.test"};
  profile.book.title = MetaTag{"og:title"};
  profile.book.chapters.links = CssQuery{"a", "href"};
  profile.book.chapters.block = "ul";
  profile.book.chapters.pick = ChapterBlockPick::largest;
  profile.chapter.content = CssQuery{"#text", ""};
  profile.chapter.removeLines = {"ad\\.test"};
  return profile;
}

ProfilePage smallPage() {
  Result<ProfilePage> page = ProfilePage::parse("https://novel.test/b/", kSmallPage);
  EXPECT_TRUE(page.isOk());
  return std::move(page).value();
}

// The page has two <ul> blocks: .new holds 9.html; .all holds 1, 2, 1 again, and a link on
// elsewhere.test. The repeated 1.html is kept once, and the foreign link is counted as refused
// rather than failing the read. first takes .new; last and largest take .all; all joins both in
// page order.
TEST(ProfilePageReadersTest, PicksTheBlockAndDropsRepeatsAndRefusedLinks) {
  const ProfilePage page = smallPage();
  const struct {
    ChapterBlockPick pick;
    std::vector<std::string> urls;
    int refused;
  } cases[] = {
      {ChapterBlockPick::all,
       {"https://novel.test/b/9.html", "https://novel.test/b/1.html", "https://novel.test/b/2.html"},
       1},
      {ChapterBlockPick::first, {"https://novel.test/b/9.html"}, 0},
      {ChapterBlockPick::last, {"https://novel.test/b/1.html", "https://novel.test/b/2.html"}, 1},
      {ChapterBlockPick::largest, {"https://novel.test/b/1.html", "https://novel.test/b/2.html"}, 1},
  };
  for (const auto& [pick, urls, refused] : cases) {
    SiteProfile profile = smallProfile();
    profile.book.chapters.pick = pick;
    Result<BookPage> book = readBookPage(profile, page);
    ASSERT_TRUE(book.isOk()) << book.reason();
    EXPECT_EQ(book->title, "书");
    EXPECT_EQ(book->chapters.urls, urls) << static_cast<int>(pick);
    EXPECT_EQ(book->chapters.refused, refused);
    if (refused > 0) {
      // The refusal names the profile key and the full resolved URL, so a user can see which rule
      // to change.
      EXPECT_EQ(book->chapters.firstRefusal,
                "book.chapters.links: not on the site's origins or allowed hosts: https://elsewhere.test/3.html");
    }
  }
  // The same page read as a chapter: <br> splits paragraphs, the advert line is removed by
  // remove_lines, and the script's text does not appear.
  Result<ChapterContent> chapter = readChapterPage(smallProfile(), page);
  ASSERT_TRUE(chapter.isOk()) << chapter.reason();
  EXPECT_EQ(chapter->paragraphs, (std::vector<std::string>{"第一段", "第二段"}));
}

// An empty extractor yields no pieces rather than an error. The cases below show these outcomes.
// An attribute is given as written, unresolved. An XPath expression in the selector slot yields
// the href. A missing attribute or end marker gives an empty list, not a failure. Regexes run on
// the raw HTML and ignore case. A CSS pattern keeps only matching values, gives group 1 when there
// is a group, or the whole match otherwise, and gives "" when the group did not take part.
TEST(ProfilePageReadersTest, EachExtractorReadsItsPiece) {
  const ProfilePage page = smallPage();
  const struct {
    Extractor extractor;
    std::vector<std::string> pieces;
  } cases[] = {
      {std::monostate{}, {}},
      {CssQuery{".new a", ""}, {"九"}},
      {CssQuery{".all li a", "href"}, {"1.html", "2.html", "1.html", "https://elsewhere.test/3.html"}},
      {CssQuery{"//ul[@class='new']//a/@href", ""}, {"9.html"}},
      {CssQuery{"meta", "name"}, {}},
      {RegexQuery{"href='(\\d)\\.html'", 1}, {"9", "1", "2", "1"}},
      {RegexQuery{"HREF='\\d\\.html'", 0}, {"href='9.html'", "href='1.html'", "href='2.html'", "href='1.html'"}},
      {BetweenMarkers{"<div id='text'>", "<br>"}, {"第一段"}},
      {BetweenMarkers{"<div id='text'>", "</nothing>"}, {}},
      {MetaTag{"og:title"}, {"书"}},
      {CssQuery{".all a", "", "AGAIN$"}, {"again"}},
      {CssQuery{".all a", "", "^(.*?)again$"}, {"一"}},
      {CssQuery{".all a", "href", "(\\d)\\.html$"}, {"1", "2", "1", "3"}},
      {CssQuery{".all a", "", "^(x)?一"}, {"", ""}},
  };
  for (const auto& [extractor, pieces] : cases) {
    // "key" is only the name used in a failure reason; every case here must succeed.
    Result<std::vector<std::string>> found = findPieces(extractor, page, page.root(), "key");
    ASSERT_TRUE(found.isOk()) << found.reason();
    // On failure, index() shows which kind of extractor the case held.
    EXPECT_EQ(*found, pieces) << extractor.index();
  }
}

// A heading that adds the part of the chapter it shows, with character references: the pattern
// cuts the text a reader sees, so the title comes out decoded and without the part.
TEST(ProfilePageReadersTest, ACssPatternCutsTheTextAReaderSees) {
  Result<ProfilePage> page = ProfilePage::parse(
      "https://novel.test/b/1.html",
      "<html><body><h1 class='title'>第3章 &quot;旧&quot; &amp; &#26032;（1/2）</h1><h2>第4章 无</h2>"
      "<div id='text'>一段</div></body></html>");
  ASSERT_TRUE(page.isOk());
  SiteProfile profile = smallProfile();
  // The lazy group leaves out the trailing part marker （1/2）. Since the entities are decoded
  // before the pattern runs, the title keeps its quotes, ampersand and 新.
  profile.chapter.title = CssQuery{"h1.title", "", "^(.*?)（\\d+/\\d+）$"};
  Result<ChapterContent> chapter = readChapterPage(profile, *page);
  ASSERT_TRUE(chapter.isOk()) << chapter.reason();
  EXPECT_EQ(chapter->title, "第3章 \"旧\" & 新");
  // The <h2> text "第4章 无" has no part marker, so no element qualifies, and the reason gives both
  // the selector and the pattern.
  profile.chapter.title = CssQuery{"h2", "", "（\\d+/\\d+）$"};
  EXPECT_EQ(readChapterPage(profile, *page).reason(),
            "chapter.title: no element matches \"h2\" whose value the pattern \"（\\d+/\\d+）$\" matches");
  // An unclosed group is reported as an invalid expression under the key, not as a non-match.
  profile.chapter.title = CssQuery{"h1", "", "(第"};
  EXPECT_EQ(readChapterPage(profile, *page).reason(), "chapter.title: not a valid regular expression: \"(第\"");
}

TEST(ProfilePageReadersTest, AProfileThatDoesNotFitFailsNamingTheKey) {
  const ProfilePage page = smallPage();
  const struct {
    void (*change)(SiteProfile&);
    bool chapterPage;
    std::string_view reason;
  } cases[] = {
      {[](SiteProfile& p) {
         p.chapter.content = CssQuery{"#content", ""};
       },
       true, "chapter.content: no element matches \"#content\""},
      {[](SiteProfile& p) {
         // The small page has no <p>, so the pattern finds nothing in its HTML.
         p.chapter.content = RegexQuery{"<p>(.*?)</p>", 1};
       },
       true, "chapter.content: the pattern \"<p>(.*?)</p>\" matches nothing"},
      {[](SiteProfile& p) {
         p.chapter.title = BetweenMarkers{"<h1>", "</h1>"};
       },
       true, "chapter.title: no text between \"<h1>\" and \"</h1>\""},
      {[](SiteProfile& p) { p.chapter.removeLines = {"("}; }, true,
       "chapter.remove_lines[0]: not a valid regular expression: \"(\""},
      {[](SiteProfile& p) {
         // The page's a.next points at elsewhere.test, outside the profile's origin.
         p.chapter.nextPart = CssQuery{"a.next", "href"};
       },
       true, "chapter.next_part: not on the site's origins or allowed hosts: https://elsewhere.test/p2"},
      {[](SiteProfile& p) {
         // The pattern has no capture group at all, so asking for group 1 is refused.
         p.book.chapters.links = RegexQuery{"<a href='[^']*'>", 1};
       },
       false, "book.chapters.links: the pattern \"<a href='[^']*'>\" has no group 1"},
      {[](SiteProfile& p) {
         // Two groups exist; group 3 is refused even though group 2 can match empty.
         p.book.chapters.links = RegexQuery{"<a (href)='(x)?", 3};
       },
       false, "book.chapters.links: the pattern \"<a (href)='(x)?\" has no group 3"},
      {[](SiteProfile& p) {
         p.book.chapters.links = CssQuery{"a[", "href"};
       },
       false, "book.chapters.links: not a selector"},
      {[](SiteProfile& p) { p.book.chapters.block = "ol"; }, false, "book.chapters.block: no element matches \"ol\""},
      {[](SiteProfile& p) { p.book.title = MetaTag{"og:novel:book_name"}; }, false,
       "book.title: no <meta> tag \"og:novel:book_name\""},
      {[](SiteProfile& p) {
         p.book.chapters.nextPage = CssQuery{"a.next", "href"};
       },
       false, "book.chapters.next_page: not on the site's origins or allowed hosts: https://elsewhere.test/p2"},
  };
  // Reasons are compared by prefix, so text a reader appends after the key's message does not
  // break the check.
  for (const auto& [change, chapterPage, reason] : cases) {
    SiteProfile profile = smallProfile();
    change(profile);
    const Status status = chapterPage ? readChapterPage(profile, page).status() : readBookPage(profile, page).status();
    EXPECT_FALSE(status.isOk()) << reason;
    EXPECT_TRUE(status.reason().starts_with(reason)) << status.reason();
  }
  // smallProfile sets no HTML catalogue, so reading it as a listing fails under catalogue.format.
  EXPECT_EQ(readListingPage(smallProfile(), page).reason(), "catalogue.format: the listing is not HTML");
}

// A page read without its HTML tree (its reader needs none) refuses a selector with a reason
// instead of reading nothing.
TEST(ProfilePageReadersTest, ASelectorOnAPageWithoutItsTreeFailsNamingTheKey) {
  const SiteProfile profile = smallProfile();
  // Content is a CSS query, so the chapter reader needs the tree; this is what makes the tree-less
  // parse below fail.
  EXPECT_TRUE(readsHtmlTree(profile.chapter));
  Result<ProfilePage> page = ProfilePage::parse("https://novel.test/b/", kSmallPage, PageTree::none);
  ASSERT_TRUE(page.isOk()) << page.reason();
  const Result<ChapterContent> chapter = readChapterPage(profile, *page);
  ASSERT_FALSE(chapter.isOk());
  EXPECT_EQ(chapter.reason(), "chapter.content: the page was read without its HTML tree");
}

}  // namespace
}  // namespace nc
