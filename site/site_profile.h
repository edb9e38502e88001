// A site profile: everything the program knows about one novel site, as plain data that a person
// can read and edit (profile_toml.h gives its TOML form, builtin_profile.h the profile of the
// bundled site). It says where the site is and which other hosts its pages may name, how its
// pages are encoded, how its catalogue lists books category by category, and how a book page
// (title, author, introduction, cover, chapter list) and a chapter page (title, text, what to
// remove, a chapter's further parts) are read. Pieces are found by CSS selector, regular
// expression, the text between two markers or a <meta> tag: never by code. validate() holds every
// profile to the bounds below and names the first key that breaks one, by its path in the TOML
// form ("catalogue.category[2].listing"). Strings are UTF-8. Plain values; safe to copy between
// threads.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "base/status.h"

namespace nc {

// How the text of the site's pages is encoded.
enum class PageEncoding { utf8, gbk, gb18030, big5, detect };

// One way to find a piece of a page; which one is in use is the Extractor's alternative.
// The elements a CSS selector matches: their text, or the value of one attribute ("href", "src").
// A pattern, when set, cuts each value down (a heading "第3章 标题（1/2）" to its title): a regular
// expression with the rules of RegexQuery, giving group 1 of its first match in the value when it
// has a group, else the whole match; a value it does not match gives nothing.
struct CssQuery {
  std::string selector;
  std::string attribute;     // empty = the element's text
  std::string pattern = {};  // empty = each value whole
  friend bool operator==(const CssQuery&, const CssQuery&) = default;
};

// A capture group of every match of a regular expression, with the program's pattern rules:
// case ignored, ^ and $ at line breaks, "." not matching a line feed.
struct RegexQuery {
  std::string pattern;
  int group = 1;  // 0 = the whole match
  friend bool operator==(const RegexQuery&, const RegexQuery&) = default;
};

// The text between the first `start` marker and the first `end` marker after it, compared
// case-sensitively; nothing when either is missing.
struct BetweenMarkers {
  std::string start;
  std::string end;
  friend bool operator==(const BetweenMarkers&, const BetweenMarkers&) = default;
};

// The content of the page's <meta property="NAME"> or <meta name="NAME"> tag ("og:title").
struct MetaTag {
  std::string name;
  friend bool operator==(const MetaTag&, const MetaTag&) = default;
};

// std::monostate: the piece is not read from this page.
using Extractor = std::variant<std::monostate, CssQuery, RegexQuery, BetweenMarkers, MetaTag>;

inline bool isSet(const Extractor& extractor) {
  return !std::holds_alternative<std::monostate>(extractor);
}

// One category of the catalogue. `listing` and `referer` are a path on the first origin
// ("/json?sortid=1&page=**") or an absolute URL on an origin or an allowed host.
struct Category {
  std::string key;      // short ASCII name for the command line ("wuxia"); may be empty
  std::string name;     // as the window shows it ("武侠")
  std::string listing;  // the listing's URL; holds the page placeholder when pages follow by number
  std::string referer;  // sent with every listing page; empty = none
  friend bool operator==(const Category&, const Category&) = default;
};

// A listing that answers JSON: an array of rows, one book each, read by member name.
struct JsonListing {
  std::string rows;   // dotted path of the array in the reply ("data.list"); empty = the reply itself
  std::string url;    // member holding the link of the book page
  std::string title;  // members holding the title, author and introduction; empty = not listed
  std::string author;
  std::string intro;
  friend bool operator==(const JsonListing&, const JsonListing&) = default;
};

// A listing that answers HTML: one element per book, each piece read within it.
struct HtmlListing {
  std::string row;  // CSS selector of one book's element
  Extractor link;   // the book page's link (required)
  Extractor title;
  Extractor author;
  Extractor intro;
  friend bool operator==(const HtmlListing&, const HtmlListing&) = default;
};

// How a listing's pages follow one another.
enum class ListingPaging {
  byNumber,  // the placeholder in the category's URL takes firstPage, firstPage + 1, ...
  nextLink,  // the category's URL is the first page; each page links to the next
};

struct CatalogueProfile {
  std::vector<Category> categories;  // in the order the window lists them; none = no catalogue
  std::variant<JsonListing, HtmlListing> listing;
  ListingPaging paging = ListingPaging::byNumber;
  std::string pagePlaceholder = "{page}";  // what the page number replaces in a category's URL
  Extractor nextPage;                      // the next page's link (paging nextLink only)
  int firstPage = 1;
  int pageLimit = 100;          // the listing ends after this many pages at most
  bool endsAtEmptyPage = true;  // the listing ends at the first page without books
  friend bool operator==(const CatalogueProfile&, const CatalogueProfile&) = default;
};

// Which block of chapter links on a book page is the list in reading order, when the page shows
// several (a newest-chapters block before the whole list, say).
enum class ChapterBlockPick {
  all,      // every matching block, in page order
  first,    // the first matching block
  last,     // the last matching block
  largest,  // the block with the most links (the first of equals)
};

struct ChapterListProfile {
  Extractor links;    // each chapter's link, in reading order (required); run within the block
  std::string block;  // CSS selector of the blocks that hold chapter links; empty = the whole page
  ChapterBlockPick pick = ChapterBlockPick::all;
  Extractor nextPage;  // the link to the list's next page; unset = the list is on one page
  friend bool operator==(const ChapterListProfile&, const ChapterListProfile&) = default;
};

// The book page: the page a listing links to, holding the book's chapter list.
struct BookPageProfile {
  Extractor title;
  Extractor author;
  Extractor intro;
  Extractor cover;         // the cover picture's link
  Extractor chapterTotal;  // the latest chapter's number as the page names it, for the progress
  ChapterListProfile chapters;
  friend bool operator==(const BookPageProfile&, const BookPageProfile&) = default;
};

struct ChapterPageProfile {
  Extractor title;
  // The chapter's text (required): each match of a regular expression is one paragraph; the text
  // of a CSS element is split into paragraphs at its line breaks.
  Extractor content;
  std::vector<std::string> removeElements;  // CSS selectors of elements taken out before reading
  std::vector<std::string> removeLines;     // regular expressions: a paragraph one matches is dropped
  Extractor nextPart;                       // the link to the chapter's next page, when one chapter spans several
  friend bool operator==(const ChapterPageProfile&, const ChapterPageProfile&) = default;
};

// How gently the site is asked; the command line and the window may ask for more care.
struct Politeness {
  int delayMs = 0;      // least time between two request starts
  int connections = 0;  // requests in flight at most; 0 = no limit of the site's own
  friend bool operator==(const Politeness&, const Politeness&) = default;
};

struct SiteProfile {
  static constexpr int kFormatVersion = 1;  // of the TOML form; a newer one is refused

