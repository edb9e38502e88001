// An HTML novel site of one shape, made from a NovelLibrary: the pages a web-novel site serves
// (home, paged category listings, book pages with their chapter lists, chapter pages, covers),
// each shape with its own markup, URL patterns, encoding and the traps real sites lay for a
// program that learns a site's layout -- a "newest chapters" block before the full list, chapter
// ids out of reading order, adverts inside the chapter text, recommended books, readers'
// comments, navigation links, relative links and entities.
//
// The paths a page of the site has are public, so a test can fetch a book, its chapter list and
// each chapter's pages and compare them with the library's truth. Immutable after
// construction; safe to share between threads.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "demo-site/novel_library.h"

namespace nc::demo {

enum class SiteShape {
  // GBK, old-style table and <dl>/<dd> lists, &nbsp; indented lines between <br />, og: tags.
  classic,
  // UTF-8 mobile style: the chapter list over several pages, each chapter over two, <p> lines,
  // only <title> and <h1> to name the book.
  paged,
  // UTF-8 HTML5: <article> and <section>, volumes, relative links ("../", "./", "?page=2"), og: tags.
  modern,
};
inline constexpr std::array<SiteShape, 3> kSiteShapes = {SiteShape::classic, SiteShape::paged, SiteShape::modern};

// "classic", "paged", "modern".
std::string_view shapeName(SiteShape shape);
// The shape of that name, if there is one.
std::optional<SiteShape> shapeNamed(std::string_view name);

enum class HtmlPageKind { home, category, book, chapterList, chapter, cover };

// What a shape of site is, fixed when it is made.
struct ShapeTraits {
  SiteShape shape = SiteShape::classic;
  std::string_view charset;  // of the pages' bytes, as their <meta> names it: "gbk" or "utf-8"
  // How many chapters, newest first, the book page shows before the full list (all of a book
  // with fewer).
  int newestShown = 0;
  // The lines of adverts placed among the paragraphs of every chapter page, as text.
  std::vector<std::string> adverts;
};

struct HtmlPage {
  HtmlPageKind kind = HtmlPageKind::home;
  std::string body;  // in the site's encoding
  std::string contentType;
};

class HtmlSite {
 public:
  virtual ~HtmlSite() = default;
  HtmlSite(const HtmlSite&) = delete;
  HtmlSite& operator=(const HtmlSite&) = delete;

  // The page `target` ("/path" or "/path?query") names; nothing for a page the site does not
  // have. Links that must be absolute (og: tags) start with `origin` ("http://127.0.0.1:PORT").
  std::optional<HtmlPage> page(std::string_view target, std::string_view origin) const;

  const NovelLibrary& library() const { return library_; }
  SiteShape shape() const { return traits_.shape; }
  std::string_view charset() const { return traits_.charset; }
  int newestShown() const { return traits_.newestShown; }
  const std::vector<std::string>& adverts() const { return traits_.adverts; }

  // Site-relative paths ("/..."), as the site's own links lead to them.
  virtual std::string bookPath(int bookId) const = 0;
  // Page 1 is the category's first listing page.
  virtual std::string categoryPath(int category, int page) const = 0;
  virtual std::string coverPath(int bookId) const = 0;
  // The pages that together list a book's chapters, the book page first.
  virtual std::vector<std::string> chapterListPaths(int bookId) const;
  // The pages holding the chapter at `position`, in reading order.
  virtual std::vector<std::string> chapterPaths(int bookId, int position) const = 0;

 protected:
  HtmlSite(ContentOptions content, ShapeTraits traits);

  // A request split into its parts.
  struct Request {
    std::string_view path;
    std::string_view query;   // after the "?", or empty
    std::string_view origin;  // as given to page()
  };
  virtual std::optional<HtmlPage> route(const Request& request) const = 0;

  // The positions of a book's newest chapters, newest first, as many as the newest block shows.
  std::vector<int> newestPositions(int bookId) const;
  // `paragraphs` with the adverts placed among them: the first before them, the others spread
  // between them (all before a single paragraph).
  std::vector<std::string> withAdverts(const std::vector<std::string>& paragraphs) const;
  // The cover picture of the book, when `bookId` names one.
  std::optional<HtmlPage> coverPage(int bookId) const;

 private:
  NovelLibrary library_;
  ShapeTraits traits_;
};

// The site of `shape` with the books `content` sizes.
std::unique_ptr<HtmlSite> makeHtmlSite(SiteShape shape, ContentOptions content);

}  // namespace nc::demo
