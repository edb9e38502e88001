// A chapter page of a made-up novel site as such sites lay them out: navigation, a sidebar, the
// chapter list, the chapter text (with &nbsp; indents, <br> pairs, an advertisement and a script
// inside it) and reader comments. Shared by the html/ tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "html/css_selector.h"
#include "html/html_document.h"
#include "html/html_text.h"

namespace nc::test {

inline constexpr std::string_view kNovelPage = R"html(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>第一章 山雨欲来_青云志_书香阁</title>
<script>var bookId = 1024; document.write("<div class='ad'>广告</div>");</script>
<style>.content p { text-indent: 2em; }</style>
</head>
<body>
<div id="header" class="top">
  <a href="/" class="logo">书香阁</a>
  <ul class="nav">
    <li><a href="/xuanhuan/">玄幻</a></li>
    <li class="active"><a href="/xianxia/">仙侠</a></li>
    <li><a href="/dushi/">都市</a></li>
  </ul>
</div>
<div class="wrapper">
  <div id="sidebar" class="side box">
    <h3>热门小说</h3>
    <ul><li><a href="/book/7/" title="剑来">剑来</a></li><li><a href="/book/9/" title="雪中悍刀行">雪中悍刀行</a></li></ul>
  </div>
  <div id="main" class="box book-main">
    <div class="bookname"><h1>第一章 山雨欲来</h1>
      <div class="bottem"><a href="/book/1024/" rel="index">返回目录</a> <a href="/book/1024/2.html" rel="next nofollow">下一章</a></div>
    </div>
    <dl id="list" class="chapter-list">
      <dt>《青云志》最新章节</dt>
      <dd><a href="/book/1024/3.html">第三章 初入宗门</a></dd>
      <dt>《青云志》正文</dt>
      <dd><a href="/book/1024/1.html">第一章 山雨欲来</a></dd>
      <dd><a href="/book/1024/2.html">第二章 少年离乡</a></dd>
      <dd><a href="/book/1024/3.html">第三章 初入宗门</a></dd>
      <dd class="vip"><a href="/book/1024/4.html" data-lock="1">第四章 试炼（VIP）</a></dd>
    </dl>
    <div id="content" class="content text-body">
      &nbsp;&nbsp;&nbsp;&nbsp;清晨的薄雾还没有散去，少年已经背着行囊走出了村口。<br /><br />
      &nbsp;&nbsp;&nbsp;&nbsp;他回头望了一眼炊烟袅袅的屋顶。<br><br>
      <p>　　“走吧，”老人说，“山&amp;水都在前面。”</p>
      <div class="ad">本站域名 www.example.com 请牢记</div>
      <script>showAd();</script>
      <p>　　<b>他</b>点了点头，<i>没有</i>说话。</p>
    </div>
    <div class="comments" id="comments">
      <h3>书友评论</h3>
      <div class="comment" data-user="alice"><span class="user">alice</span><p>好看！</p></div>
      <div class="comment" data-user="bob-2"><span class="user">bob</span><p>更新太慢了</p></div>
    </div>
  </div>
</div>
<div id="footer"><p>Copyright &copy; 书香阁</p></div>
</body>
</html>
)html";

inline HtmlDocument parsedPage(std::string_view html, const HtmlParseLimits& limits = {}) {
  Result<HtmlDocument> document = HtmlDocument::parse(html, limits);
  EXPECT_TRUE(document.isOk()) << document.reason();
  return document.isOk() ? std::move(document).value() : HtmlDocument::parse("").value();
}

// The nodes `selector` picks below `scope`; a selector that does not compile or run picks nothing
// and fails the test.
inline std::vector<HtmlNode> selected(const HtmlNode& scope, std::string_view selector) {
  Result<CssSelector> compiled = CssSelector::compile(selector);
  EXPECT_TRUE(compiled.isOk()) << selector << ": " << compiled.reason();
  if (!compiled.isOk()) return {};
  Result<std::vector<HtmlNode>> nodes = compiled->select(scope);
  EXPECT_TRUE(nodes.isOk()) << selector << ": " << nodes.reason();
  return nodes.isOk() ? std::move(nodes).value() : std::vector<HtmlNode>();
}

// The one node `selector` picks below `scope`, null (failing the test) unless there is exactly one.
inline HtmlNode selectedOne(const HtmlNode& scope, std::string_view selector) {
  std::vector<HtmlNode> nodes = selected(scope, selector);
  EXPECT_EQ(nodes.size(), 1u) << selector;
  return nodes.size() == 1 ? nodes.front() : HtmlNode();
}

// What a reader sees of each node: its one-line text.
inline std::vector<std::string> textsOf(const std::vector<HtmlNode>& nodes) {
  std::vector<std::string> texts;
  for (const HtmlNode& node : nodes) texts.push_back(textOf(node));
  return texts;
}

}  // namespace nc::test
