/*
 * Learns how to read a listing page's rows, starting from one book that is known to be listed
 * there. findListingRows groups the links shaped like the book's URL by their tag path and takes
 * the group with the most distinct books. rowsOf then climbs each link's element chain to the
 * outermost level where every element holds one book. Row and link selectors are tried in turn
 * until the profile's own reader, run on a copy made by withHtmlListing, returns exactly those
 * URLs in page order. findPieces then seeks the title, author and intro in each row, first by the
 * book's known values in its own row, then by the look of the first row's elements, adding a note
 * for each.
 */
#include "site/listing_rows_finder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <limits>
#include <optional>
#include <set>

#include "html/html_text.h"
#include "script/utf8_regex.h"
#include "site/element_locator.h"
#include "site/learn_refusal.h"
#include "site/listing_page_reader.h"
#include "site/page_extractor.h"
#include "site/page_link.h"
#include "site/page_signs.h"
#include "site/url_shape.h"

namespace nc {
namespace {

// An element needs at least this many characters to pass as an introduction by its look, so short
// captions that carry an intro class are skipped.
constexpr std::size_t kMinIntroChars = 10;
// These words are matched as substrings of the lowercased id and class, so a class "book-author"
// counts.
constexpr std::array<std::string_view, 3> kAuthorWords = {"author", "writer", "zuozhe"};
constexpr std::array<std::string_view, 6> kIntroWords = {"intro", "desc", "synopsis", "summary", "jianjie", "brief"};
// The label a row puts before the author's name, and the name after it.
constexpr const char* kAuthorLabel = "^\\s*作\\s*者\\s*[：:]\\s*(\\S.*?)\\s*$";

struct BookLink {
  HtmlNode anchor;
  std::string url;
};

struct Row {
  HtmlNode element;
  std::string url;  // of its first link of the group
};

std::string lowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::vector<HtmlNode> elementsBelow(const HtmlNode& scope, const std::string& selector) {
  Result<std::vector<HtmlNode>> found = selectElements(selector, scope, "catalogue.html");
  // A selector failure reads as no elements rather than ending the search.
  return found.isOk() ? std::move(found).value() : std::vector<HtmlNode>();
}

// The page's links shaped like the book page's, grouped by their place in the page, in page order.
std::vector<std::vector<BookLink>> bookLinkGroups(const ProfilePage& page, const std::string& bookUrl) {
  const std::string origin = originOfUrl(bookUrl);
  const std::string pattern = digitPattern(pathOfUrl(bookUrl));
  std::vector<std::vector<BookLink>> groups;
  std::vector<std::string> keys;
  for (const HtmlNode& anchor : elementsBelow(page.root(), "a[href]")) {
    Result<std::string> url = resolveLink(page.url(), anchor.attribute("href"));
    // Links that fail to resolve, lead to another origin or have a path of another digit shape
    // than the book's are skipped.
    if (!url.isOk() || originOfUrl(*url) != origin || digitPattern(pathOfUrl(*url)) != pattern) continue;
    const std::string key = tagPathOf(anchor);
    // The linear search over keys keeps the groups in order of their first link; groups[i] belongs
    // to keys[i].
    const std::size_t at = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
    if (at == keys.size()) {
      keys.push_back(key);
      groups.emplace_back();
    }
    groups[at].push_back(BookLink{anchor, std::move(url).value()});
  }
  return groups;
}

std::size_t distinctBooks(const std::vector<BookLink>& links) {
  std::set<std::string> urls;
  // Several links to one book, such as a cover and a title, count once.
  for (const BookLink& link : links) urls.insert(link.url);
  return urls.size();
}

bool listsBook(const std::vector<BookLink>& links, const std::string& url) {
  return std::any_of(links.begin(), links.end(), [&](const BookLink& link) { return link.url == url; });
}

// The group with the most books; of equals, the one that lists the book, then the first.
const std::vector<BookLink>* bestGroup(const std::vector<std::vector<BookLink>>& groups, const std::string& bookUrl) {
  const std::vector<BookLink>* best = nullptr;
  // Pairs compare in order: more distinct books first, then listing the book (true beats false).
  // The strict > keeps the earlier group on a tie.
  const auto rank = [&](const std::vector<BookLink>& group) {
    return std::make_pair(distinctBooks(group), listsBook(group, bookUrl));
  };
  for (const std::vector<BookLink>& group : groups) {
    if (best == nullptr || rank(group) > rank(*best)) best = &group;
  }
  return best;
}

// The rows: at the highest depth where no element holds links to two books, the elements there.
std::vector<Row> rowsOf(const std::vector<BookLink>& links) {
  // chains[i] runs from the outermost element down to link i's anchor, as rowCandidates also reads
  // it; only depths that every chain reaches are tried.
  std::vector<std::vector<HtmlNode>> chains;
  std::size_t length = std::numeric_limits<std::size_t>::max();
  for (const BookLink& link : links) {
    chains.push_back(elementChainOf(link.anchor));
    length = std::min(length, chains.back().size());
  }
  // Depths are tried from the outermost, so the first depth that passes gives the largest row
  // elements. Example: ul > li > a with links to books A, A (cover) and B. At the ul, A and B
  // meet, so that depth fails; at the li, each element holds one book, and the two li become the
  // rows.
  for (std::size_t depth = 0; depth < length; ++depth) {
    std::vector<Row> rows;
    bool oneBookEach = true;
    for (std::size_t at = 0; at < links.size() && oneBookEach; ++at) {
      const HtmlNode element = chains[at][depth];
      const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.element == element; });
      if (row == rows.end()) {
        rows.push_back(Row{element, links[at].url});
      } else {
        // A second link to the same book in one element is allowed; a link to any other book ends
        // this depth.
        oneBookEach = row->url == links[at].url;
      }
    }
    if (oneBookEach) return rows;
  }
  // Empty when no shared depth passes; findListingRows then refuses the page.
  return {};
}

