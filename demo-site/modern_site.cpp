/*
 * Serves the modern shape: UTF-8 HTML5 pages whose paths follow the patterns below. route matches
 * a request path against those patterns in a fixed order and hands it to one page builder. Each
 * builder wraps its sections between top(), which opens the document and the body, and kBottom,
 * which closes them. Every string taken from the library passes through text() before it enters
 * markup. Links mix absolute paths from the *Path methods with relative forms such as "./",
 * "../ID/", "../../category/N" and "?page=N", which resolve as meant only because book and chapter
 * pages both sit in the /novel/ID/ folder.
 */
#include "demo-site/modern_site.h"

#include <utility>

#include "demo-site/chinese_prose.h"
#include "demo-site/entity_text.h"
#include "demo-site/url_pattern.h"

namespace nc::demo {
namespace {

// Each {} stands for one decimal number. fillPath puts numbers in and matchPath reads them back in
// the same order, so route's indexes follow the order of the placeholders.
constexpr std::string_view kCategoryPattern = "/category/{}";
// This pattern is only built, never matched. route matches the path alone against kCategoryPattern
// and takes the page from the query, so "/category/3?page=2" reaches page 2.
constexpr std::string_view kFurtherCategoryPattern = "/category/{}?page={}";
constexpr std::string_view kBookPattern = "/novel/{}/";
constexpr std::string_view kChapterPattern = "/novel/{}/{}.html";
constexpr std::string_view kCoverPattern = "/static/covers/{}.png";
constexpr int kNewestShown = 6;
// Chapters 1-10 form volume 1, chapters 11-20 form volume 2, and so on.
constexpr int kChaptersPerVolume = 10;
// Caps the recommended books: 24 in the book page's sidebar and 8 under a chapter.
constexpr std::size_t kBookPageRecommendations = 24;
constexpr std::size_t kChapterPageRecommendations = 8;
constexpr const char* kSiteName = "墨香书阁";
constexpr const char* kHtmlType = "text/html; charset=utf-8";

// Escapes UTF-8 text for HTML with hexadecimal references.
std::string text(std::string_view utf8) {
  return entityText(utf8, EntityStyle::hexadecimal);
}

// The href and label are placed as given, without escaping, so callers pass labels that have
// already been through text().
std::string link(const std::string& href, const std::string& label) {
  return "<a href=\"" + href + "\">" + label + "</a>";
}

// Escapes the content but not the property; callers only give literal properties.
std::string meta(std::string_view property, std::string_view content) {
  return "<meta property=\"" + std::string(property) + "\" content=\"" + text(content) + "\">\n";
}

// Links by chapter id, not by position, relative to the book's folder, so the file name need not
// match the chapter's place in reading order.
std::string chapterHref(const NovelLibrary& library, int bookId, int position) {
  return "./" + std::to_string(library.chapterId(bookId, position)) + ".html";
}

// The listing page a query asks for: "page=3" (among other parameters) or 1.
int queryPage(std::string_view query) {
  // Walks the &-separated parameters. find's npos is clamped to the size, so the last piece ends
  // at the end of the query, and at = end + 1 then passes the size and stops the loop. For
  // example, "sort=new&page=3" tries "sort=new" without a match, then "page=3", giving 3. An empty
  // query tries one empty piece and falls back to 1.
  for (std::size_t at = 0; at <= query.size();) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    if (auto page = matchPath(query.substr(at, end - at), "page={}")) return (*page)[0];
    at = end + 1;
  }
  return 1;
}

// Closes the body and the html element that top() opens; every page ends with it.
const char* kBottom =
    "<footer class=\"site-footer\"><nav><a href=\"/about\">关于我们</a><a href=\"/contact\">联系方式</a>"
    "<a href=\"/privacy\">隐私政策</a></nav><p>&copy; 2024 墨香书阁 · 本站作品均由网友上传</p></footer>\n"
    "</body>\n</html>\n";

// The same lines in every chapter, among its paragraphs.
const std::vector<std::string> kAdverts = {"记住本站网址：www.example.org，手机阅读更方便。",
                                           "喜欢本书请收藏墨香书阁，更新更快！"};

}  // namespace

