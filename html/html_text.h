// The text of an element as a reader sees it in a browser, in UTF-8.
//
// Block elements (<p>, <div>, headings, list items, table cells and the like) and every <br>
// break the text into paragraphs; runs of white space inside a paragraph become one space, and
// white space, no-break spaces (&nbsp;), em and en spaces and ideographic spaces (U+3000) at a
// paragraph's ends (the indents novel sites use) are trimmed; a no-break space inside a line reads
// as a space. Text inside <pre> keeps its spaces and breaks at its line ends. <script>, <style>,
// <noscript>, <template> and <head> are never read. Character references are already decoded by the
// parser. Pure; the same thread rules as the node's document.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "html/css_selector.h"
#include "html/html_node.h"

namespace nc {

// The non-empty paragraphs below `node`, leaving out every node that one of `removeSelectors`
// selects below it (with all it holds). Fails only when an XPath remove selector runs past its
// step bound.
Result<std::vector<std::string>> paragraphsOf(const HtmlNode& node,
                                              const std::vector<CssSelector>& removeSelectors = {});

// All the text below `node` on one line: the paragraphs joined by single spaces.
std::string textOf(const HtmlNode& node);

}  // namespace nc