std::vector<std::string> urlsOf(const std::vector<Row>& rows) {
  std::vector<std::string> urls;
  for (const Row& row : rows) urls.push_back(row.url);
  return urls;
}

// Selectors of the rows: the row's own, then XPath that asks for the link inside it (which leaves
// out a table's heading row).
std::vector<std::string> rowCandidates(const Row& row, const HtmlNode& anchor) {
  std::vector<std::string> candidates = selectorCandidates(row.element);
  const std::vector<HtmlNode> chain = elementChainOf(anchor);
  std::string inside;
  // The names of the steps below the row, down to the anchor, join into a relative path such as
  // "td/a" for a table row, so the XPath predicate asks for rows that hold that path.
  for (auto step = std::find(chain.begin(), chain.end(), row.element); step != chain.end(); ++step) {
    if (*step != row.element) inside += (inside.empty() ? "" : "/") + std::string(step->name());
  }
  // Nothing is added when the row element is the anchor itself.
  if (!inside.empty()) candidates.push_back(xpathOf(row.element) + "[" + inside + "]");
  return candidates;
}

// Whether `listing` reads exactly the books `urls` off the page.
bool readsRows(const SiteProfile& site, const HtmlListing& listing, const ProfilePage& page,
               const std::vector<std::string>& urls) {
  Result<HtmlListingPage> read = readListingPage(withHtmlListing(site, listing), page);
  // The reader drops rows that link off the profile's origins, so any such drop also fails this
  // check through the count.
  if (!read.isOk() || read->rows.size() != urls.size()) return false;
  for (std::size_t at = 0; at < urls.size(); ++at) {
    if (read->rows[at].url != urls[at]) return false;
  }
  return true;
}

std::optional<HtmlListing> rowsAndLink(const SiteProfile& site, const ProfilePage& page, const std::vector<Row>& rows,
                                       const BookLink& first) {
  const std::vector<std::string> urls = urlsOf(rows);
  // Row selectors form the outer loop, so the row's own selectors come before the XPath form, each
  // tried with every link selector found inside the first row.
  for (const std::string& row : rowCandidates(rows.front(), first.anchor)) {
    for (const std::string& link : selectorCandidatesWithin(rows.front().element, first.anchor)) {
      HtmlListing listing;
      listing.row = row;
      listing.link = CssQuery{link, "href"};
      if (readsRows(site, listing, page, urls)) return listing;
    }
  }
  return std::nullopt;
}

