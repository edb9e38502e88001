// The TOML form of site profiles as a person meets it: what is written reads back the same and is
// laid out the same every time; every mistake in a hand-edited file is refused with its key and
// line; a document built to exhaust the parser is refused within bounds.
#include "site/profile_toml.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "site/builtin_profile.h"
#include "site/toml_bounds.h"
#include "tests/site/site_profile_fixtures.h"

namespace nc {
namespace {

// Reads the whole file in binary mode, so the byte-for-byte comparison sees the line endings
// exactly as stored.
std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The smallest profile: a site with no catalogue, read through CSS selectors.
const std::vector<std::string> kMinimal = {
    "format_version = 1",                            // 1
    "name = 'mini'",                                 // 2
    "[site]",                                        // 3
    "origins = ['https://example.org']",             // 4
    "[book.chapters]",                               // 5
    "links = { css = 'dd a', attribute = 'href' }",  // 6
    "[chapter]",                                     // 7
    "content = { css = '#content' }",                // 8
};

// The minimal profile with line `line` (1-based) replaced by `text` (which may hold several
// lines), then `appended` at the end.
std::string minimalWith(std::size_t line, const std::string& text, const std::string& appended = "") {
  std::string document;
  for (std::size_t index = 0; index < kMinimal.size(); ++index)
    document += (index + 1 == line ? text : kMinimal[index]) + "\n";
  return document + appended;
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Written, read back and written again: equality shows nothing is lost, and identical text shows
// the layout depends only on the profile.
TEST(ProfileTomlTest, TheBuiltInProfileReadsBackEqualAndIsWrittenTheSameEveryTime) {
  const std::string written = writeProfile(builtinProfile());
  const Result<SiteProfile> read = readProfile(written);
  ASSERT_TRUE(read.isOk()) << read.reason() << "\n" << written;
  EXPECT_EQ(*read, builtinProfile());
  EXPECT_EQ(writeProfile(*read), written);
  // The file a person sees, byte for byte (at a fixed origin).
  EXPECT_EQ(writeProfile(builtinProfileAt("https://novel.example")),
            fileText(NC_SITE_TEST_DATA "/builtin_profile.toml"));
}

// The profile is validated first, so a failure below lies in writing or reading, not in the
// profile itself.
TEST(ProfileTomlTest, EveryFieldAndAnyTextReadsBackEqual) {
  SiteProfile profile = htmlSiteProfile();
  // Quotes, backslashes, control characters and characters beyond ASCII in strings.
  profile.name = "It's \"the\" site\t\\ 小说\n\x01\x7f";
  profile.catalogue.categories[0].name = "'玄幻'";
  profile.chapter.removeLines = {"^\\s*'.*'$", "a\"b", "\\d+"};
  profile.chapter.title = RegexQuery{"<h1>(.*?)</h1>", 0};
  profile.book.intro = CssQuery{"#intro", "", "^简介[：:]'(.*)'$"};
  profile.catalogue.nextPage = CssQuery{"a.next", "href", "\\?page=\\d+$"};
  ASSERT_TRUE(profile.validate().isOk()) << profile.validate().reason();
  const std::string written = writeProfile(profile);
  const Result<SiteProfile> read = readProfile(written);
  ASSERT_TRUE(read.isOk()) << read.reason() << "\n" << written;
  EXPECT_EQ(*read, profile);
  EXPECT_EQ(writeProfile(*read), written);
}

// The title line is added after the content line in [chapter]. Content has no pattern and must be
// written without a pattern key; the title has one and keeps it inline.
TEST(ProfileTomlTest, ACssPatternIsWrittenBesideItsSelectorOnlyWhenSet) {
  const Result<SiteProfile> read = readProfile(
      minimalWith(8, "content = { css = '#content' }\ntitle = { css = 'h1', pattern = '^(.*?)（\\d+/\\d+）$' }"));
  ASSERT_TRUE(read.isOk()) << read.reason();
  EXPECT_EQ(read->chapter.title, Extractor(CssQuery{"h1", "", "^(.*?)（\\d+/\\d+）$"}));
  EXPECT_EQ(read->chapter.content, Extractor(CssQuery{"#content", ""}));
  const std::string written = writeProfile(*read);
  EXPECT_NE(written.find("\ntitle = { css = 'h1', pattern = '^(.*?)（\\d+/\\d+）$' }\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\ncontent = { css = '#content' }\n"), std::string::npos) << written;
}

// The expected value is a default profile with only the four written fields set, so every other
// field must read back as its default.
TEST(ProfileTomlTest, AKeyLeftOutTakesItsDefault) {
  const Result<SiteProfile> read = readProfile(minimalWith(0, ""));
  ASSERT_TRUE(read.isOk()) << read.reason();
  SiteProfile expected;
  expected.name = "mini";
  expected.origins = {"https://example.org"};
  expected.book.chapters.links = CssQuery{"dd a", "href"};
  expected.chapter.content = CssQuery{"#content", ""};
  EXPECT_EQ(*read, expected);
}

TEST(ProfileTomlTest, MistakesAreRefusedWithTheirKeyAndLine) {
  const std::string oneMethod =
      "give one of { css = ... }, { regex = ... }, { from = ..., to = ... } or { meta = ... }";
  const std::string json = "[catalogue.json]\nurl = 'url'\n";  // lines 9 and 10 when appended
  const struct {
    std::string document;
    std::string reason;  // the whole reason when it ends in "\n", else its start
  } cases[] = {
      // Syntax, as the parser reports it.
      {minimalWith(2, "name = "), "line 2: "},
      {minimalWith(2, "name = 'a'\nname = 'b'"), "line 3: "},
      {minimalWith(2, "name = 'caf\xe9'"), "line 2: "},
      // The format version.
      {minimalWith(1, "format_version = 2"),
       "line 1: format_version: 2 is not a format this program reads (it reads 1)\n"},
      {minimalWith(1, "# no version"), "format_version: missing: this program reads format 1\n"},
      {minimalWith(1, "format_version = '1'"), "line 1: format_version: expected an integer, found a string\n"},
      // Unknown keys, wherever they are.
      {minimalWith(0, "", "colour = 1\n"),
       "line 9: chapter.colour: unknown key (known here: title, content, remove, remove_lines, next_part)\n"},
      {minimalWith(4, "origins = ['https://example.org']\nencodings = 'gbk'"),
       "line 5: site.encodings: unknown key (known here: origins, allowed_hosts, encoding)\n"},
      {minimalWith(0, "", "[cataloge]\n"),
       "line 9: cataloge: unknown key (known here: format_version, name, site, "
       "politeness, catalogue, book, chapter)\n"},
      {minimalWith(0, "", "[[catalogue.category]]\nnmae = 'A'\n"),
       "line 10: catalogue.category[0].nmae: unknown key (known here: key, name, listing, referer)\n"},
      {minimalWith(8, "content = { css = '#content', group = 2 }"),
       "line 8: chapter.content.group: unknown key (known here: css, attribute, pattern)\n"},
      {minimalWith(8, "content = { regex = '(x)', pattern = 'y' }"),
       "line 8: chapter.content.pattern: unknown key (known here: regex, group)\n"},
      // Wrong types.
      {minimalWith(2, "name = 5"), "line 2: name: expected a string, found an integer\n"},
      {minimalWith(4, "origins = 'https://example.org'"),
       "line 4: site.origins: expected an array of strings, found a string\n"},
      {minimalWith(4, "origins = ['https://example.org', 7]"),
       "line 4: site.origins[1]: expected a string, found an integer\n"},
      {minimalWith(8, "content = '#content'"), "line 8: chapter.content: expected a table, found a string\n"},
      {minimalWith(8, "content = { css = '#content', pattern = 5 }"),
       "line 8: chapter.content.pattern: expected a string, found an integer\n"},
      {minimalWith(0, "", "[catalogue]\nend_at_empty_page = 'yes'\n"),
       "line 10: catalogue.end_at_empty_page: expected true or false, found a string\n"},
      {minimalWith(0, "", "[catalogue]\npage_limit = 1.5\n"),
       "line 10: catalogue.page_limit: expected an integer, found a number with a fraction\n"},
      {minimalWith(0, "", "[catalogue]\ncategory = ['a']\n"),
       "line 10: catalogue.category: expected tables ([[catalogue.category]] sections), found an array\n"},
      // Choices and methods.
      {minimalWith(4, "origins = ['https://example.org']\nencoding = 'latin1'"),
       "line 5: site.encoding: \"latin1\" is not one of utf-8, gbk, gb18030, big5, detect\n"},
      {minimalWith(0, "", "[catalogue]\nformat = 'xml'\n"),
       "line 10: catalogue.format: \"xml\" is not one of json, html\n"},
      {minimalWith(0, "", "[catalogue.html]\nrow = 'li'\n"), "line 9: catalogue.html: only with format = \"html\"\n"},
      {minimalWith(8, "content = { css = '#content', regex = 'x' }"), "line 8: chapter.content: " + oneMethod + "\n"},
      {minimalWith(8, "content = { csss = '#content' }"), "line 8: chapter.content: " + oneMethod + "\n"},
      // Numbers out of range.
      {minimalWith(0, "", "[catalogue]\npage_limit = 99999999999\n"),
       "line 10: catalogue.page_limit: 99999999999 is out of range\n"},
      {minimalWith(0, "", "[catalogue]\npage_limit = 0\n"),
       "line 10: catalogue.page_limit: 0 is out of range: from 1 to 10000\n"},
      {minimalWith(0, "", "[politeness]\nconnections = -2\n"),
       "line 10: politeness.connections: -2 is out of range: from 0 to 64\n"},
      {minimalWith(6, "links = { regex = '<a href=\"(.*?)\">', group = 100 }"),
       "line 6: book.chapters.links.group: 100 is out of range: from 0 to 99\n"},
      // What the checks find, at the line of the key or of its table.
      {minimalWith(8, "content = { regex = '(a' }"), "line 8: chapter.content.regex: not a valid regular expression\n"},
      {minimalWith(8, "content = { css = 'p', pattern = '(a' }"),
       "line 8: chapter.content.pattern: not a valid regular expression\n"},
      {minimalWith(8, "title = { css = 'h1' }"), "line 7: chapter.content: missing: give it as "},
      {minimalWith(4, "origins = ['https://example.org/books/']"), "line 4: site.origins[0]: "},
      {minimalWith(4, "origins = []"), "line 4: site.origins: at least one origin is needed\n"},
      {minimalWith(0, "", json + "[[catalogue.category]]\nname = 'A'\nlisting = '/a/'\n"),
       "line 13: catalogue.category[0].listing: has no page placeholder \"{page}\"\n"},
      {minimalWith(0, "", json + "[[catalogue.category]]\nlisting = '/a/{page}'\n"),
       "line 11: catalogue.category[0].name: must not be empty\n"},
      {minimalWith(2, "name = '" + std::string(SiteProfile::kMaxStringBytes + 1, 'x') + "'"),
       "line 2: name: longer than 2048 bytes\n"},
      {minimalWith(0, "",
                   json + repeated("[[catalogue.category]]\nname = 'A'\nlisting = '/a/{page}'\n",
                                   SiteProfile::kMaxCategories + 1)),
       "line 11: catalogue.category: 101 categories, at most 100\n"},
  };
  // A reason ending in "\n" is compared whole by adding "\n" to the actual one; otherwise only its
  // start is checked. The line is that of the offending key, the second of a duplicate, or the
  // table of a missing key.
  for (const auto& c : cases) {
    // The trace is cut to 2000 characters, since the 101-category document is much longer.
    SCOPED_TRACE(c.document.size() < 2000 ? c.document : c.document.substr(0, 2000));
    const Result<SiteProfile> read = readProfile(c.document);
    ASSERT_FALSE(read.isOk());
    if (c.reason.ends_with("\n")) {
      EXPECT_EQ(read.reason() + "\n", c.reason);
    } else {
      EXPECT_EQ(read.reason().rfind(c.reason, 0), 0u) << read.reason();
    }
  }
}

// Nesting that would make the parser recurse once per level, and sheer size, are refused before
// the parser sees them; the same characters inside strings and comments count for nothing.
TEST(ProfileTomlTest, DocumentsBeyondTheBoundsAreRefusedBeforeTheParse) {
  // Each case goes one step past a bound (131072 bytes, 16 levels of nesting, 8 dotted parts) and
  // must be refused with exactly that reason.
  const std::size_t deep = 40000;  // enough to exhaust a thread's stack in the parser
  const struct {
    std::string document;
    std::string reason;
  } cases[] = {
      {std::string(kMaxTomlBytes + 1, '#'), "the file is larger than 131072 bytes"},
      {"x = " + std::string(deep, '[') + std::string(deep, ']'),
       "line 1: arrays or tables nested deeper than 16 levels"},
      {"x = " + repeated("{a=", deep / 2) + "1" + std::string(deep / 2, '}'),
       "line 1: arrays or tables nested deeper than 16 levels"},
      {"\n\nx" + repeated(".x", deep) + " = 1\n", "line 3: a key of more than 8 dotted parts"},
      {"[x" + repeated(".x", deep) + "]\n", "line 1: a key of more than 8 dotted parts"},
      {"x = { " + repeated("y.", deep) + "z = 1 }", "line 1: a key of more than 8 dotted parts"},
      {"'''\n\n'''.x.x.x.x.x.x.x.x.x = 1", "line 3: a key of more than 8 dotted parts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const Result<SiteProfile> read = readProfile(c.document);
    ASSERT_FALSE(read.isOk());
    EXPECT_EQ(read.reason(), c.reason);
  }
  // At the bounds, and with brackets and dots inside strings and comments, the parse goes on.
  const std::string atTheBounds = minimalWith(
      2, "name = '''[[[[[[[[[[[[[[[[[[{{{{{{{{{{{{{{ a.b.c.d.e.f.g.h.i.j.k'''  # [[[[[[[[[[[[[[[[[[ .........",
      "remove = " + std::string(kMaxTomlNesting - 1, '[') + std::string(kMaxTomlNesting - 1, ']') +
          "\n[x.x.x.x.x.x.x.x]\n");
  const Result<SiteProfile> read = readProfile(atTheBounds);
  ASSERT_FALSE(read.isOk());
  EXPECT_EQ(read.reason(), "line 9: chapter.remove[0]: expected a string, found an array");
}

}  // namespace
}  // namespace nc