// Fixes the shape's traits: UTF-8, a newest block of six chapters, and the two advert lines.
ModernSite::ModernSite(ContentOptions content)
    : HtmlSite(std::move(content), {SiteShape::modern, "utf-8", kNewestShown, kAdverts}) {}

std::string ModernSite::bookPath(int bookId) const {
  return fillPath(kBookPattern, {bookId});
}

std::string ModernSite::categoryPath(int category, int page) const {
  return page == 1 ? fillPath(kCategoryPattern, {category}) : fillPath(kFurtherCategoryPattern, {category, page});
}

std::string ModernSite::coverPath(int bookId) const {
  return fillPath(kCoverPattern, {bookId});
}

// One page per chapter, named by the chapter's id, which is looked up from the position.
std::vector<std::string> ModernSite::chapterPaths(int bookId, int position) const {
  return {fillPath(kChapterPattern, {bookId, library().chapterId(bookId, position)})};
}

// Tries "/" first, then categories, covers, book pages and chapter pages. The book and chapter
// patterns both start with the book id, so one lookup serves both. The count of numbers matched
// tells them apart: one means a book page, two a chapter page.
std::optional<HtmlPage> ModernSite::route(const Request& request) const {
  const auto html = [](HtmlPageKind kind, std::string body) { return HtmlPage{kind, std::move(body), kHtmlType}; };
  if (request.path == "/") return html(HtmlPageKind::home, homePage());
  if (auto numbers = matchPath(request.path, kCategoryPattern)) {
    // A listing page outside the library's range comes back empty and becomes no page.
    std::optional<std::string> page = categoryPage((*numbers)[0], queryPage(request.query));
    if (page) return html(HtmlPageKind::category, std::move(*page));
    return std::nullopt;
  }
  if (auto numbers = matchPath(request.path, kCoverPattern)) return coverPage((*numbers)[0]);
  std::optional<std::vector<int>> numbers = matchPath(request.path, kBookPattern);
  if (!numbers) numbers = matchPath(request.path, kChapterPattern);
  // An unknown book id yields no page, for the book and for any of its chapters.
  const std::optional<LibraryBook> book = numbers ? library().book((*numbers)[0]) : std::nullopt;
  if (!book) return std::nullopt;
  if (numbers->size() == 1) return html(HtmlPageKind::book, bookPage(*book, request.origin));
  // A chapter id that is not one of this book's gives position 0, so a book path carrying another
  // book's chapter id is not served.
  const int position = library().positionOfChapter(book->id, (*numbers)[1]);
  if (position == 0) return std::nullopt;
  return html(HtmlPageKind::chapter, chapterPage(*book, position));
}

// Writes everything up to the end of the header. That is the head with its title, description and
// headExtra (the book page's og: tags), then the brand link, one navigation link per category and
// a search form. The body is left open for the caller.
std::string ModernSite::top(const std::string& title, const std::string& description, const std::string& headExtra,
                            const char* bodyClass) const {
  std::string page =
      "<!doctype html>\n<html lang=\"zh-Hans\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      text(title) + "</title>\n<meta name=\"description\" content=\"" + text(description) + "\">\n" + headExtra +
      "<link rel=\"stylesheet\" href=\"/assets/app.3f9c2b.css\">\n"
      "<script type=\"module\" src=\"/assets/app.3f9c2b.js\"></script>\n</head>\n<body class=\"" +
      bodyClass + "\">\n<header class=\"site-header\">\n<a class=\"brand\" href=\"/\">" + kSiteName +
      "</a>\n<nav class=\"site-nav\" aria-label=\"分类\">";
  for (int category = 1; category <= kLibraryCategoryCount; ++category) {
    page += link(categoryPath(category, 1), text(NovelLibrary::categoryName(category)));
  }
  return page +
         "</nav>\n<form class=\"search\" action=\"/search\" role=\"search\"><input type=\"search\" name=\"q\" "
         "placeholder=\"搜索书名或作者\"></form>\n</header>\n";
}