// A piece of the rows: what it is and how a row shows it.
struct PieceSearch {
  std::string_view name;                        // "title"
  std::string known;                            // the book's value; empty when not known
  std::function<bool(const HtmlNode&)> marked;  // an element that holds the piece by its look
};

// Whether `query` gives every row a value, and the value `known` in the row `known` is in.
bool readsEveryRow(const Extractor& query, const ProfilePage& page, const std::vector<Row>& rows, const Row* reference,
                   const std::string& known) {
  // Every row must give a non-empty value. Only the reference row, when one is given, must also
  // give exactly `known`; a null reference checks for values only.
  return std::all_of(rows.begin(), rows.end(), [&](const Row& row) {
    Result<std::string> value = findFirstPiece(query, page, row.element, "catalogue.html");
    return value.isOk() && !value->empty() && (&row != reference || *value == known);
  });
}

std::optional<Extractor> firstReading(const std::vector<Extractor>& candidates, const ProfilePage& page,
                                      const std::vector<Row>& rows, const Row* reference, const std::string& known) {
  for (const Extractor& candidate : candidates) {
    if (readsEveryRow(candidate, page, rows, reference, known)) return candidate;
  }
  return std::nullopt;
}

std::vector<Extractor> queriesFor(const Row& row, const HtmlNode& element, const std::string& pattern) {
  std::vector<Extractor> queries;
  for (const std::string& selector : selectorCandidatesWithin(row.element, element))
    queries.emplace_back(CssQuery{selector, "", pattern});
  return queries;
}

// The piece by the book's own value: an element of its row that shows it alone, or after the
// label 作者：.
std::optional<Extractor> byKnownValue(const PieceSearch& search, const ProfilePage& page, const std::vector<Row>& rows,
                                      const Row& reference) {
  // An element that shows the value alone gets a plain query. For the author only, an element
  // whose label capture equals the value is read with kAuthorLabel as its pattern, whose group 1
  // the CSS reader cuts out.
  const Utf8Regex label(kAuthorLabel);
  // The innermost element that shows the value first: the deepest come last in page order.
  std::vector<HtmlNode> elements = elementsBelow(reference.element, "*");
  std::reverse(elements.begin(), elements.end());
  for (const HtmlNode& element : elements) {
    const std::string text = textOf(element);
    std::string pattern;
    if (text != search.known) {
      const std::vector<std::string_view> labelled = label.firstGroups(ValidUtf8(text));
      if (search.name != "author" || labelled.empty() || labelled.front() != search.known) continue;
      pattern = kAuthorLabel;
    }
    // Queries built from the reference row must also read a non-empty value in every other row.
    const std::vector<Extractor> queries = queriesFor(reference, element, pattern);
    if (auto found = firstReading(queries, page, rows, &reference, search.known)) return found;
  }
  return std::nullopt;
}

std::optional<Extractor> byLook(const PieceSearch& search, const ProfilePage& page, const std::vector<Row>& rows) {
  const Row& first = rows.front();
  const Utf8Regex label(kAuthorLabel);
  // Only the first row's elements are searched, in page order. Each marked one is checked against
  // all rows, with no known value.
  for (const HtmlNode& element : elementsBelow(first.element, "*")) {
    if (!search.marked(element)) continue;
    // An author after its label is read without the label.
    const bool labelled = search.name == "author" && !label.firstGroups(ValidUtf8(textOf(element))).empty();
    const std::string pattern = labelled ? kAuthorLabel : "";
    if (auto found = firstReading(queriesFor(first, element, pattern), page, rows, nullptr, "")) return found;
  }
  return std::nullopt;
}

