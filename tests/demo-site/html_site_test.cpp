// The HTML fixture sites as served: each shape's pages hold the library's truth, list every
// chapter and book, are the same for the same seed, and keep the traps a learning program must
// get past. A trap removed by a later change fails one of these tests.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "demo-site/html_site.h"
#include "demo-site/novel_site_server.h"
#include "tests/demo-site/html_page_reading.h"

namespace nc::demo {

// Names a shape in test output.
void PrintTo(SiteShape shape, std::ostream* out) {
  *out << shapeName(shape);
}

namespace {

constexpr int kChapters = 45;  // three pages of the paged shape's chapter list
// Lower bound on the distinct other books that book 1's page links to.
constexpr int kRecommendedAtLeast = 24;

// What differs from shape to shape, as the tests check it.
struct ShapeFacts {
  SiteShape shape;
  int listPages;         // pages of a kChapters book's chapter list
  int newestShown;       // chapters in the newest block, newest first, before the full list
  int latestLinks;       // extra links to the newest chapter on the book page ("最新章节：")
  int firstLinks;        // extra links to the first chapter on the book page ("开始阅读")
  bool ogTags;           // og:novel:* tags name the book
  bool comments;         // readers' comments under chapters
  const char* ellipsis;  // how "…" is written
  const char* indent;    // written before each line of text
};

// One row per shape. For example, the paged shape splits a 45-chapter list over 3 pages, shows 10
// newest chapters, adds one link to the newest and one to the first chapter, has no og tags, shows
// comments and writes "…" as a decimal reference.
const ShapeFacts kFacts[] = {
    {SiteShape::classic, 1, 9, 1, 0, true, false, "&hellip;", "&nbsp;&nbsp;&nbsp;&nbsp;"},
    {SiteShape::paged, 3, 10, 1, 1, false, true, "&#8230;", "<p>　　"},
    {SiteShape::modern, 1, 6, 0, 1, true, true, "&#x2026;", "<p>"},
};

// Every shape the tests are run with needs a row in kFacts, since the found iterator is
// dereferenced without a check.
const ShapeFacts& factsOf(SiteShape shape) {
  return *std::find_if(std::begin(kFacts), std::end(kFacts), [shape](const ShapeFacts& f) { return f.shape == shape; });
}

// Two listing pages of three books per category, and 45 chapters of six 40-character paragraphs
// per book: small enough that a test can fetch every page of a book.
SiteOptions shapeSite(SiteShape shape) {
  SiteOptions options;
  options.port = 0;
  options.https = false;
  options.shape = shape;
  options.content.pagesPerCategory = 2;
  options.content.booksPerPage = 3;
  options.content.chaptersPerBook = kChapters;
  options.content.paragraphsPerChapter = 6;
  options.content.paragraphChars = 40;
  return options;
}

// The first place at or after `from` where `run` stands in `sequence` without a gap; npos if none.
std::size_t findRun(const std::vector<int>& sequence, const std::vector<int>& run, std::size_t from = 0) {
  // std::search finds `run` as a contiguous stretch; for sequence {9, 8, 1, 2, 3} and run {1, 2,
  // 3} the result is 2. `from` must not exceed the sequence's size.
  const auto found =
      std::search(sequence.begin() + static_cast<std::ptrdiff_t>(from), sequence.end(), run.begin(), run.end());
  return found == sequence.end() ? std::string::npos : static_cast<std::size_t>(found - sequence.begin());
}

// Each test gets its own server for the shape it is parameterised with, so request counts and
// pages start fresh every time.
class HtmlSiteTest : public ::testing::TestWithParam<SiteShape> {
 protected:
  // Asserting here stops the test before any request when the server fails to start.
  void SetUp() override { ASSERT_TRUE(server_.start()); }

  // Relies on the server having built an HTML site for the shape it was given.
  const HtmlSite& site() const { return *server_.htmlSite(); }
  const NovelLibrary& library() const { return site().library(); }
  const ShapeFacts& facts() const { return factsOf(GetParam()); }