// One shelf per category, each listing the books on that category's first listing page.
std::string ModernSite::homePage() const {
  std::string page = top(std::string(kSiteName) + " - 好书每日更新", "墨香书阁：网络小说在线阅读。", "", "page-home") +
                     "<main class=\"layout\">\n";
  for (int category = 1; category <= kLibraryCategoryCount; ++category) {
    page += "<section class=\"shelf\"><h2>" +
            link(categoryPath(category, 1), text(NovelLibrary::categoryName(category))) + "</h2><ul>\n";
    for (int bookId : library().listingPage(category, 1)) {
      page += "<li>" + link(bookPath(bookId), text(library().book(bookId)->title)) + "</li>\n";
    }
    page += "</ul></section>\n";
  }
  return page + "</main>\n" + kBottom;
}

// An empty listing, whether from an unknown category or a page past the last, gives no page, which
// route turns into a missing page.
std::optional<std::string> ModernSite::categoryPage(int category, int page) const {
  const std::vector<int> books = library().listingPage(category, page);
  if (books.empty()) return std::nullopt;
  const std::string name = NovelLibrary::categoryName(category);
  const int pages = library().options().pagesPerCategory;
  std::string html =
      top(name + " - 第" + std::to_string(page) + "页 - " + kSiteName, name + "小说排行与推荐", "", "page-category") +
      "<main class=\"layout\">\n<section class=\"book-list\">\n<h1>" + text(name) + "</h1>\n<ul class=\"books\">\n";
  for (int bookId : books) {
    const LibraryBook book = *library().book(bookId);
    html += "<li class=\"book-card\"><a href=\"" + bookPath(bookId) + "\"><img src=\"" + coverPath(bookId) +
            "\" alt=\"\" loading=\"lazy\"><h3>" + text(book.title) + "</h3></a><p class=\"author\">" +
            text(book.author) + "</p><p class=\"intro\">" + text(book.intro) + "</p></li>\n";
  }
  html += "</ul>\n<nav class=\"pagination\">";
  // Pager links are bare queries resolved against the current path: from "/category/3?page=2" the
  // previous link leads to "/category/3?page=1", which queryPage also reads as page 1.
  if (page > 1) html += "<a rel=\"prev\" href=\"?page=" + std::to_string(page - 1) + "\">上一页</a>";
  // Shows "current / total", where total is the library's pages per category.
  html += "<span class=\"current\">" + std::to_string(page) + " / " + std::to_string(pages) + "</span>";
  if (page < pages) html += "<a rel=\"next\" href=\"?page=" + std::to_string(page + 1) + "\">下一页</a>";
  return html + "</nav>\n</section>\n</main>\n" + kBottom;
}

// Builds og: tags whose URLs are absolute: the origin followed by a site path. The latest-chapter
// tags appear only when the book has chapters, that is when last > 0.
std::string ModernSite::bookMeta(const LibraryBook& book, std::string_view origin) const {
  const std::string originText(origin);
  const int last = library().chapterCount(book.id);
  std::string tags =
      meta("og:type", "novel") + meta("og:title", book.title) + meta("og:description", book.intro) +
      meta("og:image", originText + coverPath(book.id)) + meta("og:url", originText + bookPath(book.id)) +
      meta("og:novel:category", NovelLibrary::categoryName(book.category)) + meta("og:novel:author", book.author) +
      meta("og:novel:book_name", book.title) + meta("og:novel:status", book.finished ? "完结" : "连载");
  if (last > 0) {
    tags += meta("og:novel:latest_chapter_name", library().chapterTitle(book.id, last)) +
            meta("og:novel:latest_chapter_url", originText + chapterPaths(book.id, last).front());
  }
  return tags + "<link rel=\"canonical\" href=\"" + originText + bookPath(book.id) + "\">\n";
}

