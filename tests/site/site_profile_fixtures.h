// Site profiles the site tests share. Plain functions; any thread.
#pragma once

#include "site/site_profile.h"

namespace nc {

// A site read through CSS selectors: an HTML listing followed by its next links, a chapter list
// that also shows the newest chapters first, chapters split over pages.
inline SiteProfile htmlSiteProfile() {
  SiteProfile profile;
  profile.name = "An HTML site";
  profile.origins = {"https://www.example.org", "https://m.example.org:8443"};
  profile.allowedHosts = {"img.example.org"};
  profile.encoding = PageEncoding::gbk;
  profile.catalogue.categories = {{"fantasy", "Fantasy", "/fantasy/", ""},
                                  {"", "Top", "https://m.example.org:8443/top/", "/"}};
  profile.catalogue.listing = HtmlListing{"ul.books > li", CssQuery{"a.name", "href"}, CssQuery{"a.name", ""},
                                          RegexQuery{"by (\\w+)", 1}, std::monostate{}};
  profile.catalogue.paging = ListingPaging::nextLink;
  profile.catalogue.nextPage = CssQuery{"a.next", "href"};
  profile.catalogue.pageLimit = 500;
  profile.catalogue.endsAtEmptyPage = false;
  profile.book.title = MetaTag{"og:title"};
  profile.book.author = MetaTag{"og:novel:author"};
  profile.book.intro = CssQuery{"#intro", ""};
  profile.book.cover = CssQuery{"#fmimg img", "src"};
  profile.book.chapters = {CssQuery{"dd a", "href"}, "dl.chapters", ChapterBlockPick::largest,
                           CssQuery{"a.next-list", "href"}};
  profile.chapter.title = CssQuery{"h1", ""};
  profile.chapter.content = CssQuery{"#content", ""};
  profile.chapter.removeElements = {"script", "div.ad"};
  profile.chapter.removeLines = {"^请记住本站", "www\\.example\\.org"};
  profile.chapter.nextPart = BetweenMarkers{"<a id=\"next\" href=\"", "\""};
  profile.politeness = {1500, 2};
  return profile;
}

}  // namespace nc
