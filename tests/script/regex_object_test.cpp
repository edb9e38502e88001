/*
 * Tests RegexObject, which keeps the results of its last execute call. execute compiles the
 * pattern, collects the matches over a Text subject and returns false when the pattern does not
 * compile; matchCount, matchText, subMatchText and replace then read the stored matches. Matches
 * and groups count from 1, and an index out of range gives empty text. By default case is ignored,
 * ^ and $ work per line and every match is found. Positions are byte offsets into the subject.
 */
#include "script/regex_object.h"

#include <gtest/gtest.h>

#include <string>

#include "text/code_page.h"

namespace nc {
namespace {

Text t(const char* utf8) {
  return utf8ToText(utf8);
}

constexpr AsciiLiteral kLinkPattern{"<a href =\"(.*?)\">"};
constexpr AsciiLiteral kParagraphPattern{"<br /><br />(.*?)<br /><br />"};

TEST(RegexObjectTest, FreshObjectHasNothing) {
  RegexObject regex;
  EXPECT_EQ(regex.matchCount(), 0);
  EXPECT_EQ(regex.subMatchCount(), 0);
  EXPECT_EQ(regex.matchText(1), "");
  EXPECT_EQ(regex.pattern(), "");
  EXPECT_EQ(regex.replace(Text("x")), "");
}

TEST(RegexObjectTest, LinksAreFoundInOrderRegardlessOfCase) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute(kLinkPattern, Text("<a href =\"/b/1.html\">one</a>\n<A HREF =\"/b/2.html\">two</A>"
                                               "<a href =\"/b/3.html\" class=\"x\"><a href =\"/b/4.html\">")));
  ASSERT_EQ(regex.matchCount(), 4);
  EXPECT_EQ(regex.subMatchText(1, 1), "/b/1.html");
  EXPECT_EQ(regex.subMatchText(2, 1), "/b/2.html");
  // The lazy group runs to the first quote that is directly followed by ">".
  EXPECT_EQ(regex.subMatchText(3, 1), "/b/3.html\" class=\"x");
  EXPECT_EQ(regex.subMatchText(4, 1), "/b/4.html");
  EXPECT_EQ(regex.subMatchCount(), 1);
}

TEST(RegexObjectTest, IndexesOutOfRangeGiveEmptyText) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute("(a)(b)?", Text("a a")));
  ASSERT_EQ(regex.matchCount(), 2);
  struct Case {
    int match;
    int group;
  };
  // Match 0, -1 and 3 lie outside the two matches, and group 0, -2 and 3 lie outside the pattern.
  // Group 2 exists but took no part, since neither "a" is followed by "b".
  for (const Case& c : {Case{0, 1}, Case{-1, 1}, Case{3, 1}, Case{1, 0}, Case{1, 3}, Case{1, -2}, Case{1, 2}}) {
    EXPECT_EQ(regex.subMatchText(c.match, c.group), "") << c.match << "," << c.group;
  }
  EXPECT_EQ(regex.matchText(0), "");
  EXPECT_EQ(regex.matchText(3), "");
  EXPECT_EQ(regex.matchText(2), "a");
}

// The third paragraph has a line feed inside it, and "." does not take one, so only two paragraphs
// match.
TEST(RegexObjectTest, ParagraphsDoNotCrossLineFeedsOrOverlap) {
  RegexObject regex;
  Text page = t("<br /><br />第一段<br /><br />\n<br /><br />第二段<br /><br />\n<br /><br />跨\n行<br /><br />");
  ASSERT_TRUE(regex.execute(kParagraphPattern, page));
  ASSERT_EQ(regex.matchCount(), 2);
  EXPECT_EQ(regex.subMatchText(1, 1), t("第一段"));
  EXPECT_EQ(regex.subMatchText(2, 1), t("第二段"));

  ASSERT_TRUE(regex.execute(kParagraphPattern, Text("<br /><br />a<br /><br />b<br /><br />c<br /><br />")));
  ASSERT_EQ(regex.matchCount(), 2);  // the closing marker of one match does not open the next
  // Match 2 is "c": the first match takes the marker behind "a", so the next opener the scan finds
  // is the one after "b".
  EXPECT_EQ(regex.subMatchText(2, 1), "c");
}