// From a book page at /novel/ID/, "../../static/covers/ID.png" and "../../category/N" resolve to
// the cover and category paths. The update date is the last chapter's.
std::string ModernSite::bookHero(const LibraryBook& book) const {
  const int last = library().chapterCount(book.id);
  const std::string date = library().date(book.id, last);
  std::string hero =
      "<section class=\"book-hero\">\n<figure class=\"cover\"><img src=\"../../static/covers/" +
      std::to_string(book.id) + ".png\" alt=\"" + text(book.title) +
      "\" loading=\"lazy\" width=\"180\" height=\"240\"></figure>\n<div class=\"book-meta\">\n"
      "<h1 itemprop=\"name\">" +
      text(book.title) + "</h1>\n<p class=\"byline\"><span itemprop=\"author\">" + text(book.author) + "</span> 著 · " +
      link("../../category/" + std::to_string(book.category), text(NovelLibrary::categoryName(book.category))) + " · " +
      (book.finished ? "完结" : "连载中") + "</p>\n<p class=\"updated\">更新于 <time datetime=\"" + date + "\">" +
      date + "</time></p>\n<div class=\"actions\">";
  // The start-reading button appears only when there is a first chapter to link to.
  if (last > 0) hero += "<a class=\"btn primary\" href=\"" + chapterHref(library(), book.id, 1) + "\">开始阅读</a>";
  return hero +
         "<a class=\"btn\" href=\"#catalog\">目录</a><button type=\"button\" class=\"btn\" "
         "data-action=\"shelf\">加入书架</button></div>\n</div>\n</section>\n<section "
         "class=\"synopsis\"><h2>作品简介</h2>"
         "<p itemprop=\"description\">" +
         text(book.intro) + "</p></section>\n";
}

// The newest block comes first and repeats chapters that the full list below shows again, grouped
// in volumes. For example, 23 chapters make volumes starting at 1, 11 and 21, the last holding 21
// to 23. Each <ol>'s start attribute keeps the numbering running across volumes.
std::string ModernSite::catalogue(const LibraryBook& book) const {
  const int chapters = library().chapterCount(book.id);
  std::string list = "<section class=\"latest\"><h2>最新章节</h2><ul>\n";
  for (int position : newestPositions(book.id)) {
    const std::string date = library().date(book.id, position);
    list += "<li>" + link(chapterHref(library(), book.id, position), text(library().chapterTitle(book.id, position))) +
            "<time datetime=\"" + date + "\">" + date + "</time></li>\n";
  }
  list += "</ul></section>\n<section class=\"catalog\" id=\"catalog\"><h2>目录 <small>共" + std::to_string(chapters) +
          "章</small></h2>\n";
  for (int first = 1; first <= chapters; first += kChaptersPerVolume) {
    // first = 21 gives (21 - 1) / 10 + 1 = volume 3.
    list += "<div class=\"volume\"><h3>第" + std::to_string((first - 1) / kChaptersPerVolume + 1) +
            "卷</h3><ol class=\"chapters\" start=\"" + std::to_string(first) + "\">\n";
    for (int position = first; position <= chapters && position < first + kChaptersPerVolume; ++position) {
      list += "<li>" +
              link(chapterHref(library(), book.id, position), text(library().chapterTitle(book.id, position))) +
              "</li>\n";
    }
    list += "</ol></div>\n";
  }
  return list + "</section>\n";
}

// Keeps the library's first `count` recommendations, in the library's order. The links are
// "../ID/", which from a page at /novel/X/ lead to /novel/ID/.
std::string ModernSite::recommendations(int bookId, std::size_t count, const char* heading) const {
  std::vector<int> others = library().recommendations(bookId);
  if (others.size() > count) others.resize(count);
  std::string aside =
      "<aside class=\"sidebar\"><section class=\"recommend\"><h2>" + std::string(heading) + "</h2><ul>\n";
  for (int other : others) {
    aside += "<li><a href=\"../" + std::to_string(other) + "/\"><img src=\"../../static/covers/" +
             std::to_string(other) + ".png\" alt=\"\" loading=\"lazy\"><span>" + text(library().book(other)->title) +
             "</span></a></li>\n";
  }
  return aside + "</ul></section></aside>\n";
}

// Order: the header with og: tags, the book's hero and catalogue inside the article, the sidebar,
// then the footer.
std::string ModernSite::bookPage(const LibraryBook& book, std::string_view origin) const {
  return top("《" + book.title + "》" + book.author + " 著 - " + kSiteName, book.intro, bookMeta(book, origin),
             "page-book") +
         "<main class=\"layout\">\n<article class=\"book\" itemscope itemtype=\"https://schema.org/Book\">\n" +
         bookHero(book) + catalogue(book) + "</article>\n" +
         recommendations(book.id, kBookPageRecommendations, "同类推荐") + "</main>\n" + kBottom;
}

