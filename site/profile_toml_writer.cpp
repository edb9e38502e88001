// writeProfile: a SiteProfile as its commented TOML form (profile_toml.h).
#include <string>

#include "site/profile_toml.h"
#include "site/profile_toml_names.h"
#include "site/toml_text.h"

namespace nc {
namespace {

// This heads the written text as comment lines only. The reader ignores comments, so they never
// change the profile it reads back.
constexpr const char* kFileComment =
    R"(# A site profile of novel-crawler: where one novel site is and how its pages are read.
# Each table below starts with a comment saying what it is for. A key left out takes its default;
# a key this program does not know is refused, so a misspelt one shows. A piece of a page is one of
#   { css = 'SELECTOR' }                      the text of the elements the CSS selector matches
#   { css = 'SELECTOR', attribute = 'href' }  the value of their attribute instead
#   { regex = 'PATTERN', group = 1 }          a capture group of every match (case ignored)
#   { from = 'START', to = 'END' }            the text between the first START and the next END
#   { meta = 'og:title' }                     the content of the page's <meta> tag of that name
# and a piece that is left out is not read from that page.
)";

// Each table comment starts with a newline, so one blank line separates every table from the keys
// before it.
constexpr const char* kSiteComment = R"(
# Where the site is: its origins (scheme://host[:port], no path; paths are joined to the first),
# the other hosts its pages may link to (a cover picture's host, say), and how its pages are
# encoded: utf-8, gbk, gb18030, big5 or detect.
[site]
)";

constexpr const char* kPolitenessComment = R"(
# How gently the site is asked: the least pause between two requests, in milliseconds, and how
# many requests may be in flight at once (0 = no limit of the site's own).
[politeness]
)";

constexpr const char* kCatalogueComment = R"(
# The catalogue, read category by category. format is json or html (the table of that name below
# says how its rows are read). pages is number (page_placeholder in a category's listing URL takes
# first_page, first_page + 1, ...) or next_link (the listing URL is the first page and next_page
# the link to the following one). The listing ends after page_limit pages, at the first page
# without books when end_at_empty_page is true, and at a page without a next link.
[catalogue]
)";

constexpr const char* kJsonListingComment = R"(
# The rows of a JSON listing: rows is the dotted path of the array in the reply (empty: the reply
# is the array); url, title, author and intro name the members of a row that hold the book page's
# link, the title, the author and the introduction.
[catalogue.json]
)";

constexpr const char* kHtmlListingComment = R"(
# The rows of an HTML listing: row is the CSS selector of one book's element; link, title, author
# and intro are read within it.
[catalogue.html]
)";

constexpr const char* kCategoryComment = R"(
# One table per category, in the order the window lists them: key (the command line's name for
# it), name (as the window shows it), listing (the URL of its listing: a path on the first origin
# or a full URL) and referer (sent with every listing page; empty for none).
)";

constexpr const char* kBookComment = R"(
# The book page, the one a listing links to: the book's title, author, intro and cover, and
# chapter_total (the latest chapter's number as the page names it, shown with the progress).
[book]
)";

constexpr const char* kChapterListComment = R"(
# The chapter list on the book page: links finds each chapter's link, in reading order. When the
# page shows more than one list (the newest chapters first, say), block is the CSS selector of the
# blocks that hold them and pick says which is the list: all, first, last or largest (the most
# links). next_page is the link to the list's next page when the list spans several.
[book.chapters]
)";

constexpr const char* kChapterComment = R"(
# The chapter page: its title and content (each match of a regex is one paragraph; the text of a
# CSS element is split into paragraphs at its line breaks), remove (CSS selectors of elements
# taken out first), remove_lines (patterns: a paragraph that one matches is dropped) and
# next_part (the link to the chapter's next page, when one chapter spans several).
[chapter]
)";

// The value is written as it is given, so callers pass it already in TOML form: quoted by
// tomlString, an array, a number or true/false.
std::string line(std::string_view key, const std::string& value) {
  return std::string(key) + " = " + value + "\n";
}

std::string textLine(std::string_view key, const std::string& text) {
  return line(key, tomlString(text));
}

std::string integerLine(std::string_view key, int value) {
  return line(key, std::to_string(value));
}

// The extractor's inline table; nothing for one that is not set.
std::string extractorLine(std::string_view key, const Extractor& extractor) {
  std::string table;
  // Writes exactly one method per inline table, which is the shape readExtractor requires. The
  // alternatives are checked in the order css, regex, markers, meta.
  if (const auto* css = std::get_if<CssQuery>(&extractor)) {
    table = "css = " + tomlString(css->selector);
    // An empty attribute or pattern is left out, so a plain selector is written as { css = '...'
    // }. Reading it back leaves those fields as the reader's defaults.
    if (!css->attribute.empty()) table += ", attribute = " + tomlString(css->attribute);
    if (!css->pattern.empty()) table += ", pattern = " + tomlString(css->pattern);
  } else if (const auto* regex = std::get_if<RegexQuery>(&extractor)) {
    // group is always written, even when it is 0, so the value read back is never left to a
    // default.
    table = "regex = " + tomlString(regex->pattern) + ", group = " + std::to_string(regex->group);
  } else if (const auto* between = std::get_if<BetweenMarkers>(&extractor)) {
    table = "from = " + tomlString(between->start) + ", to = " + tomlString(between->end);
  } else if (const auto* meta = std::get_if<MetaTag>(&extractor)) {
    table = "meta = " + tomlString(meta->name);
  } else {
    // No line at all, so reading the text back leaves this extractor unset.
    return {};
  }
  return line(key, "{ " + table + " }");
}