TEST(RegexObjectTest, OptionsChangeTheMatch) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute("abc", Text("ABC abc"), /*caseSensitive=*/true));
  EXPECT_EQ(regex.matchCount(), 1);
  // With the fifth argument off, only the first match is found; case is ignored here, so that
  // match is "ABC".
  ASSERT_TRUE(regex.execute("abc", Text("ABC abc"), false, true, /*global=*/false));
  EXPECT_EQ(regex.matchCount(), 1);
  EXPECT_EQ(regex.matchText(1), "ABC");
  ASSERT_TRUE(regex.execute("^x$", Text("x\nx")));
  EXPECT_EQ(regex.matchCount(), 2);
  // With the fourth argument off, ^ and $ match only at the ends of the whole subject, and "x\nx"
  // is not a single x.
  ASSERT_TRUE(regex.execute("^x$", Text("x\nx"), false, /*multiline=*/false));
  EXPECT_EQ(regex.matchCount(), 0);
  ASSERT_TRUE(regex.execute("\\w+", t("ab_1中文")));
  EXPECT_EQ(regex.matchText(1), "ab_1");  // \w is ASCII only
}

// A pattern that fails to compile also drops the matches of the previous successful call.
TEST(RegexObjectTest, InvalidPatternFailsWithoutMatches) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute("a", Text("a")));
  EXPECT_FALSE(regex.execute("(a", Text("a")));
  EXPECT_EQ(regex.matchCount(), 0);
  EXPECT_EQ(regex.subMatchText(1, 1), "");
}

TEST(RegexObjectTest, NoMatchStillSucceeds) {
  RegexObject regex;
  EXPECT_TRUE(regex.execute(kLinkPattern, Text("nothing here")));
  EXPECT_EQ(regex.matchCount(), 0);
  EXPECT_EQ(regex.subMatchCount(), 0);
}

TEST(RegexObjectTest, QuoteSubstitution) {
  RegexObject regex;
  // The sixth argument turns each "#引号" into a double quote before compiling, and pattern()
  // reports the text after that change. With it off, the marker is searched literally, so a lone
  // quote does not match.
  ASSERT_TRUE(regex.execute(t("title=#引号(.*?)#引号"), Text("<x title=\"Hello\">"), false, true, true, true));
  EXPECT_EQ(regex.pattern(), "title=\"(.*?)\"");
  EXPECT_EQ(regex.subMatchText(1, 1), "Hello");
  ASSERT_TRUE(regex.execute(t("#引号"), Text("\""), false, true, true, false));
  EXPECT_EQ(regex.matchCount(), 0);
}

TEST(RegexObjectTest, ReplaceUsesGroupReferences) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute("<b>(.*?)</b>", t("<b>粗</b> and <b>x</b>")));
  EXPECT_EQ(regex.replace(Text("[$1]")), t("[粗] and [x]"));
  ASSERT_TRUE(regex.execute("<b>(.*?)</b>", Text("<b>a</b><b>b</b>"), false, true, false));
  // With global off only the first match exists, so only the first match is replaced.
  EXPECT_EQ(regex.replace(Text("$1")), "a<b>b</b>");
}

