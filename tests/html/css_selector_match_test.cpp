/*
 * Checks which nodes compiled selectors pick from the shared novel page: CSS descendant and child
 * chains, attribute operators, groups, case-folded names, selection scoped to a node, deep chains
 * that could match several ways, and one compiled selector used from several threads. Results are
 * compared as the texts of the picked nodes, in document order. Both the CSS and the XPath forms
 * go through the same CssSelector::compile.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/html/novel_page.h"

namespace nc {
namespace {

using Texts = std::vector<std::string>;

// The same title appears twice because two distinct links carry it. Selection removes repeated
// nodes, not repeated texts.
const Texts kChapterList = {"第三章 初入宗门", "第一章 山雨欲来", "第二章 少年离乡", "第三章 初入宗门",
                            "第四章 试炼（VIP）"};

TEST(CssSelectorMatchTest, PicksThePartsOfANovelPage) {
  struct Case {
    const char* selector;
    Texts texts;  // textOf each node picked, in order
  };
  // The "a[rel=next]" case picks nothing while "~=" and "^=" both pick 下一章. So the rel value
  // contains the word "next" and starts with it, but is not exactly it. "A[HREF='/']" matches
  // because element and attribute names are compared case-folded.
  const Case cases[] = {
      {"#list dd a", kChapterList},
      {"dl#list.chapter-list > dd > a[href$='.html']", kChapterList},
      {"#list > a", {}},
      {"dd.vip a[data-lock]", {"第四章 试炼（VIP）"}},
      {"a[rel=next]", {}},
      {"a[rel~=next]", {"下一章"}},
      {"a[rel^=next]", {"下一章"}},
      {"#main a[href^=\"/book/1024/\"][href$=\".html\"]",
       {"下一章", "第三章 初入宗门", "第一章 山雨欲来", "第二章 少年离乡", "第三章 初入宗门", "第四章 试炼（VIP）"}},
      {".box.book-main .bookname > h1", {"第一章 山雨欲来"}},
      {"#content",
       {"清晨的薄雾还没有散去，少年已经背着行囊走出了村口。 他回头望了一眼炊烟袅袅的屋顶。 "
        "“走吧，”老人说，“山&水都在前面。” 本站域名 www.example.com 请牢记 他点了点头，没有说话。"}},
      // Groups come out in document order, each node once.
      {"#sidebar a, .nav a", {"玄幻", "仙侠", "都市", "剑来", "雪中悍刀行"}},
      {"li.active a, .nav a, ul a[href='/xianxia/']", {"玄幻", "仙侠", "都市"}},
      {"div > h3", {"热门小说", "书友评论"}},
      {"#main h3", {"书友评论"}},
      {"[data-user|=bob]", {"bob 更新太慢了"}},
      {"[data-user^=al] > p", {"好看！"}},
      {"[title*=悍刀]", {"雪中悍刀行"}},
      {"div.comment > p", {"好看！", "更新太慢了"}},
      {"body > p", {}},
      {"*#footer > *", {"Copyright © 书香阁"}},
      {"A[HREF='/']", {"书香阁"}},
      {"head title", {"第一章 山雨欲来_青云志_书香阁"}},
      {"[class~=side]", {"热门小说 剑来 雪中悍刀行"}},
      {".box > h3", {"热门小说"}},
      {"html > body > div > div > div > h1", {"第一章 山雨欲来"}},
      {".missing, nav", {}},
  };
  // The page is parsed once and shared by all cases, since selection only reads it.
  HtmlDocument document = test::parsedPage(test::kNovelPage);
  for (const Case& c : cases) {
    EXPECT_EQ(test::textsOf(test::selected(document.root(), c.selector)), c.texts) << c.selector;
  }
}

TEST(CssSelectorMatchTest, AScopeSelectsBelowItselfWithItsAncestorsInView) {
  HtmlDocument document = test::parsedPage(test::kNovelPage);
  // The scope is the dl, which holds five links.
  HtmlNode list = test::selectedOne(document.root(), "#list");
  ASSERT_FALSE(list.isNull());
  struct Case {
    const char* selector;
    std::size_t count;
  };
  // Compound parts may match the scope or its ancestors, yet only nodes strictly below the scope
  // are returned.
  const Case cases[] = {
      {"a", 5},
      {"dd a", 5},
      {"#list dd a", 5},           // the scope itself may match a part of the chain
      {"#main > dl > dd > a", 5},  // and so may its ancestors
      {"dl", 0},                   // but the scope is never picked itself
      {"#content p", 0},           // nor anything outside it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test::selected(list, c.selector).size(), c.count) << c.selector;
  }
}

TEST(CssSelectorMatchTest, ChainsMatchAtEveryDepthWithoutRepeats) {
  // Five nested divs with a link in each: "div div a" picks every link that has two divs above it,
  // each once, however many ways the chain can be matched.
  HtmlDocument document = test::parsedPage(
      "<div id=d1><a>1</a><div id=d2><a>2</a><div id=d3><a>3</a><div id=d4><a>4</a>"
      "<div id=d5><a>5</a></div></div></div></div></div>");
  struct Case {
    const char* selector;
    Texts texts;
  };
  // For "#d2 div div > a", a link's parent div needs another div between it and #d2. Links 4 and 5
  // qualify (d3 lies between), while link 3 does not, because d3's only div ancestor below d2 is
  // none. In the last case, "body div#d4 a" yields 4 and 5 and "#d2 > div > a" yields 3; the union
  // comes out as 3, 4, 5 in document order.
  const Case cases[] = {
      {"div div a", {"2", "3", "4", "5"}},
      {"div > div > a", {"2", "3", "4", "5"}},
      {"#d1 > div a", {"2", "3", "4", "5"}},
      {"#d1 > a", {"1"}},
      {"#d2 div div > a", {"4", "5"}},
      {"#d3 > div > div > a", {"5"}},
      {"#d5 div a", {}},
      {"body div#d4 a, #d2 > div > a", {"3", "4", "5"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(test::textsOf(test::selected(document.root(), c.selector)), c.texts) << c.selector;
}

TEST(CssSelectorMatchTest, OneSelectorServesSeveralThreads) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  Result<CssSelector> css = CssSelector::compile("#list dd > a[href$='.html']");
  // An XPath expression goes through the same compile call as CSS and must pick the same five
  // links.
  Result<CssSelector> xpath = CssSelector::compile("//dl[@id='list']/dd/a[contains(@href, '.html')]");
  ASSERT_TRUE(css.isOk() && xpath.isOk());
  // Each thread writes only its own two slots, and the vector is sized before any thread starts,
  // so no two threads write the same element.
  std::vector<Texts> seen(kThreads * 2);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        HtmlDocument document = test::parsedPage(test::kNovelPage);  // each thread its own documents
        seen[t * 2] = test::textsOf(*css->select(document));
        seen[t * 2 + 1] = test::textsOf(*xpath->select(document));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Checked only after every join, so the last round of every thread has to agree with the
  // expected list.
  for (const Texts& texts : seen) EXPECT_EQ(texts, kChapterList);
}

}  // namespace
}  // namespace nc
