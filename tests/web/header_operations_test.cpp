/*
 * Tests the code page 936 text helpers behind request headers and cookies. They cover splitting
 * and searching that step over double-byte characters, trimming, header-name capitalisation,
 * reading the name and value of a header line, and case-insensitive prefix checks. They also cover
 * the cookie merge, which keeps newer values first and drops deleted and repeated names.
 */
#include "web/header_operations.h"

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace nc {
namespace {

// Turns a UTF-8 literal into code page 936 Text, so that cases can be written in readable Chinese.
Text t(const char* utf8) {
  return utf8ToText(utf8);
}

// Empty input gives no pieces at all. A leading separator gives an empty first piece and a doubled
// one keeps an empty middle piece, but a trailing separator adds nothing.
TEST(HeaderOperationsTest, SplittingKeepsInnerEmptyPiecesOnly) {
  struct Case {
    const char* text;
    std::vector<Text> pieces;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {Text("a")}},
      {"a; b", {Text("a"), Text("b")}},
      {"a; ; b", {Text("a"), Text(), Text("b")}},
      {"; a", {Text(), Text("a")}},
      {"a; ", {Text("a")}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitText(c.text, "; "), c.pieces) << c.text;
}

// Comparing single bytes would match the trail byte at index 1. findText steps two bytes past a
// lead byte, so it finds the real "a" at 2 and gives kNotFound when only a trail byte matches.
TEST(HeaderOperationsTest, SearchesStepOverDoubleByteCharacters) {
  // "\xB0\x61" is one double-byte character whose trail byte is "a".
  EXPECT_EQ(findText("\xB0\x61"
                     "a",
                     "a"),
            2u);
  EXPECT_EQ(findText("\xB0\x61", "a"), kNotFound);
  EXPECT_EQ(findTextIgnoreCase("xCOOKIE:", "cookie:"), 1u);
}

// Only spaces and the full-width space pair A1 A1 are trimmed, while tabs and newlines stay.
TEST(HeaderOperationsTest, TrimRemovesBlanksAndFullWidthSpaces) {
  EXPECT_EQ(trimText("  a b  "), "a b");
  EXPECT_EQ(trimText("\xA1\xA1 a\xA1\xA1"), "a");
  EXPECT_EQ(trimText("\ta\n"), "\ta\n");
  EXPECT_EQ(trimText("   "), "");
}

// Each name gets a capital at its start and after every hyphen, stepping over double-byte
// characters; values are left untouched. Lines without a colon are dropped, along with the
// trailing CRLF. capitaliseFirst leaves a leading digit as it is.
TEST(HeaderOperationsTest, NormaliseHeaders) {
  struct Case {
    Text block;
    Text normalised;
  };
  const Case cases[] = {
      {Text("user-agent: x\r\naccept-encoding: identity\r\n"), Text("User-Agent: x\r\nAccept-Encoding: identity")},
      {Text("Referer:https://a.b/c"), Text("Referer:https://a.b/c")},
      {Text("no colon here\r\nx-y-z: v"), Text("X-Y-Z: v")},
      {Text("x-: v"), Text("X-: v")},
      {t("中-a: v"), t("中-A: v")},
      {Text("content-type: text/x-value"), Text("Content-Type: text/x-value")},
      {Text("nothing"), Text()},
      {Text(), Text()},
  };
  for (const Case& c : cases) EXPECT_EQ(normaliseHeaders(c.block), c.normalised) << c.block;
  EXPECT_EQ(capitaliseFirst("abc"), "Abc");
  EXPECT_EQ(capitaliseFirst("1bc"), "1bc");
}

// headerValue needs ": " after the name, so "Connection:keep-alive" gives empty. textAfterLast
// gives empty, not the whole text, when the separator is absent.
TEST(HeaderOperationsTest, HeaderValueAndTextAfterLast) {
  EXPECT_EQ(headerValue("Host: h\r\nConnection: keep-alive", "Connection"), "keep-alive");
  EXPECT_EQ(headerValue("Connection:keep-alive", "Connection"), "");
  EXPECT_EQ(headerValue("Host: h", "Connection"), "");
  EXPECT_EQ(textAfterLast("a=b=c", "="), "c");
  EXPECT_EQ(textAfterLast("abc", "x"), "");
}

// Spaces around the name, the colon and the value are trimmed, but a leading tab stays. Since the
// split happens at the first colon, a URL value keeps its own colon.
TEST(HeaderOperationsTest, HeaderLineNameAndValue) {
  EXPECT_EQ(headerLineName("  Accept :  */* "), "Accept");
  EXPECT_EQ(headerLineValue("  Accept :  */* "), "*/*");
  EXPECT_EQ(headerLineValue("Referer: https://x/y"), "https://x/y");
  EXPECT_EQ(headerLineName("no colon"), "");
  EXPECT_EQ(headerLineValue("no colon"), "");
  EXPECT_EQ(headerLineName("\tTab: v"), "\tTab");
}

// "Location:/x" fails because the space belongs to the prefix. An empty prefix matches anything,
// and bytes above 0x7F are compared exactly.
TEST(HeaderOperationsTest, StartsWithIgnoreCaseComparesOnlyTheFrontLetters) {
  struct Case {
    std::string_view text;
    std::string_view prefix;
    bool starts;
  };
  const Case cases[] = {
      {"SET-COOKIE: a=1;", "set-cookie:", true},
      {"Location: /x", "location: ", true},
      {"Location:/x", "Location: ", false},
      {"xLocation: /x", "Location: ", false},
      {"Loc", "Location: ", false},
      {"anything", "", true},
      {"\xC1\xD2", "\xE1\xF2", false},  // only ASCII letters fold
  };
  for (const Case& c : cases) EXPECT_EQ(startsWithIgnoreCase(c.text, c.prefix), c.starts) << c.text;
}

// The status line and the X-Set-Cookie line give nothing. Each value that is kept is cut at its
// first ";" and trimmed.
TEST(HeaderOperationsTest, ExtractSetCookiesKeepsOnlyNameValueParts) {
  std::vector<Text> lines = {Text("HTTP/1.1 200 OK"), Text("Set-Cookie: a=1; path=/"), Text("SET-COOKIE: b=2"),
                             Text("set-cookie:  c=3 ; expires=Thu, 01 Jan 2037 00:00:00 GMT"),
                             Text("X-Set-Cookie: d=4;")};
  EXPECT_EQ(extractSetCookies(lines), "a=1; c=3");
  EXPECT_EQ(extractSetCookies({}), "");
}

// New cookies come first, followed by old ones whose names are not among them. A "deleted" value
// removes its name, and for a repeated name the first item wins. The result is also written back
// into the first argument.
TEST(HeaderOperationsTest, MergeCookieText) {
  struct Case {
    Text oldCookies;
    Text newCookies;
    Text merged;
  };
  const Case cases[] = {
      {Text("a=1; b=2"), Text("b=3; c=4"), Text("b=3; c=4; a=1")},
      {Text("a=1; b=2"), Text("a=deleted"), Text("b=2")},
      {Text("a=1;"), Text(), Text("a=1")},
      {Text("a=1; a=2"), Text(), Text("a=1")},
      {Text(), Text("x=1; x=1"), Text("x=1")},
      {Text("  a=1  "), Text("  "), Text("a=1")},
  };
  for (const Case& c : cases) {
    Text oldCookies = c.oldCookies;
    Text newCookies = c.newCookies;
    EXPECT_EQ(mergeCookieText(oldCookies, newCookies), c.merged) << c.oldCookies << " + " << c.newCookies;
    EXPECT_EQ(oldCookies, c.merged);
  }
}

// cookieName trims around the name and takes the whole item when there is no "=". hasCookieNamed
// is case-sensitive. indexOfItem counts from 1 and gives -1 when the item is absent.
TEST(HeaderOperationsTest, CookieItemsAndDuplicates) {
  EXPECT_EQ(cookieName(" a = 1"), "a");
  EXPECT_EQ(cookieName(" flag "), "flag");
  EXPECT_TRUE(hasCookieNamed({Text("a=1"), Text("b=2")}, "b"));
  EXPECT_FALSE(hasCookieNamed({Text("a=1")}, "A"));
  EXPECT_EQ(removeDuplicateItems("a; b; a; c", "; "), "a; b; c");
  EXPECT_EQ(removeDuplicateItems("", "; "), "");
  EXPECT_EQ(indexOfItem({Text("x"), Text("y")}, "y"), 2);
  EXPECT_EQ(indexOfItem({Text("x"), Text("y")}, "z"), -1);
}

}  // namespace
}  // namespace nc