  // The response for `path`; fails the test when there is none.
  httplib::Result get(const std::string& path) {
    // A new client for each request, aimed at the running server's origin.
    httplib::Client client(server_.origin());
    return client.Get(path);
  }
  // The page at `path` as UTF-8, from the site's charset; empty (and a failure) when it is not 200.
  std::string page(const std::string& path) {
    // A missing or non-200 answer is reported here and yields an empty page, so the callers'
    // searches fail without reading a body.
    httplib::Result result = get(path);
    EXPECT_TRUE(result && result->status == 200) << path;
    if (!result || result->status != 200) return {};
    std::optional<std::string> utf8 = toUtf8(result->body, site().charset());
    EXPECT_TRUE(utf8.has_value()) << path << " is not valid " << site().charset();
    return utf8.value_or("");
  }
  // The readable text of all the pages of a chapter, one after the other.
  std::string chapterText(int bookId, int position) {
    // A chapter may span several pages, so searches in the returned text run across the page
    // breaks.
    std::string text;
    for (const std::string& path : site().chapterPaths(bookId, position)) text += readableText(page(path));
    return text;
  }
  // Positions by their first page's path, for reading links.
  std::map<std::string, int> chapterPositions(int bookId) const {
    // Only a chapter's first page is keyed, so links to later pages of a chapter are not counted
    // as chapter links.
    std::map<std::string, int> positions;
    for (int position = 1; position <= library().chapterCount(bookId); ++position) {
      positions[site().chapterPaths(bookId, position).front()] = position;
    }
    return positions;
  }

