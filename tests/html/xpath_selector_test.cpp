/*
 * Checks XPath expressions given to CssSelector::compile, which takes them for XPath when they
 * start with '/', './' or '(', and runs them over the parsed kNovelPage. The tests cover the order
 * and kinds of the nodes picked (elements, attributes, text) and how a relative expression starts
 * at the node it is run from while an absolute one does not. They also check the exact reason
 * given for expressions that fail to compile or that give something other than nodes, and the
 * bound on evaluation steps that stops a runaway expression.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/html/novel_page.h"

namespace nc {
namespace {

using Texts = std::vector<std::string>;

TEST(XPathSelectorTest, PicksNodesInDocumentOrder) {
  struct Case {
    const char* expression;
    Texts texts;  // textOf each node picked
  };
  // The list holds the third chapter's link twice, once under the latest chapters and once in the
  // text, so it is picked twice. Leading spaces are allowed, and an expression that matches
  // nothing gives an empty list, not an error.
  const Case cases[] = {
      {"//dl[@id='list']/dd/a",
       {"第三章 初入宗门", "第一章 山雨欲来", "第二章 少年离乡", "第三章 初入宗门", "第四章 试炼（VIP）"}},
      {"(//dl[@id='list']/dd/a)[last()]", {"第四章 试炼（VIP）"}},
      {"//h3 | //h1", {"热门小说", "第一章 山雨欲来", "书友评论"}},  // a union comes back sorted
      {"/html/head/title", {"第一章 山雨欲来_青云志_书香阁"}},
      {"//a[@rel='next nofollow']/@href", {"/book/1024/2.html"}},
      {"//dt[contains(., '正文')]/following-sibling::dd[1]/a", {"第一章 山雨欲来"}},
      {"//div[@class='comment']/span/text()", {"alice", "bob"}},
      {"  //title", {"第一章 山雨欲来_青云志_书香阁"}},
      {"//nav", {}},
  };
  HtmlDocument document = test::parsedPage(test::kNovelPage);
  for (const Case& c : cases) {
    Result<CssSelector> selector = CssSelector::compile(c.expression);
    ASSERT_TRUE(selector.isOk()) << c.expression << ": " << selector.reason();
    EXPECT_TRUE(selector->isXPath());
    EXPECT_EQ(test::textsOf(test::selected(document.root(), c.expression)), c.texts) << c.expression;
  }
  // An @href step picks the attribute itself as a node, whose text is its value.
  HtmlNode href = test::selectedOne(document.root(), "//a[@rel='next nofollow']/@href");
  EXPECT_EQ(href.kind(), HtmlNodeKind::attribute);
  EXPECT_EQ(href.name(), "href");
  EXPECT_EQ(href.text(), "/book/1024/2.html");
}

TEST(XPathSelectorTest, RelativeExpressionsStartAtTheScope) {
  HtmlDocument document = test::parsedPage(test::kNovelPage);
  HtmlNode list = test::selectedOne(document.root(), "#list");
  EXPECT_EQ(test::selected(list, "./dd/a").size(), 5u);
  // (./dt)[2] numbers the list's dt children as one set, so it picks the second one, the heading
  // above the text's chapters.
  EXPECT_EQ(test::selected(list, "(./dt)[2]").size(), 1u);
  // The links sit inside dd, not directly under the dl, so ./a picks none.
  EXPECT_EQ(test::selected(list, "./a").size(), 0u);
  // Both h3 headings are found, the sidebar's and the comments', even though neither is inside the
  // list.
  EXPECT_EQ(test::selected(list, "//h3").size(), 2u);  // an absolute path ignores the scope
  HtmlNode content = test::selectedOne(document.root(), "//div[@id='content']");
  // normalize-space() drops the whitespace-only text between the content's elements and keeps the
  // two &nbsp; lines; the quoted line is inside a <p>, so it is not a text child.
  std::vector<HtmlNode> lines = test::selected(content, "./text()[normalize-space()]");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].kind(), HtmlNodeKind::text);
  // textOf gives the line without its &nbsp; indent.
  EXPECT_EQ(textOf(lines[1]), "他回头望了一眼炊烟袅袅的屋顶。");
}

TEST(XPathSelectorTest, RefusesWhatDoesNotGiveNodes) {
  struct Case {
    const char* expression;
    const char* reason;
  };
  // Positions count characters from 1, and an expression cut short fails one past its end: "//a["
  // has four characters and fails at 5.
  const Case cases[] = {
      {"(count(//a))", "the XPath expression gives a number, not nodes"},
      {"count(//a)", "unexpected '(' at position 6"},  // CSS: XPath starts with '/', './' or '('
      {"(//title)[1] = 'x'", "the XPath expression gives true or false, not nodes"},
      {"//a[", "invalid XPath expression at position 5"},
      {"/html/body/", "invalid XPath expression at position 12"},
      {"//a[@href='x]", "unfinished string in the XPath expression at position 14"},
      {"//a[@href=$x]", "variables are not allowed in the XPath expression at position 13"},
      {"//a[foo()]", "unknown function foo() in the XPath expression"},
      {"//a[@x or fn:string(.)]", "unknown function fn:string() in the XPath expression"},
      {"(//a", "invalid XPath expression at position 5"},
  };
  for (const Case& c : cases) {
    Result<CssSelector> selector = CssSelector::compile(c.expression);
    ASSERT_FALSE(selector.isOk()) << c.expression;
    EXPECT_EQ(selector.reason(), c.reason) << c.expression;
  }
}

TEST(XPathSelectorTest, AnExpensiveExpressionStopsAtItsStepBound) {
  // Every one of 10,000 elements walks all 10,000: 100 million steps, twice the bound.
  std::string page = "<ul>";
  for (int i = 0; i < 10'000; ++i) page += "<li></li>";
  HtmlDocument document = test::parsedPage(page);
  Result<CssSelector> selector = CssSelector::compile("//*[//*[0]]");
  ASSERT_TRUE(selector.isOk()) << selector.reason();
  Result<std::vector<HtmlNode>> nodes = selector->select(document);
  ASSERT_FALSE(nodes.isOk());
  // The bound is reported as a failure of select, not of compile.
  EXPECT_EQ(nodes.reason(), "the XPath expression needs more than 50000000 steps");
}

}  // namespace
}  // namespace nc
