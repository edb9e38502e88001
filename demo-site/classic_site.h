// The classic shape of HTML fixture site: an old GBK site in the style of the "biquge" family.
// The server names no charset, the <meta http-equiv> says gbk, and the bytes really are GBK.
//
// Pages: "/" home; "/sort{c}/{p}.html" category listings in a <table class="grid"> with a page
// bar; "/{k}_{b}/" book pages (k = b / 1000) with og: tags, the book's info, a line of
// recommended books and a <dl> whose first <dt> block is the newest chapters (newest first)
// before the full list, links relative ("3481.html"); "/{k}_{b}/{id}.html" chapter pages with
// the text in <div id="content"> as &nbsp;-indented lines between <br />, adverts among them,
// and 上一章 / 章节列表 / 下一章 links above and below (the book page before the first chapter and
// after the last); covers under "/files/article/image/". Immutable; safe to share between threads.
#pragma once

#include "demo-site/html_site.h"

namespace nc::demo {

class ClassicSite final : public HtmlSite {
 public:
  explicit ClassicSite(ContentOptions content);

  std::string bookPath(int bookId) const override;
  std::string categoryPath(int category, int page) const override;
  std::string coverPath(int bookId) const override;
  std::vector<std::string> chapterPaths(int bookId, int position) const override;

 protected:
  std::optional<HtmlPage> route(const Request& request) const override;

 private:
  std::string chapterPath(int bookId, int position) const;
  // The page up to the site's menu, with `headExtra` (meta tags) at the end of <head>.
  std::string top(const std::string& title, const std::string& description, const std::string& headExtra) const;
  std::string homePage() const;
  std::optional<std::string> categoryPage(int category, int page) const;
  std::string bookPage(const LibraryBook& book, std::string_view origin) const;
  std::string bookMeta(const LibraryBook& book, std::string_view origin) const;
  std::string bookInfo(const LibraryBook& book) const;
  std::string chapterList(const LibraryBook& book) const;
  std::string chapterPage(const LibraryBook& book, int position) const;
  std::string chapterNavigation(int bookId, int position) const;
};

}  // namespace nc::demo