std::string listingTables(const CatalogueProfile& catalogue) {
  if (const auto* json = std::get_if<JsonListing>(&catalogue.listing)) {
    // All five members are written even when empty. An empty rows means the reply itself is the
    // array.
    return kJsonListingComment + textLine("rows", json->rows) + textLine("url", json->url) +
           textLine("title", json->title) + textLine("author", json->author) + textLine("intro", json->intro);
  }
  // Any listing that is not JSON is read here as the HTML alternative.
  const HtmlListing& html = std::get<HtmlListing>(catalogue.listing);
  return kHtmlListingComment + textLine("row", html.row) + extractorLine("link", html.link) +
         extractorLine("title", html.title) + extractorLine("author", html.author) + extractorLine("intro", html.intro);
}

std::string catalogueTables(const CatalogueProfile& catalogue) {
  // The format is not stored in the profile. It is derived from the listing's alternative, and
  // readListing rebuilds the alternative from it.
  const ListingFormat format =
      std::holds_alternative<JsonListing>(catalogue.listing) ? ListingFormat::json : ListingFormat::html;
  std::string text = kCatalogueComment;
  text += textLine("format", std::string(nameOf(kListingFormatNames, format)));
  text += textLine("pages", std::string(nameOf(kPagingNames, catalogue.paging)));
  // The catalogue's own keys must all come before any [catalogue.json], [catalogue.html] or
  // [[catalogue.category]] header. In TOML, keys written after a header belong to that header's
  // table.
  text += textLine("page_placeholder", catalogue.pagePlaceholder);
  text += extractorLine("next_page", catalogue.nextPage);
  text += integerLine("first_page", catalogue.firstPage);
  text += integerLine("page_limit", catalogue.pageLimit);
  text += line("end_at_empty_page", catalogue.endsAtEmptyPage ? "true" : "false");
  text += listingTables(catalogue);
  for (const Category& category : catalogue.categories) {
    // The first category gets the shared comment, and each later one a blank line. For example,
    // three categories give the comment, then "\n", then "\n". No categories write no category
    // tables.
    text += &category == &catalogue.categories.front() ? kCategoryComment : "\n";
    text += "[[catalogue.category]]\n" + textLine("key", category.key) + textLine("name", category.name) +
            textLine("listing", category.listing) + textLine("referer", category.referer);
  }
  return text;
}

std::string bookTables(const BookPageProfile& book) {
  // The book's own keys come before kChapterListComment opens [book.chapters], since later keys
  // would belong to that subtable.
  return kBookComment + extractorLine("title", book.title) + extractorLine("author", book.author) +
         extractorLine("intro", book.intro) + extractorLine("cover", book.cover) +
         extractorLine("chapter_total", book.chapterTotal) + kChapterListComment +
         extractorLine("links", book.chapters.links) + textLine("block", book.chapters.block) +
         textLine("pick", std::string(nameOf(kBlockPickNames, book.chapters.pick))) +
         extractorLine("next_page", book.chapters.nextPage);
}

std::string chapterTable(const ChapterPageProfile& chapter) {
  return kChapterComment + extractorLine("title", chapter.title) + extractorLine("content", chapter.content) +
         line("remove", tomlStringArray(chapter.removeElements)) +
         line("remove_lines", tomlStringArray(chapter.removeLines)) + extractorLine("next_part", chapter.nextPart);
}

}  // namespace

std::string writeProfile(const SiteProfile& profile) {
  std::string text = kFileComment;
  // The program's own kFormatVersion is written, so reading this text back passes readVersion.
  text += integerLine("format_version", SiteProfile::kFormatVersion);
  // name must come before the first table header, [site]; otherwise TOML would read it as a key of
  // that table.
  text += textLine("name", profile.name);
  text += kSiteComment + line("origins", tomlStringArray(profile.origins)) +
          line("allowed_hosts", tomlStringArray(profile.allowedHosts)) +
          textLine("encoding", std::string(nameOf(kEncodingNames, profile.encoding)));
  text += kPolitenessComment + integerLine("delay_ms", profile.politeness.delayMs) +
          integerLine("connections", profile.politeness.connections);
  // The tables follow in a fixed order: site, politeness, catalogue, book, chapter. Equal profiles
  // therefore give the same text, byte for byte.
  text += catalogueTables(profile.catalogue);
  text += bookTables(profile.book);
  text += chapterTable(profile.chapter);
  return text;
}

}  // namespace nc
