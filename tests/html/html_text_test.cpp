/*
 * Checks paragraphsOf and textOf, which turn parsed HTML into plain text. Block elements and br
 * split paragraphs, and leading indents of no-break, ideographic or em spaces are trimmed.
 * Ordinary white space collapses while no-break spaces do not, script, style and noscript are
 * skipped, and pre keeps its spacing. Removal selectors, CSS or XPath, leave out the nodes they
 * pick below the node read. textOf yields one collapsed line for any node.
 */
#include "html/html_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/html/novel_page.h"

namespace nc {
namespace {

using Paragraphs = std::vector<std::string>;

Paragraphs paragraphsOfBody(std::string_view html) {
  HtmlDocument document = test::parsedPage(html);
  Result<Paragraphs> paragraphs = paragraphsOf(test::selectedOne(document.root(), "body"));
  EXPECT_TRUE(paragraphs.isOk()) << paragraphs.reason();
  // On failure an empty list is returned, so the case's comparison also fails and names what it
  // was.
  return paragraphs.isOk() ? std::move(paragraphs).value() : Paragraphs();
}

TEST(HtmlTextTest, ParagraphsReadAsInABrowser) {
  struct Case {
    const char* what;
    const char* html;
    Paragraphs paragraphs;
  };
  const Case cases[] = {
      {"paragraph elements", "<p>一</p><p>二</p>", {"一", "二"}},
      {"&nbsp; indents and <br> pairs",
       "&nbsp;&nbsp;&nbsp;&nbsp;第一段<br/><br/>&nbsp;&nbsp;&nbsp;&nbsp;第二段<br>",
       {"第一段", "第二段"}},
      {"ideographic-space indents", "　　全角缩进<br>　　第二行　", {"全角缩进", "第二行"}},
      {"em-space indents", "&emsp;&emsp;缩进<br>&ensp;另一行", {"缩进", "另一行"}},
      {"white space collapses", "a  \n\t b\r\nc", {"a b c"}},
      {"no-break spaces do not collapse", "a&nbsp;&nbsp;b &nbsp; c", {"a  b   c"}},
      {"references decode",
       "<p>Tom &amp; Jerry &lt;3 &#x4e2d;&#25991;&hellip; &quot;q&quot;</p>",
       {"Tom & Jerry <3 中文… \"q\""}},
      {"inline markup joins its text",
       "<p>他<b>点了</b>点头，<i>没有</i>说<span>话</span>。</p>",
       {"他点了点头，没有说话。"}},
      {"spaces between inline elements stay", "<span>a</span> <span>b</span>\n<em>c</em>", {"a b c"}},
      {"nested blocks", "<div>外<div>内</div>后</div>", {"外", "内", "后"}},
      {"a <br> inside a paragraph", "<p>a<br>b</p>c", {"a", "b", "c"}},
      {"unread elements", "<p>a<script>var x = 1;</script>b<style>p {}</style>c<noscript>n</noscript></p>", {"abc"}},
      {"empty paragraphs drop", "<p> </p><p>&nbsp;</p><p>　</p><br><br><div></div>x", {"x"}},
      {"lists and tables",
       "<ul><li>one</li><li>two</li></ul><table><tr><td>c1</td><td>c2</td></tr></table>",
       {"one", "two", "c1", "c2"}},
      {"preformatted text keeps spaces", "<pre>line  1\n  line 2\n</pre>after", {"line  1", "line 2", "after"}},
      {"unclosed paragraphs", "<p>未闭合<p>第二", {"未闭合", "第二"}},
      {"headings", "<h1>第一章</h1>正文", {"第一章", "正文"}},
  };
  for (const Case& c : cases) EXPECT_EQ(paragraphsOfBody(c.html), c.paragraphs) << c.what;
}

TEST(HtmlTextTest, RemoveSelectorsLeaveOutWhatTheyPick) {
  HtmlDocument document = test::parsedPage(test::kNovelPage);
  HtmlNode content = test::selectedOne(document.root(), "#content");
  // The five paragraphs #content yields when nothing is removed; each case below removes some of
  // them.
  const Paragraphs all = {"清晨的薄雾还没有散去，少年已经背着行囊走出了村口。", "他回头望了一眼炊烟袅袅的屋顶。",
                          "“走吧，”老人说，“山&水都在前面。”", "本站域名 www.example.com 请牢记",
                          "他点了点头，没有说话。"};
  struct Case {
    std::vector<const char*> remove;
    Paragraphs paragraphs;
  };
  // "./text()" removes the direct text of #content, leaving the paragraphs from its child
  // elements. "(./div | ./p)[last()]" removes only the last such child. Removing "b" strips the
  // bold 他 from the final paragraph.
  const Case cases[] = {
      {{}, all},
      {{".ad"}, {all[0], all[1], all[2], all[4]}},
      {{".ad", "p"}, {all[0], all[1]}},
      {{"./text()"}, {all[2], all[3], all[4]}},
      {{"script, .ad, b"}, {all[0], all[1], all[2], "点了点头，没有说话。"}},
      {{"(./div | ./p)[last()]"}, {all[0], all[1], all[2], all[3]}},
      {{"#content"}, all},  // the node itself is not below itself
  };
  for (const Case& c : cases) {
    std::vector<CssSelector> remove;
    for (const char* text : c.remove) {
      Result<CssSelector> selector = CssSelector::compile(text);
      ASSERT_TRUE(selector.isOk()) << text << ": " << selector.reason();
      remove.push_back(*selector);
    }
    Result<Paragraphs> paragraphs = paragraphsOf(content, remove);
    ASSERT_TRUE(paragraphs.isOk()) << paragraphs.reason();
    // Only the first selector of a case labels a failure.
    EXPECT_EQ(*paragraphs, c.paragraphs) << (c.remove.empty() ? "" : c.remove.front());
  }
}

TEST(HtmlTextTest, TextOfIsOneCollapsedLine) {
  HtmlDocument document = test::parsedPage(test::kNovelPage);
  struct Case {
    const char* selector;
    const char* text;
  };
  // The two XPath cases pick an attribute and a text node, and textOf reads those node kinds too.
  const Case cases[] = {
      {"h1", "第一章 山雨欲来"},
      {"[data-user=alice]", "alice 好看！"},
      {".bottem", "返回目录 下一章"},
      {"#footer", "Copyright © 书香阁"},
      {"title", "第一章 山雨欲来_青云志_书香阁"},  // the node itself is read even where its kind is not
      {"//a[@rel='index']/@href", "/book/1024/"},
      {"//dt[1]/text()", "《青云志》最新章节"},
  };
  for (const Case& c : cases) EXPECT_EQ(textOf(test::selectedOne(document.root(), c.selector)), c.text) << c.selector;
  // A null node reads as an empty string.
  EXPECT_EQ(textOf(HtmlNode()), "");
}

}  // namespace
}  // namespace nc
