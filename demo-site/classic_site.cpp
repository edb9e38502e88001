/*
 * Serves a fixture site in an old-style layout. route matches each request path against the
 * category, cover, book and chapter URL patterns and builds the page from the library's books and
 * chapters as GBK-encoded HTML. Every book lives under a shelf number, the book id divided by
 * 1000, which each book, chapter and cover path repeats and route checks against the id. The page
 * builders share top for the head and navigation bar and kBottom for the footer. Library strings
 * pass through text for entity escaping before they go into a page.
 */
#include "demo-site/classic_site.h"

#include <utility>

#include "demo-site/entity_text.h"
#include "demo-site/gbk_encoding.h"
#include "demo-site/url_pattern.h"

namespace nc::demo {
namespace {

// Each {} is one number, filled by fillPath and read back by matchPath in route; category 3, page
// 2 gives /sort3/2.html.
constexpr std::string_view kCategoryPattern = "/sort{}/{}.html";
constexpr std::string_view kBookPattern = "/{}_{}/";
constexpr std::string_view kChapterPattern = "/{}_{}/{}.html";
// Shelf, then book id, then the book id again before "s.png": book 12345 gives
// /files/article/image/12/12345/12345s.png.
constexpr std::string_view kCoverPattern = "/files/article/image/{}/{}/{}s.png";
constexpr int kBooksPerShelf = 1000;  // the k of "/{k}_{b}/"
constexpr int kNewestShown = 9;
// Caps the books shown per category on the home page; a listing page with fewer books shows them
// all.
constexpr int kHomeBooksPerCategory = 6;
constexpr const char* kSiteName = "新笔趣阁";
constexpr const char* kIndent = "&nbsp;&nbsp;&nbsp;&nbsp;";

std::string text(std::string_view utf8) {
  return entityText(utf8, EntityStyle::named);
}

// Integer division: ids 0 to 999 are on shelf 0 and ids 1000 to 1999 on shelf 1, so book 2500 is
// on shelf 2.
int shelf(int bookId) {
  return bookId / kBooksPerShelf;
}

HtmlPage gbkPage(HtmlPageKind kind, const std::string& utf8) {
  // Old servers name no charset: only the page's <meta> does.
  return HtmlPage{kind, utf8ToGbk(utf8), "text/html"};
}

std::string meta(std::string_view property, std::string_view content) {
  // Only content is entity-escaped, so property must already be plain markup-free text.
  return "<meta property=\"" + std::string(property) + "\" content=\"" + text(content) + "\" />\n";
}

const char* kBottom =
    "<div id=\"footer\" name=\"footer\">\n<div class=\"footer_link\"></div>\n<div class=\"footer_cont\">\n"
    "<p>本站所有小说为转载作品，所有章节均由网友上传，转载至本站只是为了宣传，让更多读者欣赏。</p>\n"
    "<p>Copyright &copy; 2024 新笔趣阁 All Rights Reserved.</p>\n</div>\n</div>\n</div>\n"
    "<script>tongji();</script>\n</body>\n</html>\n";

// The same lines in every chapter, among its paragraphs.
const std::vector<std::string> kAdverts = {
    "天才一秒记住本站地址：www.example.com。新笔趣阁手机版阅读网址：m.example.com", "最新章节请访问 www.example.com",
    "记住本站网址，新笔趣阁 www.example.com 最快更新！无广告！"};

}  // namespace

ClassicSite::ClassicSite(ContentOptions content)
    : HtmlSite(std::move(content), {SiteShape::classic, "gbk", kNewestShown, kAdverts}) {}

std::string ClassicSite::bookPath(int bookId) const {
  return fillPath(kBookPattern, {shelf(bookId), bookId});
}

std::string ClassicSite::categoryPath(int category, int page) const {
  return fillPath(kCategoryPattern, {category, page});
}

std::string ClassicSite::coverPath(int bookId) const {
  return fillPath(kCoverPattern, {shelf(bookId), bookId, bookId});
}

std::string ClassicSite::chapterPath(int bookId, int position) const {
  // A chapter file is named by the library's chapter id, not its position; route maps the id back
  // with positionOfChapter.
  return fillPath(kChapterPattern, {shelf(bookId), bookId, library().chapterId(bookId, position)});
}

std::vector<std::string> ClassicSite::chapterPaths(int bookId, int position) const {
  // Each chapter here is a single page, so its only path is chapterPath.
  return {chapterPath(bookId, position)};
}

std::optional<HtmlPage> ClassicSite::route(const Request& request) const {
  if (request.path == "/") return gbkPage(HtmlPageKind::home, homePage());
  // matchPath returns the numbers in pattern order, so /sort3/2.html gives category 3, page 2.
  if (auto numbers = matchPath(request.path, kCategoryPattern)) {
    std::optional<std::string> page = categoryPage((*numbers)[0], (*numbers)[1]);
    if (page) return gbkPage(HtmlPageKind::category, *page);
    return std::nullopt;
  }
  if (auto numbers = matchPath(request.path, kCoverPattern)) {
    const int bookId = (*numbers)[1];
    // The shelf and both copies of the id must agree, so /files/article/image/3/12345/12345s.png
    // is not served.
    if ((*numbers)[0] != shelf(bookId) || (*numbers)[2] != bookId) return std::nullopt;
    return coverPage(bookId);
  }
  std::optional<std::vector<int>> numbers = matchPath(request.path, kBookPattern);
  // Book and chapter paths share their first two numbers; the count of numbers returned tells them
  // apart below.
  if (!numbers) numbers = matchPath(request.path, kChapterPattern);
  if (!numbers) return std::nullopt;
  const std::optional<LibraryBook> book = library().book((*numbers)[1]);
  // The path's shelf must match the book's id: /3_12345/ is refused for book 12345, whose shelf is
  // 12.
  if (!book || (*numbers)[0] != shelf(book->id)) return std::nullopt;
  if (numbers->size() == 2) return gbkPage(HtmlPageKind::book, bookPage(*book, request.origin));
  const int position = library().positionOfChapter(book->id, (*numbers)[2]);
  // A position of 0 means the chapter id in the path names no chapter of this book.
  if (position == 0) return std::nullopt;
  return gbkPage(HtmlPageKind::chapter, chapterPage(*book, position));
}

std::string ClassicSite::top(const std::string& title, const std::string& description,
                             const std::string& headExtra) const {
  // The head declares charset gbk, matching the bytes that gbkPage produces.
  std::string page =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\n<title>" +
      text(title) + "</title>\n<meta name=\"description\" content=\"" + text(description) + "\" />\n" + headExtra +
      "<link rel=\"stylesheet\" type=\"text/css\" href=\"/css/biquge.css\" />\n"
      "<script type=\"text/javascript\" src=\"/js/common.js\"></script>\n</head>\n<body>\n<div id=\"wrapper\">\n"
      "<div class=\"header\">\n<div class=\"header_logo\"><a href=\"/\">新笔趣阁</a></div>\n"
      "<div class=\"header_search\"><form name=\"articlesearch\" method=\"post\" "
      "action=\"/modules/article/search.php\">"
      "<input class=\"search\" name=\"searchkey\" type=\"text\" /><button type=\"submit\">搜 索</button></form></div>\n"
      "</div>\n<div class=\"nav\">\n<ul>\n<li><a href=\"/\">首页</a></li>\n";
  // The navigation bar links the first page of every category, from 1 to kLibraryCategoryCount.
  for (int category = 1; category <= kLibraryCategoryCount; ++category) {
    page += "<li><a href=\"" + categoryPath(category, 1) + "\">" + text(NovelLibrary::categoryName(category)) +
            "</a></li>\n";
  }
  return page + "<li><a href=\"/paihangbang/\">排行榜单</a></li>\n</ul>\n</div>\n";
}

std::string ClassicSite::homePage() const {
  std::string page = top(std::string(kSiteName) + "_书友最值得收藏的网络小说阅读网",
                         "新笔趣阁是广大书友最值得收藏的网络小说阅读网，网站收录了当前最火热的网络小说。", "") +
                     "<div id=\"main\">\n";
  for (int category = 1; category <= kLibraryCategoryCount; ++category) {
    page += "<div class=\"content\">\n<h2>" + text(NovelLibrary::categoryName(category)) + "</h2>\n<ul>\n";
    std::vector<int> books = library().listingPage(category, 1);
    // Keeps only the first six books of each category's first listing page.
    if (books.size() > kHomeBooksPerCategory) books.resize(kHomeBooksPerCategory);
    for (int bookId : books) {
      // Dereferenced without a check, so every id that listingPage returns must name a book.
      const LibraryBook book = *library().book(bookId);
      page += "<li><a href=\"" + bookPath(bookId) + "\">" + text(book.title) + "</a>/" + text(book.author) + "</li>\n";
    }
    page += "</ul>\n</div>\n";
  }
  return page + "</div>\n" + kBottom;
}

std::optional<std::string> ClassicSite::categoryPage(int category, int page) const {
  const std::vector<int> books = library().listingPage(category, page);
  if (books.empty()) return std::nullopt;
  const std::string name = NovelLibrary::categoryName(category);
  // The page count comes from the library's options and is the same for every category; it drives
  // the page counter and the next and last links.
  const int pages = library().options().pagesPerCategory;
  std::string html =
      top(name + "小说_好看的" + name + "小说_第" + std::to_string(page) + "页_" + kSiteName, name + "小说列表", "") +
      "<div id=\"main\">\n<div class=\"novelslist2\">\n<h2>" + text(name) + "小说列表</h2>\n" +
      "<table class=\"grid\" width=\"100%\" align=\"center\">\n<tr align=\"center\"><th>文章名称</th>"
      "<th>最新章节</th><th>作者</th><th>更新</th><th>状态</th></tr>\n";
  for (int bookId : books) {
    const LibraryBook book = *library().book(bookId);
    const int last = library().chapterCount(bookId);
    html += "<tr>\n<td class=\"odd\"><a href=\"" + bookPath(bookId) + "\">" + text(book.title) +
            "</a></td>\n<td class=\"even\">";
    if (last > 0) {
      html += "<a href=\"" + chapterPath(bookId, last) + "\" target=\"_blank\"> " +
              text(library().chapterTitle(bookId, last)) + "</a>";
    }
    // A book without chapters leaves the latest-chapter cell empty, but date is still asked for
    // position 0. substr(2) drops the first two characters of that date.
    html += "</td>\n<td class=\"odd\">" + text(book.author) + "</td>\n<td class=\"even\" align=\"center\">" +
            library().date(bookId, last).substr(2) + "</td>\n<td class=\"odd\" align=\"center\">" +
            (book.finished ? "完成" : "连载中") + "</td>\n</tr>\n";
  }
  html += "</table>\n<div class=\"pagelink\" id=\"pagelink\"><em id=\"pagestats\">" + std::to_string(page) + "/" +
          std::to_string(pages) + "</em><a href=\"" + categoryPath(category, 1) + "\" class=\"first\">首页</a>";
  // The previous link appears only after page 1 and the next link only before the last page, while
  // first and last always appear; page 1 of 1 has neither previous nor next.
  if (page > 1) html += "<a href=\"" + categoryPath(category, page - 1) + "\" class=\"prev\">上一页</a>";
  if (page < pages) html += "<a href=\"" + categoryPath(category, page + 1) + "\" class=\"next\">下一页</a>";
  html += "<a href=\"" + categoryPath(category, pages) + "\" class=\"last\">末页</a></div>\n</div>\n</div>\n";
  return html + kBottom;
}

std::string ClassicSite::bookMeta(const LibraryBook& book, std::string_view origin) const {
  const std::string originText(origin);
  const int last = library().chapterCount(book.id);
  // The request's origin is prefixed to the image, read and latest-chapter paths, so these meta
  // URLs are absolute.
  std::string tags = meta("og:type", "novel") + meta("og:title", book.title) + meta("og:description", book.intro) +
                     meta("og:image", originText + coverPath(book.id)) +
                     meta("og:novel:category", NovelLibrary::categoryName(book.category)) +
                     meta("og:novel:author", book.author) + meta("og:novel:book_name", book.title) +
                     meta("og:novel:read_url", originText + bookPath(book.id)) +
                     meta("og:novel:status", book.finished ? "完成" : "连载中") +
                     meta("og:novel:update_time", library().date(book.id, last) + " 12:00:00");
  if (last > 0) {
    tags += meta("og:novel:latest_chapter_name", library().chapterTitle(book.id, last)) +
            meta("og:novel:latest_chapter_url", originText + chapterPath(book.id, last));
  }
  return tags;
}

std::string ClassicSite::bookInfo(const LibraryBook& book) const {
  const int last = library().chapterCount(book.id);
  std::string info = "<div id=\"maininfo\">\n<div id=\"info\">\n<h1>" + text(book.title) + "</h1>\n<p>作" + kIndent +
                     "者：" + text(book.author) + "</p>\n<p>动" + kIndent +
                     "作：<a href=\"javascript:;\" onclick=\"addBookCase('" + std::to_string(book.id) +
                     "');\">加入书架</a>,  <a href=\"#footer\">直达底部</a></p>\n<p>最后更新：" +
                     library().date(book.id, last) + " 12:00:00</p>\n";
  if (last > 0) {
    // A relative link made of the chapter id and ".html", which resolves against the book page's
    // /{shelf}_{id}/ directory to the chapter path.
    info += "<p>最新章节：<a href=\"" + std::to_string(library().chapterId(book.id, last)) + ".html\">" +
            text(library().chapterTitle(book.id, last)) + "</a></p>\n";
  }
  info +=
      "</div>\n<div id=\"intro\">\n<p>" + text(book.intro) + "</p>\n<p>各位书友要是觉得《" + text(book.title) +
      "》还不错的话请不要忘记向您QQ群和微博里的朋友推荐哦！</p>\n</div>\n</div>\n<div id=\"sidebar\">\n"
      "<div id=\"fmimg\"><img alt=\"" +
      text(book.title) + "\" src=\"" + coverPath(book.id) +
      "\" width=\"120\" height=\"150\" /><span class=\"b\"></span></div>\n</div>\n<div id=\"listtj\">&nbsp;推荐阅读：";
  bool first = true;
  // Recommended titles are joined with 、, with nothing before the first one.
  for (int other : library().recommendations(book.id)) {
    info += std::string(first ? "" : "、") + "<a href=\"" + bookPath(other) + "\" target=\"_blank\">" +
            text(library().book(other)->title) + "</a>";
    first = false;
  }
  return info + "</div>\n";
}

std::string ClassicSite::chapterList(const LibraryBook& book) const {
  const auto line = [&](int position) {
    return "<dd><a href=\"" + std::to_string(library().chapterId(book.id, position)) + ".html\">" +
           text(library().chapterTitle(book.id, position)) + "</a></dd>\n";
  };
  // The list starts with a block of newest chapters and then lists every chapter in order, so a
  // chapter can appear twice.
  std::string list = "<div class=\"box_con\">\n<div id=\"list\">\n<dl>\n<dt>《" + text(book.title) +
                     "》最新章节（提示：已启用缓存技术，最新章节可能会延时显示，登录书架即可实时查看。）</dt>\n";
  for (int position : newestPositions(book.id)) list += line(position);
  list += "<dt>《" + text(book.title) + "》正文卷</dt>\n";
  const int chapters = library().chapterCount(book.id);
  // Positions run from 1 to chapterCount; a book without chapters gets only the two headings.
  for (int position = 1; position <= chapters; ++position) list += line(position);
  return list + "</dl>\n</div>\n</div>\n";
}

std::string ClassicSite::bookPage(const LibraryBook& book, std::string_view origin) const {
  const std::string category = NovelLibrary::categoryName(book.category);
  // The book's og: meta tags go into the head through top's headExtra.
  return top(book.title + "最新章节列表_" + book.title + "全文阅读_" + kSiteName,
             book.title + "最新章节由网友提供，《" + book.title + "》情节跌宕起伏、扣人心弦，是一本情节与文笔俱佳的" +
                 category + "小说，新笔趣阁免费提供" + book.title + "最新清爽干净的文字章节在线阅读。",
             bookMeta(book, origin)) +
         "<div class=\"box_con\">\n<div class=\"con_top\"><a href=\"/\">新笔趣阁</a> &gt; <a href=\"" +
         categoryPath(book.category, 1) + "\">" + text(category) + "</a> &gt; " + text(book.title) +
         "最新章节列表</div>\n" + bookInfo(book) + "</div>\n" + chapterList(book) + kBottom;
}

std::string ClassicSite::chapterNavigation(int bookId, int position) const {
  const int chapters = library().chapterCount(bookId);
  // At either end the link falls back to the book page: chapter 1's previous link and the last
  // chapter's next link both lead to /{shelf}_{id}/.
  const std::string previous = position > 1 ? chapterPath(bookId, position - 1) : bookPath(bookId);
  const std::string next = position < chapters ? chapterPath(bookId, position + 1) : bookPath(bookId);
  return "<a href=\"" + previous + "\">上一章</a> &larr; <a href=\"" + bookPath(bookId) +
         "\">章节列表</a> &rarr; <a href=\"" + next +
         "\">下一章</a> &rarr; <a href=\"javascript:;\" onclick=\"addBookMark();\">加入书签</a>";
}

std::string ClassicSite::chapterPage(const LibraryBook& book, int position) const {
  const LibraryChapter chapter = library().chapter(book.id, position);
  const std::string category = NovelLibrary::categoryName(book.category);
  std::string page =
      top(chapter.title + "_" + book.title + "_" + kSiteName,
          "新笔趣阁提供了" + book.author + "创作的" + category + "小说《" + book.title +
              "》干净清爽无错字的文字章节：" + chapter.title + "在线阅读。",
          "") +
      "<div class=\"content_read\">\n<div class=\"box_con\">\n<div class=\"con_top\">\n<a href=\"/\">新笔趣阁</a> &gt; "
      "<a href=\"" +
      categoryPath(book.category, 1) + "\">" + text(category) + "</a> &gt; <a href=\"" + bookPath(book.id) + "\">" +
      text(book.title) + "</a> &gt; " + text(chapter.title) + "\n</div>\n<div class=\"bookname\">\n<h1>" +
      text(chapter.title) + "</h1>\n<div class=\"bottem1\">" + chapterNavigation(book.id, position) +
      "</div>\n<div class=\"lm\">&nbsp;</div>\n</div>\n<table style=\"width:100%;text-align:center;\"><tr><td>"
      "<script>read_1_1();</script></td><td><script>read_1_2();</script></td></tr></table>\n<div id=\"content\">";
  bool first = true;
  // Lines are joined by a double <br /> with none before the first; withAdverts mixes the kAdverts
  // lines in among the chapter's paragraphs.
  for (const std::string& line : withAdverts(chapter.paragraphs)) {
    // kIndent is already entity text, so it is added as is and only the line is escaped.
    page += (first ? "" : "<br /><br />\n") + std::string(kIndent) + text(line);
    first = false;
  }
  return page + "</div>\n<script>chaptererror();</script>\n<div class=\"bottem2\">" +
         chapterNavigation(book.id, position) + "</div>\n</div>\n</div>\n" + kBottom;
}

}  // namespace nc::demo