// Over "ab1cb2" the matches are "b1" and "b2". $` is the text before a match ("a", then "ab1c"),
// $' is the text after it ("cb2", then empty) and $$ is one dollar. $0, a missing group number and
// a trailing $ are kept as written.
TEST(RegexObjectTest, ReplaceReadsEveryReferenceAsAScriptDoes) {
  struct Case {
    const char* pattern;
    const char* replacement;
    const char* result;
  };
  const Case cases[] = {
      {"b(\\d)", "[$&]", "a[b1]c[b2]"},
      {"b(\\d)", "$2", "a$2c$2"},  // no group 2: stays as written
      {"b(\\d)", "$0|$$|$1", "a$0|$|1c$0|$|2"},
      {"b(\\d)", "<$`>", "a<a>c<ab1c>"},
      {"b(\\d)", "<$'>", "a<cb2>c<>"},
      {"b(\\d)", "$10", "a10c20"},           // one group: $1 then "0"
      {"b(x)?(\\d)", "($1$2)", "a(1)c(2)"},  // a group that took no part is empty
      {"b(\\d)", "$", "a$c$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " -> " + c.replacement);
    RegexObject regex;
    ASSERT_TRUE(regex.execute(Text(c.pattern), Text("ab1cb2")));
    EXPECT_EQ(regex.replace(Text(c.replacement)), Text(c.result));
  }
}

TEST(RegexObjectTest, PositionsAreByteOffsetsInTheSubject) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute("(b+)", t("中文abbb中b")));
  int position = -1;
  EXPECT_EQ(regex.matchText(1, &position), "bbb");
  EXPECT_EQ(position, 5);  // two double-byte characters and "a"
  EXPECT_EQ(regex.subMatchText(2, 1, &position), "b");
  // The second match starts after "中文abbb中", which is 4 + 4 + 2 bytes, giving 10.
  EXPECT_EQ(position, 10);
}

// Each "章节x" is 5 bytes, so the x of match i sits at (i - 1) * 5 + 4 = 5i - 1. The order jumps
// back and repeats indexes.
TEST(RegexObjectTest, PositionsInAnyOrderOverChineseText) {
  Text subject;
  for (int i = 0; i < 200; ++i) subject += t("章节x");
  RegexObject regex;
  ASSERT_TRUE(regex.execute("x", subject));
  ASSERT_EQ(regex.matchCount(), 200);
  const int order[] = {1, 2, 200, 100, 3, 150, 150, 1};
  for (int index : order) {
    int position = -1;
    EXPECT_EQ(regex.matchText(index, &position), "x");
    EXPECT_EQ(position, index * 5 - 1) << index;
  }
  RegexObject copy = regex;
  int position = -1;
  EXPECT_EQ(copy.subMatchText(1, 1, &position), "");
  EXPECT_EQ(position, -1);  // untouched for a missing group
}

TEST(RegexObjectTest, SecondExecuteForgetsTheFirst) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute("a", Text("aaa")));
  ASSERT_TRUE(regex.execute("b", Text("b")));
  // The single match of the second call replaces the three matches of the first call instead of
  // adding to them.
  EXPECT_EQ(regex.matchCount(), 1);
}

TEST(RegexObjectTest, EmptyMatchesAdvance) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute("x*", t("a中")));
  // "x*" matches empty before "a", before "中" and at the end: three matches, not four, because the
  // double-byte character is stepped over whole.
  EXPECT_EQ(regex.matchCount(), 3);
}

TEST(RegexObjectTest, LargePagesAndCatastrophicPatternsEnd) {
  Text page;
  for (int i = 0; i < 40000; ++i) page += "<br /><br />paragraph text of a chapter<br /><br />\n";
  RegexObject regex;
  ASSERT_TRUE(regex.execute(kParagraphPattern, page));  // about 2 MB
  EXPECT_EQ(regex.matchCount(), 40000);

  Text unclosed(2 * 1024 * 1024, 'a');
  ASSERT_TRUE(regex.execute("<br /><br />(.*?)<br /><br />", "<br /><br />" + unclosed));
  // An opening marker with no closing marker gives no match and still returns true.
  EXPECT_EQ(regex.matchCount(), 0);
  // Exponential backtracking stops at the match limit instead of running for ever.
  EXPECT_TRUE(regex.execute("(a+)+b", Text(40, 'a')));
  // Reaching the limit counts as no match, not as a failed execute.
  EXPECT_EQ(regex.matchCount(), 0);
}

}  // namespace
}  // namespace nc
