/*
 * Builds each page of the paged fixture site as a string when it is asked for. route matches the
 * path against the path patterns, looks the category or book up in the library and hands it to one
 * page builder. Every builder starts with top() and ends with kBottom. Library text goes through
 * text() before it enters the HTML. isSplit and partOf decide a chapter's halves, and
 * chapterPaths, route and chapterPage all rely on them, so the number of parts a chapter has is
 * the same everywhere.
 */
#include "demo-site/paged_site.h"

#include <utility>

#include "demo-site/entity_text.h"
#include "demo-site/url_pattern.h"

namespace nc::demo {
namespace {

constexpr std::string_view kCategoryPattern = "/fenlei/{}_{}/";
constexpr std::string_view kRelativeCategoryPattern = "../{}_{}/";
constexpr std::string_view kBookPattern = "/shu/{}/";
constexpr std::string_view kListPattern = "/shu/{}/index_{}.html";
constexpr std::string_view kChapterPattern = "/shu/{}/{}.html";
constexpr std::string_view kSecondPartPattern = "/shu/{}/{}_2.html";
constexpr std::string_view kCoverPattern = "/img/cover/{}.png";
// A book's chapter list is cut into pages of this many chapters. For example, 45 chapters give
// list page 1 (the book page), page 2 and page 3, and page 3 holds chapters 41–45.
constexpr int kChaptersPerListPage = 20;
constexpr int kNewestShown = 10;
constexpr int kHomeBooksPerCategory = 5;
constexpr const char* kSiteName = "顶点小说";
constexpr const char* kIndent = "　　";
constexpr const char* kUnfinished = "（本章未完，请点击下一页继续阅读）";
constexpr const char* kHtmlType = "text/html; charset=utf-8";

// Every piece of library text is written in entityText's decimal style before it goes into the
// HTML.
std::string text(std::string_view utf8) {
  return entityText(utf8, EntityStyle::decimal);
}

// href and label are inserted as given, so callers pass any library text through text() first.
std::string link(const std::string& href, const std::string& label) {
  return "<a href=\"" + href + "\">" + label + "</a>";
}

// A chapter with two paragraphs or more is served in two halves.
bool isSplit(const LibraryChapter& chapter) {
  return chapter.paragraphs.size() >= 2;
}

// The paragraphs of part 1 or 2 of a split chapter.
std::vector<std::string> partOf(const LibraryChapter& chapter, int part) {
  // half rounds up. With 5 paragraphs, half is 3, so part 1 holds paragraphs 0–2 and part 2 holds
  // 3–4. With 2 paragraphs, each part holds one. Any part other than 1 gets the second half.
  const auto half = static_cast<std::ptrdiff_t>((chapter.paragraphs.size() + 1) / 2);
  // A chapter with zero or one paragraph is returned whole, whatever part is asked for.
  if (!isSplit(chapter)) return chapter.paragraphs;
  return part == 1 ? std::vector<std::string>(chapter.paragraphs.begin(), chapter.paragraphs.begin() + half)
                   : std::vector<std::string>(chapter.paragraphs.begin() + half, chapter.paragraphs.end());
}

const char* kBottom =
    "<footer class=\"footer\"><p><a href=\"/\">首页</a> | <a href=\"/history/\">阅读记录</a> | "
    "<a href=\"/bookcase/\">我的书架</a></p><p>本站所有小说均来自网友上传，如有侵权请联系删除。</p></footer>\n"
    "<script src=\"/static/js/common.js\"></script>\n</body>\n</html>\n";

// The same lines in every chapter, among its paragraphs.
const std::vector<std::string> kAdverts = {"最新章节请访问 m.example.net",
                                           "记住本站网址：m.example.net，手机阅读更方便"};

}  // namespace

PagedSite::PagedSite(ContentOptions content)
    : HtmlSite(std::move(content), {SiteShape::paged, "utf-8", kNewestShown, kAdverts}) {}

std::string PagedSite::bookPath(int bookId) const {
  return fillPath(kBookPattern, {bookId});
}

std::string PagedSite::categoryPath(int category, int page) const {
  return fillPath(kCategoryPattern, {category, page});
}

std::string PagedSite::coverPath(int bookId) const {
  return fillPath(kCoverPattern, {bookId});
}

int PagedSite::listPageCount(int bookId) const {
  // Ceiling division with a floor of one. A book with 0 or 20 chapters has one list page, and 21
  // chapters give two.
  return std::max(1, (library().chapterCount(bookId) + kChaptersPerListPage - 1) / kChaptersPerListPage);
}

std::vector<std::string> PagedSite::chapterListPaths(int bookId) const {
  // The book page itself is list page 1, so the index_N pages start at 2.
  std::vector<std::string> paths = {bookPath(bookId)};
  for (int page = 2; page <= listPageCount(bookId); ++page) paths.push_back(fillPath(kListPattern, {bookId, page}));
  return paths;
}

std::vector<std::string> PagedSite::chapterPaths(int bookId, int position) const {
  const int id = library().chapterId(bookId, position);
  // Chapter URLs carry the library's chapter id, not the position. The "_2" path is added only for
  // a split chapter, and route uses the length of this list to refuse part 2 of an unsplit one.
  std::vector<std::string> paths = {fillPath(kChapterPattern, {bookId, id})};
  if (isSplit(library().chapter(bookId, position))) paths.push_back(fillPath(kSecondPartPattern, {bookId, id}));
  return paths;
}

std::optional<HtmlPage> PagedSite::route(const Request& request) const {
  const auto html = [](HtmlPageKind kind, std::string body) { return HtmlPage{kind, std::move(body), kHtmlType}; };
  // Each branch returns the page of the first pattern that matches. An unmatched path, an unknown
  // book or an out-of-range page gives nullopt.
  if (request.path == "/") return html(HtmlPageKind::home, homePage());
  if (auto numbers = matchPath(request.path, kCategoryPattern)) {
    std::optional<std::string> page = categoryPage((*numbers)[0], (*numbers)[1]);
    if (page) return html(HtmlPageKind::category, std::move(*page));
    // A category page with no books gives no page at all.
    return std::nullopt;
  }
  // Covers are left to the base class's coverPage, with whatever kind and type it gives.
  if (auto numbers = matchPath(request.path, kCoverPattern)) return coverPage((*numbers)[0]);
  std::optional<std::vector<int>> numbers;
  int part = 0;  // 0 book page, -1 list page, 1 or 2 chapter part
  // The first book pattern that matches wins and sets part. If none matches, numbers stays empty
  // and the request falls through to nullopt.
  for (auto [pattern, kind] :
       {std::pair{kBookPattern, 0}, {kListPattern, -1}, {kChapterPattern, 1}, {kSecondPartPattern, 2}}) {
    if ((numbers = matchPath(request.path, pattern))) {
      part = kind;
      break;
    }
  }
  // The first number of every book pattern is the book id. An id the library does not know yields
  // no page.
  const std::optional<LibraryBook> book = numbers ? library().book((*numbers)[0]) : std::nullopt;
  if (!book) return std::nullopt;
  if (part == 0) return html(HtmlPageKind::book, bookPage(*book));
  if (part < 0) {
    const int page = (*numbers)[1];
    // index_1.html is refused because list page 1 is the book page. Pages past listPageCount are
    // refused too.
    if (page < 2 || page > listPageCount(book->id)) return std::nullopt;
    return html(HtmlPageKind::chapterList, listPage(*book, page));
  }
  // A position of 0 is taken to mean the chapter id is not in this book. Part 2 is served only
  // when chapterPaths lists a second path.
  const int position = library().positionOfChapter(book->id, (*numbers)[1]);
  if (position == 0 || (part == 2 && chapterPaths(book->id, position).size() < 2)) return std::nullopt;
  return html(HtmlPageKind::chapter, chapterPage(*book, position, part));
}

// Builds the head with the encoded title and description, the header, and a menu. The menu links
// home, then page 1 of each category, then a fixed link.
std::string PagedSite::top(const std::string& title, const std::string& description) const {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, minimum-scale=1.0, "
      "maximum-scale=1.0, user-scalable=no\">\n<title>" +
      text(title) + "</title>\n<meta name=\"description\" content=\"" + text(description) +
      "\">\n<link rel=\"stylesheet\" href=\"/static/css/style.css\">\n"
      "<script src=\"/static/js/zepto.min.js\"></script>\n</head>\n<body>\n"
      "<header class=\"header\"><div class=\"logo\"><a href=\"/\">顶点小说</a></div>"
      "<div class=\"search\"><a href=\"/search/\">搜索</a></div></header>\n<nav class=\"nav\">" +
      link("/", "首页");
  // Categories are numbered from 1 to kLibraryCategoryCount inclusive.
  for (int category = 1; category <= kLibraryCategoryCount; ++category) {
    page += link(categoryPath(category, 1), text(NovelLibrary::categoryName(category)));
  }
  return page + link("/quanben/", "全本") + "</nav>\n";
}

std::string PagedSite::homePage() const {
  std::string page = top(std::string(kSiteName) + "_无弹窗小说网", "顶点小说网提供好看的小说在线阅读。") +
                     "<div class=\"container\">\n";
  for (int category = 1; category <= kLibraryCategoryCount; ++category) {
    page += "<div class=\"block\"><h2>" + text(NovelLibrary::categoryName(category)) + "</h2><ul>\n";
    std::vector<int> books = library().listingPage(category, 1);
    // The home page shows at most the first five books of each category's first listing page.
    if (books.size() > kHomeBooksPerCategory) books.resize(kHomeBooksPerCategory);
    for (int bookId : books) page += "<li>" + link(bookPath(bookId), text(library().book(bookId)->title)) + "</li>\n";
    page += "</ul></div>\n";
  }
  return page + "</div>\n" + kBottom;
}

std::optional<std::string> PagedSite::categoryPage(int category, int page) const {
  const std::vector<int> books = library().listingPage(category, page);
  // An empty listing gives no page, whether the category is unknown or the page is past its end.
  if (books.empty()) return std::nullopt;
  const std::string name = NovelLibrary::categoryName(category);
  // The page bar's last link and its next-page limit come from pagesPerCategory in the options,
  // not from how many listing pages actually hold books.
  const int pages = library().options().pagesPerCategory;
  std::string html = top(name + "小说_第" + std::to_string(page) + "页_" + kSiteName, name + "小说大全") +
                     "<div class=\"container\">\n<h2 class=\"cat-title\">" + text(name) +
                     "</h2>\n<ul class=\"book-list\">\n";
  for (int bookId : books) {
    const LibraryBook book = *library().book(bookId);
    html += "<li><a class=\"cover\" href=\"" + bookPath(bookId) + "\"><img src=\"" + coverPath(bookId) + "\" alt=\"" +
            text(book.title) + "\"></a><div class=\"book-desc\"><h4>" + link(bookPath(bookId), text(book.title)) +
            "</h4><p class=\"author\">" + text(book.author) + "</p><p class=\"intro\">" + text(book.intro) +
            "</p></div></li>\n";
  }
  // The page bar uses relative links. From /fenlei/3_2/, "../3_3/" resolves to /fenlei/3_3/.
  const auto pageLink = [&](int to, const char* label) {
    return link(fillPath(kRelativeCategoryPattern, {category, to}), label);
  };
  // The first and last links are always present. The previous link appears only above page 1, and
  // the next link only below pages.
  html += "</ul>\n<div class=\"page\">" + pageLink(1, "首页");
  if (page > 1) html += pageLink(page - 1, "上一页");
  if (page < pages) html += pageLink(page + 1, "下一页");
  return html + pageLink(pages, "尾页") + "</div>\n</div>\n" + kBottom;
}

std::string PagedSite::bookInfo(const LibraryBook& book) const {
  // last is the chapter count, so it is also the position of the newest chapter.
  const int last = library().chapterCount(book.id);
  std::string info =
      "<div class=\"book-info\">\n<div class=\"cover\"><img src=\"" + coverPath(book.id) + "\" alt=\"" +
      text(book.title) + "\" onerror=\"this.src='/static/img/nocover.jpg'\"></div>\n<div class=\"info\">\n<h1>" +
      text(book.title) + "</h1>\n<p class=\"author\">作者：" + text(book.author) + "</p>\n<p>类别：" +
      link(categoryPath(book.category, 1), text(NovelLibrary::categoryName(book.category))) + "</p>\n<p>状态：" +
      (book.finished ? "完本" : "连载中") + "</p>\n<p>更新：" + library().date(book.id, last) + "</p>\n";
  // The newest-chapter link and the start-reading button appear only when the book has chapters.
  // Their hrefs, such as "57.html", are relative to /shu/{b}/.
  if (last > 0) {
    info += "<p>最新：" +
            link(std::to_string(library().chapterId(book.id, last)) + ".html",
                 text(library().chapterTitle(book.id, last))) +
            "</p>\n";
  }
  info += "</div>\n<div class=\"intro\"><p>" + text(book.intro) + "</p></div>\n<div class=\"btns\">";
  if (last > 0) {
    info += "<a class=\"btn-read\" href=\"" + std::to_string(library().chapterId(book.id, 1)) + ".html\">开始阅读</a>";
  }
  return info + "<a class=\"btn-shelf\" href=\"javascript:addBookshelf(" + std::to_string(book.id) +
         ");\">加入书架</a></div>\n</div>\n";
}

std::string PagedSite::bookPage(const LibraryBook& book) const {
  std::string page =
      top(book.title + "最新章节_" + book.title + "全文阅读_" + book.author + "_" + kSiteName, book.intro) +
      "<div class=\"container\">\n" + bookInfo(book) + "<div class=\"block\">\n<h2>《" + text(book.title) +
      "》最新章节</h2>\n<ul class=\"chapter\">\n";
  // newestPositions comes from the base class. Each position is linked by its chapter id, relative
  // to the book page.
  for (int position : newestPositions(book.id)) {
    page += "<li>" +
            link(std::to_string(library().chapterId(book.id, position)) + ".html",
                 text(library().chapterTitle(book.id, position))) +
            "</li>\n";
  }
  // The book page carries list page 1 directly, so it is the first page of the chapter list.
  return page + "</ul>\n</div>\n" + listBlock(book, 1) + sidebar(book.id) + "</div>\n" + kBottom;
}

std::string PagedSite::listPage(const LibraryBook& book, int page) const {
  return top(book.title + "章节目录_第" + std::to_string(page) + "页_" + kSiteName, book.intro) +
         "<div class=\"container\">\n<div class=\"book-title\"><h1>" + link("./", text(book.title)) + "</h1><p>作者：" +
         text(book.author) + "</p></div>\n" + listBlock(book, page) + sidebar(book.id) + "</div>\n" + kBottom;
}

std::string PagedSite::listBlock(const LibraryBook& book, int page) const {
  const int pages = listPageCount(book.id);
  const int chapters = library().chapterCount(book.id);
  // Relative links between the list's pages: page 1 is the book page itself.
  const auto pageHref = [](int to) { return to == 1 ? std::string("./") : "index_" + std::to_string(to) + ".html"; };
  std::string block =
      "<div class=\"block\" id=\"list\">\n<h2>《" + text(book.title) + "》章节目录</h2>\n<ul class=\"chapter\">\n";
  // first is the first position on the page. Page 2 covers positions 21–40, cut short at the
  // book's chapter count.
  const int first = (page - 1) * kChaptersPerListPage + 1;
  for (int position = first; position <= chapters && position < first + kChaptersPerListPage; ++position) {
    block += "<li>" +
             link(std::to_string(library().chapterId(book.id, position)) + ".html",
                  text(library().chapterTitle(book.id, position))) +
             "</li>\n";
  }
  // On page 1 the previous link is a disabled placeholder rather than a link.
  block += "</ul>\n<div class=\"listpage\"><span class=\"left\">" +
           (page > 1 ? link(pageHref(page - 1), "上一页") : "<a class=\"disabled\" href=\"javascript:;\">上一页</a>") +
           "</span><span class=\"middle\"><select name=\"pageselect\" "
           "onchange=\"self.location.href=options[selectedIndex].value\">";
  // The options of the <select> use the absolute paths from chapterListPaths, while the previous
  // and next links are relative.
  const std::vector<std::string> paths = chapterListPaths(book.id);
  for (int to = 1; to <= pages; ++to) {
    // Each option is labelled with its range of positions, capped at the chapter count. For 45
    // chapters, option 3 reads 41–45.
    const int from = (to - 1) * kChaptersPerListPage + 1;
    block += "<option value=\"" + paths[static_cast<std::size_t>(to - 1)] + "\"" +
             (to == page ? " selected=\"selected\"" : "") + ">第" + std::to_string(from) + " - " +
             std::to_string(std::min(chapters, from + kChaptersPerListPage - 1)) + "章</option>";
  }
  // On the last page the next link is a disabled placeholder.
  return block + "</select></span><span class=\"right\">" +
         (page < pages ? link(pageHref(page + 1), "下一页")
                       : "<a class=\"disabled\" href=\"javascript:;\">下一页</a>") +
         "</span></div>\n</div>\n";
}

std::string PagedSite::sidebar(int bookId) const {
  std::string side = "<aside class=\"side\"><h3>热门推荐</h3><ul>\n";
  // Every recommended id is dereferenced without a check, so recommendations are expected to name
  // books the library has.
  for (int other : library().recommendations(bookId)) {
    const LibraryBook book = *library().book(other);
    side += "<li>" + link(bookPath(other), text(book.title)) + "<span class=\"author\">" + text(book.author) +
            "</span></li>\n";
  }
  return side + "</ul></aside>\n";
}

std::string PagedSite::chapterNavigation(int bookId, int position, int part, bool split) const {
  const int chapters = library().chapterCount(bookId);
  const auto chapterHref = [&](int at) { return std::to_string(library().chapterId(bookId, at)) + ".html"; };
  const std::string id = std::to_string(library().chapterId(bookId, position));
  // Part 2 goes back to part 1 of the same chapter. Otherwise the link goes to the previous
  // chapter, or to the book page "./" from the first chapter.
  const std::string previous =
      part == 2 ? link(id + ".html", "上一页") : link(position > 1 ? chapterHref(position - 1) : "./", "上一章");
  // Part 1 of a split chapter goes on to its "_2" page. Otherwise the link goes to the next
  // chapter, or back to the book page after the last chapter. For example, part 1 of split chapter
  // id 57 links "57_2.html".
  const std::string next = split && part == 1 ? link(id + "_2.html", "下一页")
                                              : link(position < chapters ? chapterHref(position + 1) : "./", "下一章");
  return "<div class=\"pager\">" + previous + link("./", "目录") + next + "</div>\n";
}

std::string PagedSite::comments(int bookId, int position) const {
  const std::vector<ReaderComment> all = library().comments(bookId, position);
  // The heading shows the number of comments. Each comment's user and text are encoded, and its
  // time is inserted as it is.
  std::string block = "<div class=\"comments\"><h3>本章评论（" + std::to_string(all.size()) + "）</h3><ul>\n";
  for (const ReaderComment& comment : all) {
    block += "<li><div class=\"user\">" + text(comment.user) + "<span class=\"time\">" + comment.time +
             "</span></div><div class=\"text\">" + text(comment.text) + "</div></li>\n";
  }
  return block + "</ul></div>\n";
}

std::string PagedSite::chapterPage(const LibraryBook& book, int position, int part) const {
  const LibraryChapter chapter = library().chapter(book.id, position);
  const bool split = isSplit(chapter);
  // The "（1/2）" or "（2/2）" mark is added only to a split chapter's heading, and it goes into both
  // <title> and <h1>.
  const std::string heading = chapter.title + (split ? (part == 1 ? "（1/2）" : "（2/2）") : "");
  std::string page = top(heading + "_" + book.title + "_" + kSiteName, book.title + "最新章节：" + chapter.title) +
                     "<div class=\"container reader\">\n<div class=\"path\">" + link("/", kSiteName) + " &gt; " +
                     link("./", text(book.title)) + " &gt; " + text(chapter.title) + "</div>\n<h1 class=\"title\">" +
                     text(heading) + "</h1>\n" + chapterNavigation(book.id, position, part, split) +
                     "<div id=\"chaptercontent\" class=\"content\">\n";
  // Each line of the part, with the advert lines that withAdverts mixes in, becomes a <p> that
  // starts with two full-width spaces.
  for (const std::string& line : withAdverts(partOf(chapter, part))) page += "<p>" + (kIndent + text(line)) + "</p>\n";
  // The unfinished notice closes only part 1 of a split chapter.
  if (split && part == 1) page += "<p>" + text(kUnfinished) + "</p>\n";
  // The navigation bar appears both above and below the text. Both parts of a chapter show the
  // same comments, since comments are keyed by position alone.
  return page + "</div>\n" + chapterNavigation(book.id, position, part, split) + comments(book.id, position) +
         "</div>\n" + kBottom;
}

}  // namespace nc::demo
