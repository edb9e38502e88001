/*
 * Checks a SiteProfile against the bounds declared in SiteProfile and reports the first key that
 * breaks one. validate() builds a ProfileCheck over the profile and runs its sections in TOML
 * order: site, politeness, catalogue with its categories, book, then chapter. Every check reports
 * through fail(), which keeps only the first message, so later checks may still run but change
 * nothing. Loops over lists stop as soon as something has failed. The path strings passed along
 * are the TOML keys, with list items named by indexed().
 */
#include "site/site_profile.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "script/utf8_regex.h"
#include "text/valid_utf8.h"
#include "web/url_parts.h"

namespace nc {
namespace {

constexpr std::string_view kHttpScheme = "http://";
constexpr std::string_view kHttpsScheme = "https://";

// Names a list item by its TOML path: indexed("site.origins", 2) gives "site.origins[2]".
std::string indexed(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

bool isAbsoluteUrl(std::string_view url) {
  return url.starts_with(kHttpScheme) || url.starts_with(kHttpsScheme);
}

// Scheme and authority only: "https://host[:port]".
bool isBareOrigin(const std::string& origin) {
  // The scheme test comes first so that the find("://") below always finds the separator.
  if (!isAbsoluteUrl(origin)) return false;
  const UrlParts parts = parseHttpUrl(origin);
  const std::string_view authority = std::string_view(origin).substr(origin.find("://") + 3);
  return parts.valid() && !parts.hasUserInfo && authority.find_first_of("/?#") == std::string_view::npos;
}

bool isHostName(std::string_view host) {
  // Besides letters, digits, dots and hyphens, a colon and brackets are let through so that a port
  // ("img.example.org:8080") or a bracketed address can appear; an empty name is refused.
  return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
  });
}

bool isCommandLineKey(std::string_view key) {
  // An empty key passes, since all_of over nothing is true; categories() relies on this to let a
  // key stay empty.
  return std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

// The checks of one profile, in the order of its TOML form; keeps the first failure.
class ProfileCheck {
 public:
  // Holds a reference, so the profile must outlive the check; first_ is never cleared, so a second
  // run() returns the first run's result.
  explicit ProfileCheck(const SiteProfile& profile) : profile_(profile) {}

  Status run() {
    site();
    range("politeness.delay_ms", profile_.politeness.delayMs, 0, SiteProfile::kMaxDelayMs);
    range("politeness.connections", profile_.politeness.connections, 0, SiteProfile::kMaxConnections);
    catalogue();
    book();
    chapter();
    return first_;
  }

 private:
  bool failed() const { return !first_.isOk(); }

  void fail(const std::string& path, const std::string& what) {
    // Later failures are dropped, so the message always names the earliest key in check order.
    if (!failed()) first_ = Status::failure(path + ": " + what);
  }

  // Bounded UTF-8; not empty when `required`.
  void text(const std::string& path, const std::string& value, bool required) {
    // Checks go empty, then length in bytes (not characters), then UTF-8; each earlier failure
    // returns before the next test.
    if (required && value.empty()) return fail(path, "must not be empty");
    if (value.size() > SiteProfile::kMaxStringBytes)
      return fail(path, "longer than " + std::to_string(SiteProfile::kMaxStringBytes) + " bytes");
    if (ValidUtf8(value).repaired()) fail(path, "not UTF-8 text");
  }

  // Both bounds are inclusive: with 0 and 64, both 0 and 64 pass and 65 gives "65 is out of range:
  // from 0 to 64".
  void range(const std::string& path, long long value, long long least, long long most) {
    if (value < least || value > most)
      fail(path,
           std::to_string(value) + " is out of range: from " + std::to_string(least) + " to " + std::to_string(most));
  }

  void count(const std::string& path, std::size_t size, std::size_t most, const char* what) {
    // Example: nine origins give "site.origins: 9 origins, at most 8".
    if (size > most) fail(path, std::to_string(size) + " " + what + ", at most " + std::to_string(most));
  }

  void pattern(const std::string& path, const std::string& value) {
    text(path, value, true);
    // The expression is compiled only after the text checks passed, so a pattern that is too long
    // or not UTF-8 is reported as such, not as a bad expression.
    if (!failed() && !Utf8Regex(value).valid()) fail(path, "not a valid regular expression");
  }

  // A path on the first origin, or an absolute URL on an origin or an allowed host.
  void url(const std::string& path, const std::string& value, bool required) {
    text(path, value, required);
    // An empty optional value and any path beginning with "/" stop here; a path gets no host check
    // because it is joined to the first origin.
    if (failed() || value.empty() || value.starts_with("/")) return;
    if (!isAbsoluteUrl(value)) return fail(path, "neither a path (\"/...\") nor an http(s) URL");
    const UrlParts parts = parseHttpUrl(withPageNumber(value));
    if (!parts.valid() || parts.hasUserInfo) return fail(path, "not a valid URL");
    for (const std::string& origin : profile_.origins) {
      // Origins are compared by host alone, so any origin with the same host accepts the URL.
      if (parseHttpUrl(origin).host == parts.host) return;
    }
    for (const std::string& host : profile_.allowedHosts) {
      // An allowed-host entry matches when it is the parsed host itself or that host followed by
      // ":" and a port, as "img.example.org:8080" does for host "img.example.org".
      if (host == parts.host || host.starts_with(parts.host + ":")) return;
    }
    fail(path, "its host " + parts.host + " is neither an origin's nor an allowed host");
  }

  // `url` as the first page's: the placeholder replaced by a number.
  std::string withPageNumber(std::string url) const {
    const std::string& placeholder = profile_.catalogue.pagePlaceholder;
    if (placeholder.empty()) return url;
    // Every occurrence is replaced, the search resuming one past each replacement:
    // "/l?p={page}&q={page}" becomes "/l?p=1&q=1".
    for (std::size_t at = url.find(placeholder); at != std::string::npos; at = url.find(placeholder, at + 1))
      url.replace(at, placeholder.size(), "1");
    return url;
  }

  void extractor(const std::string& path, const Extractor& value, bool required) {
    // Each alternative checks its own fields under its TOML sub-key; a CSS pattern is checked only
    // when set, since empty means each value whole.
    if (const auto* css = std::get_if<CssQuery>(&value)) {
      text(path + ".css", css->selector, true);
      text(path + ".attribute", css->attribute, false);
      if (!css->pattern.empty()) pattern(path + ".pattern", css->pattern);
    } else if (const auto* regex = std::get_if<RegexQuery>(&value)) {
      pattern(path + ".regex", regex->pattern);
      // Group 0 is allowed and stands for the whole match.
      range(path + ".group", regex->group, 0, SiteProfile::kMaxRegexGroup);
    } else if (const auto* between = std::get_if<BetweenMarkers>(&value)) {
      text(path + ".from", between->start, true);
      text(path + ".to", between->end, true);
    } else if (const auto* meta = std::get_if<MetaTag>(&value)) {
      text(path + ".meta", meta->name, true);
    } else if (required) {
      fail(path, "missing: give it as { css = ... }, { regex = ... }, { from = ..., to = ... } or { meta = ... }");
    }
  }

  void site() {
    text("name", profile_.name, false);
    const std::vector<std::string>& origins = profile_.origins;
    // With no origins the rest of site() is skipped, since every later check there would be
    // dropped anyway.
    if (origins.empty()) return fail("site.origins", "at least one origin is needed");
    count("site.origins", origins.size(), SiteProfile::kMaxOrigins, "origins");
    // The count check runs first; when it fails, the loop does not start.
    for (std::size_t index = 0; index < origins.size() && !failed(); ++index) {
      text(indexed("site.origins", index), origins[index], true);
      if (!failed() && !isBareOrigin(origins[index]))
        fail(indexed("site.origins", index), "\"" + origins[index] + "\" is not an origin like https://host[:port]");
    }
    const std::vector<std::string>& hosts = profile_.allowedHosts;
    count("site.allowed_hosts", hosts.size(), SiteProfile::kMaxAllowedHosts, "hosts");
    for (std::size_t index = 0; index < hosts.size() && !failed(); ++index) {
      text(indexed("site.allowed_hosts", index), hosts[index], true);
      if (!failed() && !isHostName(hosts[index]))
        fail(indexed("site.allowed_hosts", index), "\"" + hosts[index] + "\" is not a host name like img.example.org");
    }
    // Enum values are checked as integers so that a value cast from out-of-range input is caught,
    // with detect taken as the last enumerator.
    range("site.encoding", static_cast<int>(profile_.encoding), 0, static_cast<int>(PageEncoding::detect));
  }

  void catalogue() {
    const CatalogueProfile& catalogue = profile_.catalogue;
    // A profile with no categories has no catalogue, so the listing fields become optional; the
    // page bounds still apply.
    const bool used = !catalogue.categories.empty();
    const bool byNumber = catalogue.paging == ListingPaging::byNumber;
    range("catalogue.pages", static_cast<int>(catalogue.paging), 0, static_cast<int>(ListingPaging::nextLink));
    // The placeholder is needed only for numbered paging, and the next-page link below only for
    // next-link paging.
    text("catalogue.page_placeholder", catalogue.pagePlaceholder, used && byNumber);
    extractor("catalogue.next_page", catalogue.nextPage, used && !byNumber);
    // A next-page link together with numbered paging is an error even when there are no
    // categories.
    if (byNumber && isSet(catalogue.nextPage)) fail("catalogue.next_page", "only with pages = \"next_link\"");
    range("catalogue.first_page", catalogue.firstPage, 0, SiteProfile::kMaxFirstPage);
    // The page limit starts at 1: zero pages is refused.
    range("catalogue.page_limit", catalogue.pageLimit, 1, SiteProfile::kMaxPageLimit);
    // The listing variant has only these two alternatives, so whatever is not JSON is HTML and the
    // std::get below cannot throw.
    if (const auto* json = std::get_if<JsonListing>(&catalogue.listing)) {
      text("catalogue.json.rows", json->rows, false);
      text("catalogue.json.url", json->url, used);
      text("catalogue.json.title", json->title, false);
      text("catalogue.json.author", json->author, false);
      text("catalogue.json.intro", json->intro, false);
    } else {
      const HtmlListing& html = std::get<HtmlListing>(catalogue.listing);
      text("catalogue.html.row", html.row, used);
      extractor("catalogue.html.link", html.link, used);
      extractor("catalogue.html.title", html.title, false);
      extractor("catalogue.html.author", html.author, false);
      extractor("catalogue.html.intro", html.intro, false);
    }
    // Categories come last so that their listing checks can rely on the paging fields checked
    // above.
    categories();
  }

  void categories() {
    const CatalogueProfile& catalogue = profile_.catalogue;
    count("catalogue.category", catalogue.categories.size(), SiteProfile::kMaxCategories, "categories");
    std::set<std::string> keys;
    for (std::size_t index = 0; index < catalogue.categories.size() && !failed(); ++index) {
      const Category& category = catalogue.categories[index];
      const std::string path = indexed("catalogue.category", index);
      text(path + ".key", category.key, false);
      if (!failed() && !isCommandLineKey(category.key))
        fail(path + ".key", "\"" + category.key + "\" is not made of ASCII letters, digits, - and _ only");
      // Empty keys skip the duplicate test, so several categories may leave the key empty; "wuxia"
      // given twice fails at the second.
      if (!failed() && !category.key.empty() && !keys.insert(category.key).second)
        fail(path + ".key", "\"" + category.key + "\" names an earlier category too");
      text(path + ".name", category.name, true);
      url(path + ".listing", category.listing, true);
      // Under numbered paging each listing must hold the placeholder; catalogue() has already
      // required the placeholder to be non-empty, and a failure there keeps this loop from
      // running.
      if (!failed() && catalogue.paging == ListingPaging::byNumber &&
          category.listing.find(catalogue.pagePlaceholder) == std::string::npos)
        fail(path + ".listing", "has no page placeholder \"" + catalogue.pagePlaceholder + "\"");
      url(path + ".referer", category.referer, false);
    }
  }

  void book() {
    const BookPageProfile& book = profile_.book;
    extractor("book.title", book.title, false);
    extractor("book.author", book.author, false);
    extractor("book.intro", book.intro, false);
    extractor("book.cover", book.cover, false);
    extractor("book.chapter_total", book.chapterTotal, false);
    // Among the book page's extractors only the chapter links are required.
    extractor("book.chapters.links", book.chapters.links, true);
    text("book.chapters.block", book.chapters.block, false);
    range("book.chapters.pick", static_cast<int>(book.chapters.pick), 0, static_cast<int>(ChapterBlockPick::largest));
    extractor("book.chapters.next_page", book.chapters.nextPage, false);
  }

  void chapter() {
    const ChapterPageProfile& chapter = profile_.chapter;
    extractor("chapter.title", chapter.title, false);
    extractor("chapter.content", chapter.content, true);
    // Each remove list is bounded on its own, by the same limit.
    count("chapter.remove", chapter.removeElements.size(), SiteProfile::kMaxRemovals, "selectors");
    for (std::size_t index = 0; index < chapter.removeElements.size() && !failed(); ++index)
      text(indexed("chapter.remove", index), chapter.removeElements[index], true);
    count("chapter.remove_lines", chapter.removeLines.size(), SiteProfile::kMaxRemovals, "patterns");
    for (std::size_t index = 0; index < chapter.removeLines.size() && !failed(); ++index)
      pattern(indexed("chapter.remove_lines", index), chapter.removeLines[index]);
    extractor("chapter.next_part", chapter.nextPart, false);
  }

  const SiteProfile& profile_;
  Status first_;
};

}  // namespace

// Runs a fresh check on each call, so validate() keeps no state between calls.
Status SiteProfile::validate() const {
  return ProfileCheck(*this).run();
}

}  // namespace nc
