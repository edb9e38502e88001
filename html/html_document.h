// HtmlDocument: one page parsed into a tree of nodes, as forgiving of broken markup as a browser.
//
// Parsing has a bounded cost: a page over the size limit is refused before any work, and a page
// that nests elements deeper than the depth limit is refused rather than cut short (the parser
// works without recursion, so even a very deep page costs only time proportional to its size).
// Bytes that are not UTF-8 are read as U+FFFD; the page's own charset declarations are ignored
// (html/page_charset.h turns a page into UTF-8 first). Nothing is ever fetched.
//
// A document owns its nodes and frees them when it goes; HtmlNode handles into it must not
// outlive it. Moving a document keeps its handles valid. One thread at a time per document;
// different documents may be used on different threads at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "html/html_node.h"

namespace nc {

inline constexpr std::size_t kDefaultMaxPageBytes = 16 * 1024 * 1024;
// Real pages stay far below this (it is also libxml2's own default); hostile ones are refused.
inline constexpr int kDefaultMaxElementDepth = 256;

struct HtmlParseLimits {
  std::size_t maxPageBytes = kDefaultMaxPageBytes;  // a longer page is refused
  // Counting the implied <html> and <body>. The document and CSS walks take any depth; libxml2's
  // XPath misses nodes nested deeper than about 10,000 levels.
  int maxElementDepth = kDefaultMaxElementDepth;
};

class HtmlDocument {
 public:
  // Parses `utf8`, or says why not: the page is over a limit.
  static Result<HtmlDocument> parse(std::string_view utf8, const HtmlParseLimits& limits = {});

  // The document node, parent of the <html> element: the scope that selects from the whole page.
  HtmlNode root() const;

 private:
  struct FreeDocument {
    void operator()(void* document) const;
  };
  explicit HtmlDocument(void* document) : document_(document) {}

  std::unique_ptr<void, FreeDocument> document_;
};

}  // namespace nc
