// A site profile's checks: every bound and every required piece is refused with the path of the
// key that breaks it, and the profiles that should pass (the built-in, one without a catalogue,
// one of an HTML site) pass.
#include "site/site_profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "site/builtin_profile.h"
#include "tests/site/site_profile_fixtures.h"

namespace nc {
namespace {

// Each validate() in a streamed message is evaluated only when the check fails, so the reason is
// printed just for a failing profile.
TEST(SiteProfileTest, TheBuiltInAnHtmlSiteAndOneWithoutCatalogueAreValid) {
  EXPECT_TRUE(builtinProfile().validate().isOk()) << builtinProfile().validate().reason();
  EXPECT_TRUE(htmlSiteProfile().validate().isOk()) << htmlSiteProfile().validate().reason();
  SiteProfile bookPagesOnly = htmlSiteProfile();
  // Replacing the whole catalogue also resets listing, paging and next-page settings to their
  // defaults, not just the categories.
  bookPagesOnly.catalogue = CatalogueProfile();  // no category: the listing need not be described
  EXPECT_TRUE(bookPagesOnly.validate().isOk()) << bookPagesOnly.validate().reason();
}

// Every case starts from htmlSiteProfile(), which passes on its own in the test above, and makes
// one change. So the refusal and its key path must come from that change.
TEST(SiteProfileTest, EachProblemIsNamedByItsKey) {
  using Change = std::function<void(SiteProfile&)>;
  // One byte over kMaxStringBytes. The expected reasons give that bound as 2048 bytes.
  const std::string tooLong(SiteProfile::kMaxStringBytes + 1, 'x');
  const struct {
    const char* what;
    Change change;
    std::string reason;  // the whole reason when it ends in "\n", else its start
  } cases[] = {
      {"no origin", [](SiteProfile& p) { p.origins.clear(); }, "site.origins: at least one origin is needed\n"},
      {"origin with a path", [](SiteProfile& p) { p.origins[1] = "https://m.example.org/m/"; },
       "site.origins[1]: \"https://m.example.org/m/\" is not an origin like https://host[:port]\n"},
      {"origin of another scheme", [](SiteProfile& p) { p.origins[0] = "ftp://example.org"; }, "site.origins[0]: "},
      {"origin with a user", [](SiteProfile& p) { p.origins[0] = "https://me@example.org"; }, "site.origins[0]: "},
      {"too many origins", [](SiteProfile& p) { p.origins.resize(SiteProfile::kMaxOrigins + 1, "https://a.b"); },
       "site.origins: 9 origins, at most 8\n"},
      {"allowed host with a path", [](SiteProfile& p) { p.allowedHosts = {"img.example.org/x"}; },
       "site.allowed_hosts[0]: "},
      {"over-long name", [&](SiteProfile& p) { p.name = tooLong; }, "name: longer than 2048 bytes\n"},
      {"name not UTF-8", [](SiteProfile& p) { p.name = "caf\xe9"; }, "name: not UTF-8 text\n"},
      {"delay", [](SiteProfile& p) { p.politeness.delayMs = -1; },
       "politeness.delay_ms: -1 is out of range: from 0 to 600000\n"},
      {"connections", [](SiteProfile& p) { p.politeness.connections = 65; }, "politeness.connections: 65 is out"},
      {"listing without placeholder",
       [](SiteProfile& p) {
         p.catalogue.paging = ListingPaging::byNumber;
         p.catalogue.nextPage = std::monostate{};
         p.catalogue.categories[0].listing = "/fantasy/?page={page}";
       },
       "catalogue.category[1].listing: has no page placeholder \"{page}\"\n"},
      {"next link without selector", [](SiteProfile& p) { p.catalogue.nextPage = std::monostate{}; },
       "catalogue.next_page: missing"},
      {"next link with paging by number", [](SiteProfile& p) { p.catalogue.paging = ListingPaging::byNumber; },
       "catalogue.next_page: only with pages = \"next_link\"\n"},
      {"listing on another host", [](SiteProfile& p) { p.catalogue.categories[1].listing = "https://evil.example/"; },
       "catalogue.category[1].listing: its host evil.example is neither an origin's nor an allowed host\n"},
      {"listing neither path nor URL", [](SiteProfile& p) { p.catalogue.categories[0].listing = "fantasy/"; },
       "catalogue.category[0].listing: neither a path"},
      {"referer on another host", [](SiteProfile& p) { p.catalogue.categories[0].referer = "http://x.example/"; },
       "catalogue.category[0].referer: its host"},
      {"category without name", [](SiteProfile& p) { p.catalogue.categories[1].name.clear(); },
       "catalogue.category[1].name: must not be empty\n"},
      {"key with a blank", [](SiteProfile& p) { p.catalogue.categories[0].key = "fan tasy"; },
       "catalogue.category[0].key: \"fan tasy\" is not made of ASCII letters, digits, - and _ only\n"},
      {"key twice", [](SiteProfile& p) { p.catalogue.categories[1].key = "fantasy"; },
       "catalogue.category[1].key: \"fantasy\" names an earlier category too\n"},
      {"too many categories",
       [](SiteProfile& p) {
         // From 2 categories up to 101 copies of the one with an empty key. The expected reason is
         // the count, 101 against kMaxCategories.
         p.catalogue.categories.resize(SiteProfile::kMaxCategories + 1, p.catalogue.categories[1]);
       },
       "catalogue.category: 101 categories, at most 100\n"},
      {"page limit 0", [](SiteProfile& p) { p.catalogue.pageLimit = 0; },
       "catalogue.page_limit: 0 is out of range: from 1 to 10000\n"},
      {"negative first page", [](SiteProfile& p) { p.catalogue.firstPage = -1; }, "catalogue.first_page: -1 is out"},
      {"HTML listing without row", [](SiteProfile& p) { std::get<HtmlListing>(p.catalogue.listing).row.clear(); },
       "catalogue.html.row: must not be empty\n"},
      {"HTML listing without link",
       [](SiteProfile& p) { std::get<HtmlListing>(p.catalogue.listing).link = std::monostate{}; },
       "catalogue.html.link: missing"},
      {"JSON listing without url member", [](SiteProfile& p) { p.catalogue.listing = JsonListing{}; },
       "catalogue.json.url: must not be empty\n"},
      {"empty selector",
       [](SiteProfile& p) {
         p.book.intro = CssQuery{"", ""};
       },
       "book.intro.css: must not be empty\n"},
      {"empty meta name", [](SiteProfile& p) { p.book.title = MetaTag{""}; }, "book.title.meta: must not be empty\n"},
      {"no chapter links", [](SiteProfile& p) { p.book.chapters.links = std::monostate{}; },
       "book.chapters.links: missing"},
      {"over-long block", [&](SiteProfile& p) { p.book.chapters.block = tooLong; }, "book.chapters.block: longer"},
      {"regex group out of range",
       [](SiteProfile& p) {
         // The pattern has one group, yet the refusal reports the fixed range 0 to 99, not the
         // group count.
         p.book.chapters.links = RegexQuery{"(a)", 100};
       },
       "book.chapters.links.group: 100 is out of range: from 0 to 99\n"},
      {"pattern that does not compile",
       [](SiteProfile& p) {
         // An unclosed group. The key path ends in .regex, naming the field inside the query
         // rather than the query alone.
         p.book.chapterTotal = RegexQuery{"(第", 1};
       },
       "book.chapter_total.regex: not a valid regular expression\n"},
      {"CSS pattern that does not compile",
       [](SiteProfile& p) {
         // The third CssQuery member is a pattern, checked as a regular expression under the
         // .pattern key.
         p.chapter.title = CssQuery{"h1", "", "(第"};
       },
       "chapter.title.pattern: not a valid regular expression\n"},
      {"over-long CSS pattern",
       [&](SiteProfile& p) {
         p.chapter.title = CssQuery{"h1", "", tooLong};
       },
       "chapter.title.pattern: longer than 2048 bytes\n"},
      {"no chapter content", [](SiteProfile& p) { p.chapter.content = std::monostate{}; },
       "chapter.content: missing: give it as { css = ... }, { regex = ... }, { from = ..., to = ... } or { meta = ... "
       "}\n"},
      {"marker without end",
       [](SiteProfile& p) {
         // An empty end marker is refused under .to, even though the start marker is set.
         p.chapter.nextPart = BetweenMarkers{"<a>", ""};
       },
       "chapter.next_part.to: must not be empty\n"},
      {"empty remove selector", [](SiteProfile& p) { p.chapter.removeElements.push_back(""); },
       "chapter.remove[2]: must not be empty\n"},
      {"too many remove selectors",
       [](SiteProfile& p) { p.chapter.removeElements.resize(SiteProfile::kMaxRemovals + 1, "p"); },
       "chapter.remove: 65 selectors, at most 64\n"},
      {"line pattern that does not compile", [](SiteProfile& p) { p.chapter.removeLines[1] = "a)"; },
       "chapter.remove_lines[1]: not a valid regular expression\n"},
  };
  // ASSERT_FALSE ends the whole test at the first changed profile that still passes, so the cases
  // after it are not run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SiteProfile profile = htmlSiteProfile();
    c.change(profile);
    const Status status = profile.validate();
    ASSERT_FALSE(status.isOk());
    // A reason ending in a newline is an exact match: the newline is added to the actual reason
    // before comparing. Otherwise rfind(..., 0) == 0 checks only that the reason starts with the
    // expected text.
    if (c.reason.ends_with("\n")) {
      EXPECT_EQ(status.reason() + "\n", c.reason);
    } else {
      EXPECT_EQ(status.reason().rfind(c.reason, 0), 0u) << status.reason();
    }
  }
}

}  // namespace
}  // namespace nc
