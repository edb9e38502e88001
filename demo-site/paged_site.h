// The paged shape of HTML fixture site: a UTF-8 site in the mobile style, where a book's chapter
// list and each chapter are spread over several pages. Nothing but <title> and <h1> names the
// book (no og: tags).
//
// Pages: "/" home; "/fenlei/{c}_{p}/" category listings, their page bar relative ("../1_2/");
// "/shu/{b}/" book pages: the book's info, a newest-chapters block (newest first), the first
// page of the chapter list with a 上一页 / <select> / 下一页 bar, and a sidebar of recommended
// books; "/shu/{b}/index_{n}.html" the list's further pages; "/shu/{b}/{id}.html" a chapter's
// first half, ending with "（本章未完，请点击下一页继续阅读）" and a 下一页 link to
// "/shu/{b}/{id}_2.html", its second half (a one-paragraph chapter has one page); <h1> titles
// carry "（1/2）" and "（2/2）"; <p> lines indented with full-width spaces, decimal character
// references, adverts among them, and readers' comments under the text. Covers under
// "/img/cover/". Immutable; safe to share between threads.
#pragma once

#include "demo-site/html_site.h"

namespace nc::demo {

class PagedSite final : public HtmlSite {
 public:
  explicit PagedSite(ContentOptions content);

  std::string bookPath(int bookId) const override;
  std::string categoryPath(int category, int page) const override;
  std::string coverPath(int bookId) const override;
  std::vector<std::string> chapterListPaths(int bookId) const override;
  std::vector<std::string> chapterPaths(int bookId, int position) const override;

 protected:
  std::optional<HtmlPage> route(const Request& request) const override;

 private:
  int listPageCount(int bookId) const;
  // The page up to the site's menu.
  std::string top(const std::string& title, const std::string& description) const;
  std::string homePage() const;
  std::optional<std::string> categoryPage(int category, int page) const;
  std::string bookPage(const LibraryBook& book) const;
  std::string bookInfo(const LibraryBook& book) const;
  std::string listPage(const LibraryBook& book, int page) const;
  // One page of the chapter list with its page bar.
  std::string listBlock(const LibraryBook& book, int page) const;
  std::string sidebar(int bookId) const;
  // Part 1 or 2 of a chapter; part 1 of a chapter that is not split is the whole chapter.
  std::string chapterPage(const LibraryBook& book, int position, int part) const;
  std::string chapterNavigation(int bookId, int position, int part, bool split) const;
  std::string comments(int bookId, int position) const;
};

}  // namespace nc::demo