  // Bounds every profile keeps.
  static constexpr std::size_t kMaxStringBytes = 2048;
  static constexpr std::size_t kMaxOrigins = 8;
  static constexpr std::size_t kMaxAllowedHosts = 32;
  static constexpr std::size_t kMaxCategories = 100;
  static constexpr std::size_t kMaxRemovals = 64;  // of each remove list
  static constexpr int kMaxPageLimit = 10000;
  static constexpr int kMaxFirstPage = 1000000;
  static constexpr int kMaxRegexGroup = 99;
  static constexpr int kMaxDelayMs = 600000;  // ten minutes
  static constexpr int kMaxConnections = 64;

  std::string name;                       // for people: which site this is
  std::vector<std::string> origins;       // "https://host[:port]", no path; the first joins paths
  std::vector<std::string> allowedHosts;  // further hosts ("img.example.org[:port]"), a cover host say
  PageEncoding encoding = PageEncoding::utf8;
  CatalogueProfile catalogue;
  BookPageProfile book;
  ChapterPageProfile chapter;
  Politeness politeness;

  // Ok, or the first problem, as "KEY: what is wrong" with KEY the path of the TOML form.
  Status validate() const;

  friend bool operator==(const SiteProfile&, const SiteProfile&) = default;
};

}  // namespace nc
