/*
 * Builds the profile of the bundled novel site. Its catalogue is nine JSON listings, each numbered
 * by sortid, with a page placeholder that stands for the page number. Fixed markers and patterns
 * read its book and chapter pages. makeBuiltinProfile strips trailing slashes from the origin and
 * then fills every field. builtinProfile keeps one instance built from the build-time origin,
 * while builtinProfileAt builds a fresh profile on each call.
 */
#include "site/builtin_profile.h"

#include <array>
#include <string_view>
#include <utility>

#ifndef NC_NOVEL_SITE_ORIGIN
#error "NC_NOVEL_SITE_ORIGIN is set by site/CMakeLists.txt from the NOVEL_SITE_ORIGIN cache variable"
#endif

namespace nc {
namespace {

struct BuiltinCategory {
  std::string_view key;  // the pinyin of the name
  std::string_view name;
  // Copied as the last field of each category.
  std::string_view refererPath;
};

// The window's order; the listing's sortid is the position plus one.
constexpr std::array<BuiltinCategory, 9> kCategories = {{
    {"xuanhuan", "玄幻", "/xuanhuan/"},
    {"wuxia", "武侠", "/wuxia/"},
    {"dushi", "都市", "/dushi/"},
    {"lishi", "历史", "/lishi/"},
    {"wangyou", "网游", "/wangyou/"},
    {"kehuan", "科幻", "/kehuan/"},
    {"nvsheng", "女生", "/mm/"},
    {"wanben", "完本", "/finish/"},
    {"paihangbang", "排行榜", "/top/"},
}};

// Used both inside each listing URL and as the catalogue's placeholder, so the two always agree.
constexpr std::string_view kPagePlaceholder = "**";
constexpr int kListingPageLimit = 100;

CatalogueProfile builtinCatalogue() {
  CatalogueProfile catalogue;
  for (std::size_t index = 0; index < kCategories.size(); ++index) {
    const BuiltinCategory& source = kCategories[index];
    // The sortid is the position plus one: index 0 ("xuanhuan") gives "/json?sortid=1&page=**",
    // and index 8 gives sortid=9.
    catalogue.categories.push_back(
        {std::string(source.key), std::string(source.name),
         "/json?sortid=" + std::to_string(index + 1) + "&page=" + std::string(kPagePlaceholder),
         std::string(source.refererPath)});
  }
  catalogue.listing = JsonListing{"", "url_list", "articlename", "author", "intro"};
  catalogue.paging = ListingPaging::byNumber;
  catalogue.pagePlaceholder = std::string(kPagePlaceholder);
  catalogue.firstPage = 1;
  catalogue.pageLimit = kListingPageLimit;
  catalogue.endsAtEmptyPage = true;
  return catalogue;
}

SiteProfile makeBuiltinProfile(std::string origin) {
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  SiteProfile profile;
  profile.name = "built-in: the bundled novel site";
  profile.origins = {std::move(origin)};
  profile.encoding = PageEncoding::utf8;
  profile.catalogue = builtinCatalogue();
  profile.book.chapterTotal = BetweenMarkers{"content=\"第", "章"};
  profile.book.chapters.links = RegexQuery{"<a href =\"(.*?)\">", 1};
  profile.chapter.title = BetweenMarkers{"<span class=\"title\">", "</span>"};
  profile.chapter.content = RegexQuery{"<br /><br />(.*?)<br /><br />", 1};
  return profile;
}

}  // namespace

const SiteProfile& builtinProfile() {
  // Allocated on the first call and never deleted, so the reference stays valid even while other
  // statics are destroyed. C++ initialises a function-local static exactly once, even when several
  // threads call at the same time.
  static const SiteProfile& profile = *new SiteProfile(makeBuiltinProfile(NC_NOVEL_SITE_ORIGIN));
  return profile;
}

SiteProfile builtinProfileAt(std::string origin) {
  // Nothing is cached here, so each call builds and returns a new profile.
  return makeBuiltinProfile(std::move(origin));
}

}  // namespace nc
