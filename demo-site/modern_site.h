// The modern shape of HTML fixture site: a UTF-8 HTML5 site built of <article>, <section> and
// <nav>, with og: tags, chapters grouped in volumes, hexadecimal character references and links
// relative in every form ("./3481.html", "../12/3484.html", "../../category/1", "?page=2").
//
// Pages: "/" home; "/category/{c}" category listings, further pages "?page={p}"; "/novel/{b}/"
// book pages: a hero section with the cover, a newest-chapters <section> (newest first) before
// the catalogue in volumes, and an <aside> of recommended books; "/novel/{b}/{id}.html" chapter
// pages: the text as <p> in the chapter's <article>, adverts among the lines and a script slot,
// a pager (上一章 / 目录 / 下一章, a plain <span> where there is none), and readers' comments, each
// an <article> of its own, under it. Covers under "/static/covers/". Immutable; safe to share
// between threads.
#pragma once

#include "demo-site/html_site.h"

namespace nc::demo {

class ModernSite final : public HtmlSite {
 public:
  explicit ModernSite(ContentOptions content);

  std::string bookPath(int bookId) const override;
  std::string categoryPath(int category, int page) const override;
  std::string coverPath(int bookId) const override;
  std::vector<std::string> chapterPaths(int bookId, int position) const override;

 protected:
  std::optional<HtmlPage> route(const Request& request) const override;

 private:
  // The page up to the site's header, with `headExtra` (meta tags) at the end of <head>.
  std::string top(const std::string& title, const std::string& description, const std::string& headExtra,
                  const char* bodyClass) const;
  std::string homePage() const;
  std::optional<std::string> categoryPage(int category, int page) const;
  std::string bookPage(const LibraryBook& book, std::string_view origin) const;
  std::string bookMeta(const LibraryBook& book, std::string_view origin) const;
  std::string bookHero(const LibraryBook& book) const;
  std::string catalogue(const LibraryBook& book) const;
  // Recommended books, at most `count`, linked relative to a page in "/novel/{b}/".
  std::string recommendations(int bookId, std::size_t count, const char* heading) const;
  std::string chapterPage(const LibraryBook& book, int position) const;
  std::string chapterArticle(const LibraryBook& book, const LibraryChapter& chapter) const;
  std::string pager(int bookId, int position) const;
  std::string comments(int bookId, int position) const;
};

}  // namespace nc::demo
