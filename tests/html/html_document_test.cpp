/*
 * Checks HtmlDocument parsing and HtmlNode navigation: walking parents, children and siblings,
 * reading attributes, and comparing document order. It also covers browser-like recovery from
 * broken markup, exact page-size and depth limits with the limit in the reason, and node handles
 * that stay valid after their document is moved. Most cases share the novel page fixture and reach
 * nodes through selectors.
 */
#include "html/html_document.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/html/novel_page.h"

namespace nc {
namespace {

using test::parsedPage;
using test::selectedOne;

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(HtmlDocumentTest, NodesWalkTheTreeInDocumentOrder) {
  HtmlDocument document = parsedPage(test::kNovelPage);
  HtmlNode root = document.root();
  EXPECT_EQ(root.kind(), HtmlNodeKind::document);
  EXPECT_TRUE(root.parent().isNull());

  HtmlNode list = selectedOne(root, "#list");
  ASSERT_FALSE(list.isNull());
  EXPECT_EQ(list.name(), "dl");
  EXPECT_EQ(list.attribute("class"), "chapter-list");
  // A missing attribute reads as an empty string; only hasAttribute tells it apart from an empty
  // value.
  EXPECT_EQ(list.attribute("missing"), "");
  EXPECT_FALSE(list.hasAttribute("missing"));
  EXPECT_EQ(list.parent().attribute("id"), "main");

  std::vector<std::string> names;
  for (const HtmlNode& child : list.children()) {
    if (child.isElement()) names.emplace_back(child.name());
  }
  // Non-element children are skipped by the isElement filter, so only element names are listed.
  EXPECT_EQ(names, (std::vector<std::string>{"dt", "dd", "dt", "dd", "dd", "dd", "dd"}));
  // The dl's first child is not the dt, so the dt is reached as its next sibling.
  HtmlNode firstTerm = list.firstChild().nextSibling();
  EXPECT_EQ(firstTerm.name(), "dt");
  EXPECT_EQ(firstTerm.firstChild().kind(), HtmlNodeKind::text);
  EXPECT_EQ(firstTerm.text(), "《青云志》最新章节");

  HtmlNode title = selectedOne(root, "title");
  HtmlNode footer = selectedOne(root, "#footer");
  EXPECT_TRUE(title.precedes(list));
  EXPECT_TRUE(list.precedes(footer));
  EXPECT_FALSE(footer.precedes(list));
  // precedes is strict: false for the node itself, true for an ancestor before its descendant, and
  // false against a null node.
  EXPECT_FALSE(list.precedes(list));
  EXPECT_TRUE(list.parent().precedes(list));
  EXPECT_FALSE(list.precedes(HtmlNode()));
}

TEST(HtmlDocumentTest, ReadsBrokenPagesAsBrowsersDo) {
  struct Case {
    const char* what;
    std::string page;
    const char* selector;
    std::string text;  // HtmlNode::text() of the one node selected
  };
  const Case cases[] = {
      {"names fold to lower case", "<DIV ID=Box CLASS=x>a</DIV>", "div#Box.x", "a"},
      {"unclosed paragraphs close at the next", "<p id=a>one<p id=b>two", "#a", "one"},
      {"references decode in text", "<p>&lt;&amp;&gt; &#x4e2d;&#25991;&hellip;</p>", "p", "<&> 中文…"},
      {"a no-break space stays one", "<p>a&nbsp;b</p>", "p",
       "a\xC2\xA0"
       "b"},
      {"the page's own charset is ignored", "<meta charset=gbk><p>中文</p>", "p", "中文"},
      {"script text stays raw", "<script>if (a < b) x = '<p>';</script>", "script", "if (a < b) x = '<p>';"},
  };
  for (const Case& c : cases) {
    HtmlDocument document = parsedPage(c.page);
    EXPECT_EQ(selectedOne(document.root(), c.selector).text(), c.text) << c.what;
  }
  // Bytes that are not UTF-8 read as U+FFFD (one per invalid sequence) and the page goes on.
  HtmlDocument broken = parsedPage("<p>\xE4\xB8\xAD\xFF\xE6\x96</p><p>after</p>");
  std::vector<HtmlNode> paragraphs = test::selected(broken.root(), "p");
  ASSERT_EQ(paragraphs.size(), 2u);
  // 中's three bytes decode, the lone FF becomes one U+FFFD, and the truncated two-byte sequence
  // becomes a second one.
  EXPECT_EQ(paragraphs[0].text(), "中\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(paragraphs[1].text(), "after");
  // A zero byte does not end the page.
  HtmlDocument zero = parsedPage(std::string("<p>a\0b</p><p>c</p>", 18));
  EXPECT_EQ(test::selected(zero.root(), "p").size(), 2u);
}

TEST(HtmlDocumentTest, LimitsAreExactAndNamedInTheReason) {
  HtmlParseLimits limits;
  limits.maxPageBytes = 100;
  limits.maxElementDepth = 10;  // <html>, <body> and eight more
  // 3 + 93 + 4 = 100 bytes, exactly the limit, which is accepted; one more byte is refused.
  std::string page = "<p>" + std::string(93, 'x') + "</p>";
  ASSERT_EQ(page.size(), 100u);
  EXPECT_TRUE(HtmlDocument::parse(page, limits).isOk());
  Result<HtmlDocument> tooLong = HtmlDocument::parse(page + " ", limits);
  ASSERT_FALSE(tooLong.isOk());
  EXPECT_EQ(tooLong.reason(), "the page has 101 bytes, more than the limit of 100 bytes");

  limits.maxPageBytes = kDefaultMaxPageBytes;
  // html and body plus eight divs make ten open elements, the limit; a ninth div makes eleven.
  EXPECT_TRUE(HtmlDocument::parse(repeated("<div>", 8), limits).isOk());
  Result<HtmlDocument> tooDeep = HtmlDocument::parse(repeated("<div>", 9), limits);
  ASSERT_FALSE(tooDeep.isOk());
  EXPECT_EQ(tooDeep.reason(), "the page nests elements more than 10 deep");
  // Closed elements do not count: depth is what is open at once.
  EXPECT_TRUE(HtmlDocument::parse(repeated("<div><div><div></div></div></div>", 50), limits).isOk());
}

TEST(HtmlDocumentTest, HandlesOutliveAMoveOfTheirDocument) {
  HtmlDocument first = parsedPage("<p id=x>kept</p>");
  HtmlNode paragraph = selectedOne(first.root(), "#x");
  HtmlDocument moved = std::move(first);
  EXPECT_EQ(paragraph.text(), "kept");
  // The handle taken before the move equals the node found in the moved document, so node identity
  // survives the move.
  EXPECT_EQ(selectedOne(moved.root(), "#x"), paragraph);
}

}  // namespace
}  // namespace nc
