/*
 * Tests Utf8Regex, which takes a UTF-8 pattern when it is built and reports through valid()
 * whether the pattern compiled. Its const firstGroups returns group 1 of each match over a
 * ValidUtf8 subject, in order. The group is empty when it took no part or the pattern has no
 * group. Bytes in the subject that are not UTF-8 are searched as U+FFFD. The file also checks that
 * Utf8Regex agrees with RegexObject's defaults, works from several threads at once and works when
 * copied.
 */
#include "script/utf8_regex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "script/regex_object.h"
#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kParagraphPattern = "<br /><br />(.*?)<br /><br />";

// Copies each piece into a string before valid is destroyed at return, so the results never point
// into it.
std::vector<std::string> firstGroups(const Utf8Regex& regex, std::string_view subject) {
  const ValidUtf8 valid(subject);
  std::vector<std::string> groups;
  for (std::string_view group : regex.firstGroups(valid)) groups.emplace_back(group);
  return groups;
}

TEST(Utf8RegexTest, FindsGroupOneOfEveryMatchInOrder) {
  const Utf8Regex regex(kParagraphPattern);
  ASSERT_TRUE(regex.valid());
  // Case is ignored, "." takes a carriage return but not a line feed, matches do not overlap,
  // and characters of every length stay whole.
  const std::string subject =
      "<BR /><br />第一段😀<br /><BR />\n"
      "<br /><br />𠀀\r字<br /><br />不是<br /><br />\n"
      "<br /><br />跨\n行<br /><br />\n"
      "<br /><br /><br /><br />";
  // Traced: the match holding "𠀀\r字" takes the marker after it, so "不是" has no opener before it.
  // The marker after "不是" and the one after "行" are each followed by a line feed. The last two
  // markers give one empty group.
  EXPECT_EQ(firstGroups(regex, subject), (std::vector<std::string>{"第一段😀", "𠀀\r字", ""}));
}

TEST(Utf8RegexTest, InvalidSubjectBytesAreSearchedAsReplacementCharacters) {
  const Utf8Regex regex(kParagraphPattern);
  const std::string subject = "<br /><br />甲\xff乙\xe4\xb8<br /><br />";
  // The byte \xff and the cut-off sequence \xe4\xb8 each become one U+FFFD in the group.
  EXPECT_EQ(firstGroups(regex, subject), (std::vector<std::string>{"甲\uFFFD乙\uFFFD"}));
}

TEST(Utf8RegexTest, EmptySubjectsAndPatterns) {
  EXPECT_EQ(firstGroups(Utf8Regex(kParagraphPattern), std::string_view()), std::vector<std::string>{});
  EXPECT_EQ(firstGroups(Utf8Regex("(x*)"), std::string_view()), std::vector<std::string>{""});
  const Utf8Regex empty{std::string_view()};
  EXPECT_TRUE(empty.valid());
  // An empty pattern matches at the start and after the three-byte "中": two matches, not one per
  // byte.
  EXPECT_EQ(firstGroups(empty, "中"), (std::vector<std::string>{"", ""}));
}

TEST(Utf8RegexTest, GroupsOfAValidSubjectAreViewsOfIt) {
  const Utf8Regex regex(kParagraphPattern);
  const std::string subject = "<br /><br />中文<br /><br />";
  const ValidUtf8 valid(subject);
  const std::vector<std::string_view> groups = regex.firstGroups(valid);
  ASSERT_EQ(groups.size(), 1u);
  // The address is the same, so the group is a view into subject and not a copy.
  EXPECT_EQ(groups[0].data(), subject.data() + std::string_view("<br /><br />").size());
}

TEST(Utf8RegexTest, InvalidPatternFindsNothing) {
  for (std::string_view pattern : {"(unclosed"sv, "\xff(a)"sv, "(\xe4\xb8)"sv}) {
    const Utf8Regex regex(pattern);
    // The patterns here are unclosed or hold bytes that are not UTF-8, and each leaves valid()
    // false.
    EXPECT_FALSE(regex.valid()) << pattern;
    EXPECT_TRUE(firstGroups(regex, "a\xff(a)").empty()) << pattern;
  }
}