  // Built from the test parameter when the fixture is constructed, and started in SetUp.
  NovelSiteServer server_{shapeSite(GetParam())};
};

// Each paragraph must be found after the end of the previous one, so the order of the paragraphs
// is checked as well as their presence.
TEST_P(HtmlSiteTest, ChapterPagesHoldEveryParagraphInOrderWithTheAdvertsAmongThem) {
  EXPECT_GE(site().adverts().size(), 2u);
  for (int bookId : {1, kShortBookId}) {
    for (const LibraryChapter& chapter : library().chapters(bookId)) {
      const std::string where = "book " + std::to_string(bookId) + " chapter " + std::to_string(chapter.position);
      const std::string text = chapterText(bookId, chapter.position);
      EXPECT_NE(text.find(chapter.title), std::string::npos) << where;
      std::size_t at = 0;
      for (const std::string& paragraph : chapter.paragraphs) {
        at = text.find(paragraph, at);
        ASSERT_NE(at, std::string::npos) << where << ": " << paragraph;
        at += paragraph.size();
      }
      // Every page of the chapter holds every advert, and a page of two paragraphs or more has
      // one between its first and its last: inside the text, not only around it.
      for (const std::string& path : site().chapterPaths(bookId, chapter.position)) {
        const std::string pageText = readableText(page(path));
        // Positions, in paragraph order, of the paragraphs that fall on this page only.
        std::vector<std::size_t> found;
        for (const std::string& paragraph : chapter.paragraphs) {
          if (std::size_t p = pageText.find(paragraph); p != std::string::npos) found.push_back(p);
        }
        bool inside = false;
        for (const std::string& advert : site().adverts()) {
          const std::size_t p = pageText.find(advert);
          ASSERT_NE(p, std::string::npos) << path << ": " << advert;
          // An advert counts as inside when it lies strictly between the first and the last
          // paragraph found on the page.
          inside = inside || (found.size() >= 2 && p > found.front() && p < found.back());
        }
        // Pages with fewer than two paragraphs have no "inside" and are exempt.
        EXPECT_TRUE(found.size() < 2 || inside) << path;
      }
    }
  }
}

TEST_P(HtmlSiteTest, ChapterListsHoldEveryChapterOnceBesideTheNewestFirst) {
  for (int bookId : {1, kShortBookId}) {
    // The list pages, from the book page on by their "下一页" links.
    std::vector<std::string> listPages;
    // Every link on every list page, the book page included, that resolves to a chapter's first
    // page.
    std::vector<int> linked;  // chapter positions in link order over all the list pages
    const std::map<std::string, int> positions = chapterPositions(bookId);
    // The walk ends when no "下一页" link is found, and after 10 pages in any case, so a loop of next
    // links cannot hang the test.
    for (std::string path = site().bookPath(bookId); !path.empty() && listPages.size() < 10;) {
      listPages.push_back(path);
      const std::string html = page(path);
      for (const Anchor& anchor : anchorsIn(html)) {
        if (auto p = positions.find(resolveLink(path, anchor.href)); p != positions.end()) linked.push_back(p->second);
      }
      path = linkReading(html, path, "下一页");
    }
    EXPECT_EQ(listPages, site().chapterListPaths(bookId));
    const int chapters = library().chapterCount(bookId);
    // Only book 1 has kChapters chapters, which the listPages fact counts.
    if (bookId == 1) {
      EXPECT_EQ(static_cast<int>(listPages.size()), facts().listPages);
    }

    std::vector<int> newest;
    EXPECT_EQ(site().newestShown(), facts().newestShown);
    // From the last chapter down, at most newestShown of them and never below 1; for 45 chapters
    // and the classic shape that is 45 down to 37.
    for (int position = chapters; position >= 1 && position > chapters - facts().newestShown; --position) {
      newest.push_back(position);
    }
    std::vector<int> all(static_cast<std::size_t>(chapters));
    for (int position = 1; position <= chapters; ++position) all[static_cast<std::size_t>(position - 1)] = position;
    // The newest block must appear as one run, and the full list 1..chapters as another run after
    // it.
    const std::size_t newestAt = findRun(linked, newest);
    ASSERT_NE(newestAt, std::string::npos) << "book " << bookId;
    EXPECT_NE(findRun(linked, all, newestAt + newest.size()), std::string::npos) << "book " << bookId;

    std::map<int, int> counts;
    for (int position : linked) ++counts[position];
    for (int position = 1; position <= chapters; ++position) {
      const bool isNewest = std::find(newest.begin(), newest.end(), position) != newest.end();
      // One link from the full list, one more inside the newest block, plus the shape's extra
      // links to the last and to the first chapter. On the paged shape chapter 45 expects 1 + 1 +
      // 1 = 3 and chapter 1 expects 1 + 0 + 1 = 2.
      const int expected =
          1 + isNewest + (position == chapters ? facts().latestLinks : 0) + (position == 1 ? facts().firstLinks : 0);
      EXPECT_EQ(counts[position], expected) << "book " << bookId << " chapter " << position;
    }
  }
}

// For each category, the books linked over all its listing pages must be exactly the books the
// library puts on them.
TEST_P(HtmlSiteTest, CategoryListingsLinkEveryBookOfTheirCategoryOverTheirPages) {
  for (int category = 1; category <= kLibraryCategoryCount; ++category) {
    std::set<int> expected;
    for (int listing = 1; listing <= library().options().pagesPerCategory; ++listing) {
      for (int bookId : library().listingPage(category, listing)) expected.insert(bookId);
    }
    std::map<std::string, int> books;
    for (int bookId = 1; bookId <= library().bookCount(); ++bookId) books[site().bookPath(bookId)] = bookId;
    std::set<int> linked;
    int pages = 0;
    for (std::string path = site().categoryPath(category, 1); !path.empty() && pages < 10; ++pages) {
      // The n-th page reached by "下一页" must be the path the site gives for page n.
      EXPECT_EQ(path, site().categoryPath(category, pages + 1));
      const std::string html = page(path);
      for (const Anchor& anchor : anchorsIn(html)) {
        if (auto book = books.find(resolveLink(path, anchor.href)); book != books.end()) linked.insert(book->second);
      }
      path = linkReading(html, path, "下一页");
    }
    // With a limit of 10 pages, the last listing page must have no "下一页" link for the count to
    // match.
    EXPECT_EQ(pages, library().options().pagesPerCategory);
    EXPECT_EQ(linked, expected) << "category " << category;
  }
}

TEST_P(HtmlSiteTest, BookPagesNameTheBookAndShowItsCover) {
  for (int bookId : {1, kShortBookId, library().bookCount()}) {
    const LibraryBook book = *library().book(bookId);
    const std::string html = page(site().bookPath(bookId));
    const std::string text = readableText(html);
    EXPECT_NE(html.find("<h1"), std::string::npos);
    EXPECT_NE(text.find(book.title), std::string::npos);
    EXPECT_NE(text.find(book.author), std::string::npos);
    EXPECT_NE(text.find(book.intro), std::string::npos);
    // Reads the content of a meta tag with the given property and decodes its references; an
    // absent tag gives nullopt, which equals no expected string.
    const auto og = [&html](const std::string& property) -> std::optional<std::string> {
      const std::string marker = "<meta property=\"" + property + "\" content=\"";
      const std::size_t at = html.find(marker);
      if (at == std::string::npos) return std::nullopt;
      const std::size_t start = at + marker.size();
      return decodeEntities(html.substr(start, html.find('"', start) - start));
    };
    if (facts().ogTags) {
      EXPECT_EQ(og("og:novel:book_name"), book.title);
      EXPECT_EQ(og("og:novel:author"), book.author);
      EXPECT_EQ(og("og:description"), book.intro);
      // og:image must be absolute, including the server's origin.
      EXPECT_EQ(og("og:image"), server_.origin() + site().coverPath(bookId));
    } else {
      EXPECT_EQ(html.find("og:"), std::string::npos);
      // From "<title>" up to "</title>", so the title text is searched together with the opening
      // tag.
      const std::string title = html.substr(html.find("<title>"), html.find("</title>") - html.find("<title>"));
      EXPECT_NE(decodeEntities(title).find(book.title), std::string::npos);
    }
    // The page shows the cover, and the cover is the book's PNG.
    bool shown = false;
    for (const std::string& source : imageSources(html)) {
      // Any img whose src resolves, against the book path, to the cover path counts as showing the
      // cover.
      shown = shown || resolveLink(site().bookPath(bookId), source) == site().coverPath(bookId);
    }
    EXPECT_TRUE(shown) << bookId;
    httplib::Result cover = get(site().coverPath(bookId));
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(cover->body, library().cover(bookId));
    // The body starts with the eight-byte PNG signature.
    EXPECT_EQ(cover->body.substr(0, 8), "\x89PNG\r\n\x1A\n");
  }
}

TEST_P(HtmlSiteTest, PagesLeadAroundTheBookByNavigationAndRecommendations) {
  // Book 1's chapters sampled at positions 2, 11, 20, 29 and 38, so every sampled chapter has a
  // previous and a next one.
  const int bookId = 1;
  const std::map<std::string, int> positions = chapterPositions(bookId);
  // 上一章 and 下一章 on a chapter's pages lead to its neighbours; a 目录 link to the book page.
  for (int position = 2; position < library().chapterCount(bookId); position += 9) {
    const std::vector<std::string> paths = site().chapterPaths(bookId, position);
    const std::string first = page(paths.front());
    const std::string last = page(paths.back());
    // "上一章" is looked for on a chapter's first page and "下一章" on its last, which differ on the
    // paged shape.
    EXPECT_EQ(linkReading(first, paths.front(), "上一章"), site().chapterPaths(bookId, position - 1).front());
    EXPECT_EQ(linkReading(last, paths.back(), "下一章"), site().chapterPaths(bookId, position + 1).front());
    std::string contents = linkReading(first, paths.front(), "目录");
    // The shapes name the contents link either "目录" or "章节列表".
    if (contents.empty()) contents = linkReading(first, paths.front(), "章节列表");
    EXPECT_EQ(contents, site().bookPath(bookId)) << position;
    // Any href that is not site-absolute, a fragment, http(s) or javascript: counts as relative.
    bool relative = false;
    for (const Anchor& anchor : anchorsIn(first)) {
      relative = relative || (!anchor.href.empty() && anchor.href.front() != '/' && anchor.href.front() != '#' &&
                              !anchor.href.starts_with("http") && !anchor.href.starts_with("javascript:"));
    }
    // Only the classic shape may write every link of a chapter page without relative ones.
    EXPECT_TRUE(relative || site().shape() == SiteShape::classic) << "relative links on " << paths.front();
  }
  // The book page recommends many other books: more links than the short book has chapters.
  const std::string html = page(site().bookPath(bookId));
  // Paths of every book except book 1.
  std::set<std::string> books;
  for (int other = 1; other <= library().bookCount(); ++other) {
    if (other != bookId) books.insert(site().bookPath(other));
  }
  std::set<std::string> recommended;
  bool relative = false;
  for (const Anchor& anchor : anchorsIn(html)) {
    const std::string path = resolveLink(site().bookPath(bookId), anchor.href);
    if (books.count(path) != 0) recommended.insert(path);
    // A chapter-list link written without a leading slash. The positions lookup comes first, so an
    // empty href, which resolves to no path, is never indexed.
    relative = relative || (positions.count(path) != 0 && anchor.href.front() != '/');
  }
  EXPECT_GE(static_cast<int>(recommended.size()), kRecommendedAtLeast);
  // More than twice the short book's chapter count.
  EXPECT_GT(static_cast<int>(recommended.size()), 2 * library().chapterCount(kShortBookId));
  EXPECT_TRUE(relative) << "the chapter list links relative";
}

TEST_P(HtmlSiteTest, ChapterIdsAndTextKeepTheirTraps) {
  const int bookId = 1;
  std::vector<int> ids;
  for (const LibraryChapter& chapter : library().chapters(bookId)) ids.push_back(chapter.id);
  // Chapter ids do not rise with position, the largest belongs to kLateChapterPosition, and no two
  // chapters share an id.
  EXPECT_FALSE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(*std::max_element(ids.begin(), ids.end()), library().chapterId(bookId, kLateChapterPosition));
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());

