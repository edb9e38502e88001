// Hand-written site profiles of the HTML fixture sites (demo-site/html_site.h), one per shape,
// that read every book, chapter and listing of their site exactly; for the tests that read or
// download those sites. Plain functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "demo-site/html_site.h"

namespace nc::fixtures {

// The origin the profiles are written with; fixtureProfileText puts another in its place.
inline constexpr std::string_view kFixtureOrigin = "http://novel.test:8080";

// The origins entry is the one place kFixtureOrigin appears; fixtureProfileText swaps it for the
// live server's origin. Catalogue rows and the author column use XPath, while the other selectors
// are CSS.
inline constexpr const char* kClassicProfile = R"(
format_version = 1
name = 'classic fixture'
[site]
origins = ['http://novel.test:8080']
encoding = 'gbk'
[catalogue]
format = 'html'
pages = 'next_link'
next_page = { css = 'a.next', attribute = 'href' }
[catalogue.html]
row = "//table[@class='grid']//tr[td]"
link = { css = 'td.odd a', attribute = 'href' }
title = { css = 'td.odd a' }
author = { css = './td[3]' }
[[catalogue.category]]
name = 'one'
listing = '/sort1/1.html'
[book]
title = { meta = 'og:title' }
author = { meta = 'og:novel:author' }
intro = { meta = 'og:description' }
cover = { meta = 'og:image' }
[book.chapters]
links = { css = "//div[@id='list']/dl/dt[2]/following-sibling::dd/a/@href" }
[chapter]
title = { css = '.bookname h1' }
content = { css = '#content' }
remove_lines = ['www\.example\.com']
)";

// The chapter title pattern's optional group strips a trailing marker such as "（1/2）". The parts
// that next_part follows then give one title, and remove_lines drops the line starting "（本章未完".
inline constexpr const char* kPagedProfile = R"(
format_version = 1
name = 'paged fixture'
[site]
origins = ['http://novel.test:8080']
[catalogue]
format = 'html'
pages = 'next_link'
next_page = { css = "//div[@class='page']/a[text()='下一页']/@href" }
[catalogue.html]
row = 'ul.book-list > li'
link = { css = 'h4 a', attribute = 'href' }
title = { css = 'h4 a' }
author = { css = 'p.author' }
intro = { css = 'p.intro' }
[[catalogue.category]]
name = 'one'
listing = '/fenlei/1_1/'
[book]
title = { css = '.book-info h1' }
author = { regex = '<p class="author">作者：(.*?)</p>', group = 1 }
intro = { css = '.book-info .intro' }
cover = { css = '.book-info .cover img', attribute = 'src' }
[book.chapters]
links = { css = 'li a', attribute = 'href' }
block = 'ul.chapter'
pick = 'last'
next_page = { css = '.listpage .right a[href$=".html"]', attribute = 'href' }
[chapter]
title = { css = 'h1.title', pattern = '^(.*?)(?:（\d/\d）)?$' }
content = { css = '#chaptercontent' }
remove = ['script']
remove_lines = ['m\.example\.net', '^（本章未完']
next_part = { css = "//div[@class='pager']/a[text()='下一页']/@href" }
)";

// The only profile whose chapter links come from every anchor of one block with pick = 'all'. Its
// catalogue pages follow the rel=next link.
inline constexpr const char* kModernProfile = R"(
format_version = 1
name = 'modern fixture'
[site]
origins = ['http://novel.test:8080']
[catalogue]
format = 'html'
pages = 'next_link'
next_page = { css = 'nav.pagination a[rel=next]', attribute = 'href' }
[catalogue.html]
row = 'li.book-card'
link = { css = 'a', attribute = 'href' }
title = { css = 'h3' }
author = { css = 'p.author' }
intro = { css = 'p.intro' }
[[catalogue.category]]
name = 'one'
listing = '/category/1'
[book]
title = { css = 'h1[itemprop=name]' }
author = { css = 'span[itemprop=author]' }
intro = { meta = 'og:description' }
cover = { css = 'figure.cover img', attribute = 'src' }
[book.chapters]
links = { css = 'a', attribute = 'href' }
block = 'ol.chapters'
pick = 'all'
[chapter]
title = { css = 'article.chapter h1' }
content = { css = 'div.chapter-content' }
remove_lines = ['www\.example\.org', '收藏墨香书阁']
)";

// modern breaks out of the switch, so it and any value outside the enum get kModernProfile. Every
// path thus ends in a return.
inline const char* fixtureProfileTemplate(demo::SiteShape shape) {
  switch (shape) {
    case demo::SiteShape::classic:
      return kClassicProfile;
    case demo::SiteShape::paged:
      return kPagedProfile;
    case demo::SiteShape::modern:
      break;
  }
  return kModernProfile;
}

// The profile of the fixture site of `shape`, as TOML, with `origin` ("http://127.0.0.1:PORT") in
// place of kFixtureOrigin.
inline std::string fixtureProfileText(demo::SiteShape shape, std::string_view origin) {
  std::string text = fixtureProfileTemplate(shape);
  // Each search resumes after the text just inserted. An origin that itself contains
  // kFixtureOrigin is therefore not rewritten again, and the loop cannot run forever.
  for (std::size_t at = text.find(kFixtureOrigin); at != std::string::npos; at = text.find(kFixtureOrigin, at)) {
    text.replace(at, kFixtureOrigin.size(), origin);
    at += origin.size();
  }
  return text;
}

}  // namespace nc::fixtures