// Utf8Regex must read a pattern exactly as RegexObject does with its defaults. Every subject
// here is UTF-8 that code page 936 holds whole, so the two can be compared directly.
struct AgreementCase {
  const char* name;
  const char* pattern;
  std::string subject;
  std::vector<std::string> expected;
};

// In "group that took no part" the first match is "b", with group 1 empty, and then "a". In the
// last case the run of 40 a's hits the limit, so the third x after it is not reported.
std::vector<AgreementCase> agreementCases() {
  return {
      {"links",
       "<a href =\"(.*?)\">",
       "<a href =\"/b/1.html\">一</a><A HREF =\"/b/2.html\" x=\"y\">",
       {"/b/1.html", "/b/2.html\" x=\"y"}},
      {"paragraphs", "<br /><br />(.*?)<br /><br />", "<br /><br />甲<br /><br />乙<br /><br />\n", {"甲"}},
      {"multi-line anchors", "^(\\w+)$", "one\n二\nthree", {"one", "three"}},
      {"\\w is ASCII only", "(\\w+)", "ab中cd", {"ab", "cd"}},
      {"empty matches step over whole characters", "(x*)", "a中", {"", "", ""}},
      {"group that took no part", "(a)|b", "ba", {"", "a"}},
      {"no group at all", "中", "中中", {"", ""}},
      {"charset", "<meta.+?charset=[^\\w]?([-\\w]+)", "<META http-equiv charset=\"GBK\">", {"GBK"}},
      // Backtracking without end stops at the match limit; the matches before it stay.
      {"limit keeps earlier matches", "(x)|(?:a+)+b", "x x " + std::string(40, 'a') + " x", {"x", "x"}},
  };
}

TEST(Utf8RegexTest, ReadsPatternsAsRegexObjectDoes) {
  for (const AgreementCase& c : agreementCases()) {
    const Utf8Regex regex(c.pattern);
    ASSERT_TRUE(regex.valid()) << c.name;
    const std::vector<std::string> groups = firstGroups(regex, c.subject);
    EXPECT_EQ(groups, c.expected) << c.name;

    RegexObject reference;
    // The reference gets the same pattern and subject converted to Text, and its groups are
    // converted back to UTF-8 for the comparison.
    ASSERT_TRUE(reference.execute(utf8ToText(c.pattern), utf8ToText(c.subject))) << c.name;
    std::vector<std::string> referenceGroups;
    for (int match = 1; match <= reference.matchCount(); ++match) {
      referenceGroups.push_back(textToUtf8(reference.subMatchText(match, 1)));
    }
    EXPECT_EQ(groups, referenceGroups) << c.name;
  }
}

TEST(Utf8RegexTest, OneObjectServesManyThreadsAtOnce) {
  const Utf8Regex regex(kParagraphPattern);
  constexpr int kThreads = 4;
  constexpr int kRunsPerThread = 200;
  std::vector<std::vector<std::string>> last(kThreads);
  // Each thread writes only its own slot of last and wrong, and these are read only after every
  // join.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t]() {
      const std::string own = std::to_string(t);
      std::string subject;
      for (int i = 0; i < 50; ++i) subject += "<br /><br />第" + own + "段<br /><br />\n";
      for (int run = 0; run < kRunsPerThread; ++run) {
        std::vector<std::string> groups = firstGroups(regex, subject);
        // Each subject holds its thread's own number, so a result taken from another thread's
        // subject would show up here.
        if (groups.size() != 50 || groups.front() != "第" + own + "段") ++wrong[t];
        last[t] = std::move(groups);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(wrong[t], 0) << t;
    ASSERT_EQ(last[t].size(), 50u) << t;
    EXPECT_EQ(last[t].back(), "第" + std::to_string(t) + "段");
  }
}

TEST(Utf8RegexTest, CopiesShareTheCompiledPattern) {
  const Utf8Regex original(kParagraphPattern);
  const Utf8Regex copy = original;  // NOLINT: the copy is the point
  EXPECT_TRUE(copy.valid());
  // The copy must report valid and find the group just as the original would.
  EXPECT_EQ(firstGroups(copy, "<br /><br />甲<br /><br />"), (std::vector<std::string>{"甲"}));
}

}  // namespace
}  // namespace nc