  // The note chapter's text is shorter than the comments under it (on sites that have them).
  const LibraryChapter note = library().chapter(bookId, kNoteChapterPosition);
  // The note chapter has a single paragraph, and its comments together are longer than it.
  ASSERT_EQ(note.paragraphs.size(), 1u);
  const std::string noteText = chapterText(bookId, kNoteChapterPosition);
  std::size_t commentBytes = 0;
  for (const ReaderComment& comment : library().comments(bookId, kNoteChapterPosition)) {
    commentBytes += comment.text.size();
    // The comments appear in the chapter's text exactly on the shapes that have comments.
    EXPECT_EQ(noteText.find(comment.text) != std::string::npos, facts().comments) << comment.text;
  }
  EXPECT_GT(commentBytes, note.paragraphs.front().size());

  // Character references and the indentation of the lines, as the shape writes them.
  std::string raw;
  // The undecoded HTML of every chapter page, converted to UTF-8, so the references stay as the
  // shape writes them.
  for (int position = 1; position <= library().chapterCount(bookId); ++position) {
    for (const std::string& path : site().chapterPaths(bookId, position))
      raw += *toUtf8(get(path)->body, site().charset());
  }
  EXPECT_NE(raw.find(facts().ellipsis), std::string::npos);
  // The shape's indent must stand right before the first 9 bytes of chapter 1's first paragraph.
  EXPECT_NE(raw.find(std::string(facts().indent) + library().chapter(bookId, 1).paragraphs.front().substr(0, 9)),
            std::string::npos);
  EXPECT_EQ(raw.find("…"), std::string::npos) << "typographic marks as references only";
}

TEST_P(HtmlSiteTest, SameSeedSamePagesOtherSeedOtherText) {
  // A second site built from the same options, without a server, must render every sampled path to
  // the server's bytes.
  const ContentOptions content = shapeSite(GetParam()).content;
  const std::unique_ptr<HtmlSite> again = makeHtmlSite(GetParam(), content);
  const std::string origin = server_.origin();
  std::vector<std::string> paths = {"/", site().categoryPath(2, 2), site().bookPath(5), site().coverPath(5)};
  for (const std::string& path : site().chapterListPaths(1)) paths.push_back(path);
  for (const std::string& path : site().chapterPaths(1, 8)) paths.push_back(path);
  for (const std::string& path : paths) {
    // The server's origin is passed so that absolute URLs in the pages come out the same.
    const std::optional<HtmlPage> made = again->page(path, origin);
    ASSERT_TRUE(made.has_value()) << path;
    EXPECT_EQ(get(path)->body, made->body) << path;
  }
  ContentOptions otherSeed = content;
  // Only the seed changes; with seed 2 the text of chapter 8 and its first page must differ.
  otherSeed.seed = 2;
  const std::unique_ptr<HtmlSite> other = makeHtmlSite(GetParam(), otherSeed);
  EXPECT_NE(other->library().chapter(1, 8).paragraphs, library().chapter(1, 8).paragraphs);
  const std::optional<HtmlPage> otherPage = other->page(other->chapterPaths(1, 8).front(), origin);
  ASSERT_TRUE(otherPage.has_value());
  EXPECT_NE(otherPage->body, get(site().chapterPaths(1, 8).front())->body);
}

TEST_P(HtmlSiteTest, RequestsAreCountedByKindAndUnknownPagesAnswer404) {
  // A path the site does not serve, plus the book and cover one past the last book.
  std::vector<std::string> missing = {"/nothing", site().bookPath(library().bookCount() + 1),
                                      site().coverPath(library().bookCount() + 1)};
  // A chapter id below every id the site gives.
  std::string chapter = site().chapterPaths(1, 2).front();
  const std::string id = std::to_string(library().chapterId(1, 2));
  // The chapter path of chapter 2 with its id replaced by 1, an id below every chapter id the site
  // gives.
  missing.push_back(chapter.replace(chapter.find(id), id.size(), "1"));
  for (const std::string& path : missing) EXPECT_EQ(get(path)->status, 404) << path;
  // From here on one home page, one category page, every list page and every page of chapter 1,
  // plus a cover, are requested and counted by kind.
  page("/");
  page(site().categoryPath(1, 1));
  for (const std::string& path : site().chapterListPaths(1)) page(path);
  for (const std::string& path : site().chapterPaths(1, 1)) page(path);
  get(site().coverPath(1));
  const SiteStats stats = server_.stats();
  EXPECT_EQ(stats.requests[static_cast<int>(RequestKind::category)], 1u);
  EXPECT_EQ(stats.requests[static_cast<int>(RequestKind::index)], site().chapterListPaths(1).size());
  EXPECT_EQ(stats.requests[static_cast<int>(RequestKind::chapter)], site().chapterPaths(1, 1).size());
  EXPECT_EQ(stats.requests[static_cast<int>(RequestKind::picture)], 1u);
  // The 404 answers and the home page are counted as "other".
  EXPECT_EQ(stats.requests[static_cast<int>(RequestKind::other)], missing.size() + 1);
}

// Each instantiation is named after its shape.
INSTANTIATE_TEST_SUITE_P(Shapes, HtmlSiteTest, ::testing::ValuesIn(kSiteShapes),
                         [](const ::testing::TestParamInfo<SiteShape>& info) {
                           return std::string(shapeName(info.param));
                         });

// The header gives no charset, only the meta tag does. The body holds the GBK bytes of 第, never
// its UTF-8 form, and is not valid UTF-8 as a whole.
TEST(HtmlSiteShapesTest, ClassicPagesAreGbkDeclaredOnlyByTheirMeta) {
  NovelSiteServer server(shapeSite(SiteShape::classic));
  ASSERT_TRUE(server.start());
  const HtmlSite& site = *server.htmlSite();
  httplib::Client client(server.origin());
  httplib::Result book = client.Get(site.bookPath(1));
  ASSERT_TRUE(book);
  EXPECT_EQ(book->get_header_value("Content-Type"), "text/html");
  EXPECT_NE(book->body.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />"),
            std::string::npos);
  EXPECT_NE(book->body.find("\xB5\xDA"), std::string::npos) << "第 in GBK";
  EXPECT_EQ(book->body.find("第"), std::string::npos) << "no UTF-8";
  EXPECT_FALSE(toUtf8(book->body, "utf-8").has_value()) << "not valid UTF-8";
}

TEST(HtmlSiteShapesTest, PagedChaptersContinueOnASecondPageAfterANotice) {
  NovelSiteServer server(shapeSite(SiteShape::paged));
  ASSERT_TRUE(server.start());
  const HtmlSite& site = *server.htmlSite();
  httplib::Client client(server.origin());
  for (int position = 1; position <= site.library().chapterCount(1); ++position) {
    const std::vector<std::string> paths = site.chapterPaths(1, position);
    // Every chapter except the note chapter spans exactly two pages.
    ASSERT_EQ(paths.size(), position == kNoteChapterPosition ? 1u : 2u);
    const std::string first = client.Get(paths.front())->body;
    // The continuation notice is on the first page exactly when there is a second one.
    EXPECT_EQ(first.find("本章未完，请点击下一页继续阅读") != std::string::npos, paths.size() == 2) << position;
    if (paths.size() < 2) continue;
    EXPECT_EQ(linkReading(first, paths.front(), "下一页"), paths.back());
    const std::string title = site.library().chapterTitle(1, position);
    // The title carries the page number out of two on each page.
    EXPECT_NE(readableText(first).find(title + "（1/2）"), std::string::npos);
    EXPECT_NE(readableText(client.Get(paths.back())->body).find(title + "（2/2）"), std::string::npos);
  }
}

// A single book-page request must take at least the configured 200 ms, measured on the steady
// clock.
TEST(HtmlSiteShapesTest, AnswersWaitForTheLatency) {
  constexpr int kLatencyMs = 200;
  SiteOptions options = shapeSite(SiteShape::modern);
  options.latencyMs = kLatencyMs;
  NovelSiteServer server(options);
  ASSERT_TRUE(server.start());
  httplib::Client client(server.origin());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(client.Get(server.htmlSite()->bookPath(1))->status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLatencyMs));
}

}  // namespace
}  // namespace nc::demo