// The ends of the book get disabled spans instead of links: no previous link at position 1 and no
// next link at the last position. "./" leads back to the book page.
std::string ModernSite::pager(int bookId, int position) const {
  const int chapters = library().chapterCount(bookId);
  // Prev and next go up and back into the book's folder, as the site's templates write them.
  const auto sibling = [&](int at) {
    // Steps up through "../ID/" and back into the same folder, which resolves to the chapter's own
    // path.
    return "../" + std::to_string(bookId) + "/" + std::to_string(library().chapterId(bookId, at)) + ".html";
  };
  return "<nav class=\"pager\">" +
         (position > 1 ? "<a rel=\"prev\" href=\"" + sibling(position - 1) + "\">上一章</a>"
                       : std::string("<span class=\"disabled\">上一章</span>")) +
         link("./", "目录") +
         (position < chapters ? "<a rel=\"next\" href=\"" + sibling(position + 1) + "\">下一章</a>"
                              : std::string("<span class=\"disabled\">下一章</span>")) +
         "</nav>\n";
}

// The heading counts the comments. User names and text are escaped; the time is placed as given.
std::string ModernSite::comments(int bookId, int position) const {
  const std::vector<ReaderComment> all = library().comments(bookId, position);
  std::string section = "<section class=\"comments\" id=\"comments\"><h2>读者评论 <small>(" +
                        std::to_string(all.size()) + ")</small></h2>\n";
  for (const ReaderComment& comment : all) {
    section += "<article class=\"comment\"><header><span class=\"user\">" + text(comment.user) + "</span> <time>" +
               comment.time + "</time></header><p>" + text(comment.text) + "</p></article>\n";
  }
  return section + "</section>\n";
}

std::string ModernSite::chapterArticle(const LibraryBook& book, const LibraryChapter& chapter) const {
  int characters = 0;
  // Counts characters by summing utf8Length over the chapter's own paragraphs, before the adverts
  // are mixed in, so the adverts never add to the count.
  for (const std::string& paragraph : chapter.paragraphs) characters += utf8Length(paragraph);
  const std::string date = library().date(book.id, chapter.position);
  std::string article = "<article class=\"chapter\" data-chapter-id=\"" + std::to_string(chapter.id) +
                        "\">\n<header class=\"chapter-header\"><h1>" + text(chapter.title) +
                        "</h1><p class=\"chapter-meta\">" +
                        link("../" + std::to_string(book.id) + "/", text(book.title)) + " · " + text(book.author) +
                        " · <time datetime=\"" + date + "\">" + date + "</time> · 字数 " + std::to_string(characters) +
                        "</p></header>\n<div class=\"chapter-content\">\n";
  // Adverts go into the same <p> elements as the story, so only their text sets them apart.
  for (const std::string& line : withAdverts(chapter.paragraphs)) article += "<p>" + text(line) + "</p>\n";
  return article +
         "</div>\n<div class=\"ad-slot\" aria-hidden=\"true\"><script>window.ads=window.ads||[];"
         "ads.push(\"chapter-end\");</script></div>\n</article>\n";
}

// The breadcrumb links home by "/", to the category by "../../category/N" and to the book by "./",
// each relative to the chapter's /novel/ID/ folder.
std::string ModernSite::chapterPage(const LibraryBook& book, int position) const {
  const LibraryChapter chapter = library().chapter(book.id, position);
  const std::string category = NovelLibrary::categoryName(book.category);
  return top(chapter.title + " - " + book.title + " - " + kSiteName, book.title + " " + chapter.title, "",
             "page-chapter") +
         "<main class=\"reader\">\n<nav class=\"breadcrumb\" aria-label=\"位置\">" + link("/", "首页") + " / " +
         link("../../category/" + std::to_string(book.category), text(category)) + " / " +
         link("./", text(book.title)) + " / <span>" + text(chapter.title) + "</span></nav>\n" +
         chapterArticle(book, chapter) + pager(book.id, position) + comments(book.id, position) +
         recommendations(book.id, kChapterPageRecommendations, "猜你喜欢") + "</main>\n" + kBottom;
}

}  // namespace nc::demo