Extractor findPiece(const PieceSearch& search, const ProfilePage& page, const std::vector<Row>& rows,
                    const std::string& bookUrl, std::vector<std::string>& notes) {
  // The known value can be used only when the book's own URL is one of the rows.
  const auto reference = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.url == bookUrl; });
  const std::string name = "catalogue " + std::string(search.name) + ": ";
  if (reference != rows.end() && !search.known.empty()) {
    if (auto found = byKnownValue(search, page, rows, *reference)) {
      // std::get cannot throw here, since byKnownValue and byLook only build CssQuery extractors.
      notes.push_back(name + std::get<CssQuery>(*found).selector + " in each row, as the book's own row shows it");
      return *found;
    }
  }
  if (auto found = byLook(search, page, rows)) {
    notes.push_back(name + std::get<CssQuery>(*found).selector + " in each row");
    return *found;
  }
  notes.push_back(name + "not shown in the rows");
  // The page extractor's findPieces gives no pieces for this empty alternative.
  return std::monostate{};
}

bool namesOneOf(const HtmlNode& element, const auto& words) {
  // For example, the id "bookAuthor" lowers to "bookauthor" and matches "author".
  const std::string names = lowerAscii(element.attribute("id") + " " + element.attribute("class"));
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return names.find(word) != std::string::npos; });
}

// The three pieces of a row, each by the book's value or by its look.
void findPieces(HtmlListing& listing, const ProfilePage& page, const std::vector<Row>& rows, const ListedBook& book,
                std::vector<std::string>& notes) {
  // titleLink compares with the first row's URL, which matches byLook, since byLook searches only
  // the first row.
  const std::string rowUrl = rows.front().url;
  const auto titleLink = [&](const HtmlNode& element) {
    Result<std::string> url = resolveLink(page.url(), element.attribute("href"));
    return element.name() == "a" && url.isOk() && *url == rowUrl && !textOf(element).empty();
  };
  const auto author = [](const HtmlNode& element) {
    return namesOneOf(element, kAuthorWords) ||
           !Utf8Regex(kAuthorLabel).firstGroups(ValidUtf8(textOf(element))).empty();
  };
  const auto intro = [](const HtmlNode& element) {
    return namesOneOf(element, kIntroWords) && countCharacters(textOf(element)) >= kMinIntroChars;
  };
  // The pieces run in the order title, author, intro, and each adds exactly one note.
  listing.title = findPiece({"title", book.title, titleLink}, page, rows, book.url, notes);
  listing.author = findPiece({"author", book.author, author}, page, rows, book.url, notes);
  listing.intro = findPiece({"intro", book.intro, intro}, page, rows, book.url, notes);
}

}  // namespace

SiteProfile withHtmlListing(const SiteProfile& site, const HtmlListing& listing) {
  // A full copy of the profile in which only the catalogue's listing changes.
  SiteProfile profile = site;
  profile.catalogue.listing = listing;
  return profile;
}

Result<FoundListingRows> findListingRows(const SiteProfile& site, const ProfilePage& page, const ListedBook& book) {
  const std::string pattern = digitPattern(pathOfUrl(book.url));
  const std::vector<std::vector<BookLink>> groups = bookLinkGroups(page, book.url);
  const std::vector<BookLink>* group = bestGroup(groups, book.url);
  // No group at all, or fewer than kMinListingRows distinct books in the best one, is refused as
  // having no repeated links.
  if (group == nullptr || distinctBooks(*group) < kMinListingRows) {
    return refusal(LearnRefusal::noRepeatedLinks,
                   page.url() + ": the listing page has no repeated rows with links like the book's (" + pattern + ")");
  }
  const std::vector<Row> rows = rowsOf(*group);
  // rowsOf can yield fewer rows than the group has books, or none, so the minimum is checked again
  // before any selector is tried.
  std::optional<HtmlListing> listing =
      rows.size() < kMinListingRows ? std::nullopt : rowsAndLink(site, page, rows, group->front());
  if (!listing) {
    return refusal(LearnRefusal::noRepeatedLinks, page.url() + ": no selector picks the listing's rows alone");
  }
  FoundListingRows found;
  found.urls = urlsOf(rows);
  found.notes.push_back("catalogue rows: " + std::to_string(rows.size()) + " books like " + pattern + " in \"" +
                        listing->row + "\", each linked by \"" + std::get<CssQuery>(listing->link).selector + "\"");
  findPieces(*listing, page, rows, book, found.notes);
  found.listing = std::move(*listing);
  return found;
}

}  // namespace nc
