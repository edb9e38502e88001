// Ways to name an element of a page again, as the profile learner writes them into a profile: CSS
// selectors from the most particular ("#content", "div.chapter-content", "#list ul.chapter") to the
// plainest ("h1"), an XPath expression for the element, and the path of tag names and classes from
// the page's root that groups elements of one kind. Only ids and classes that CSS can name bare are
// used. Pure; the same thread rules as the element's document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "html/html_node.h"

namespace nc {

// The classes of an element's class attribute that a selector can name bare, in order.
std::vector<std::string> cssClassesOf(const HtmlNode& element);

// The element's id when a selector can name it bare; empty otherwise.
std::string cssIdOf(const HtmlNode& element);

// "tag#id", "tag.class1.class2" or "tag": the element alone.
std::string simpleSelectorOf(const HtmlNode& element);

// Selectors that may name `element`, most particular first: its id, its tag with each class and
// with all of them, then each of those within an ancestor that has an id or a class, then the bare
// tag. A caller keeps the first that picks what it wants on every page.
std::vector<std::string> selectorCandidates(const HtmlNode& element);

// Selectors that name `element` from within `scope` (one of its ancestors), as a piece of each of
// several alike scopes is read (a listing's rows): the path of its tags with their classes, the
// element alone, the path of bare tags ("td > a"), then its place among its siblings as XPath
// ("./td[3]"). A caller keeps the first that gives what it wants in every scope.
std::vector<std::string> selectorCandidatesWithin(const HtmlNode& scope, const HtmlNode& element);

// An XPath expression that picks `element` (and the elements like it): by its id, else by its class
// attribute, else as a child of its parent's expression.
std::string xpathOf(const HtmlNode& element);

// The tags and classes from the root down to `element` ("html>body>div.box>ul.list>li>a"): elements
// of one list share it.
std::string tagPathOf(const HtmlNode& element);

// The elements from the root's first element down to `element`, `element` last.
std::vector<HtmlNode> elementChainOf(const HtmlNode& element);

// `text` as an XPath string literal.
std::string xpathLiteral(std::string_view text);

}  // namespace nc
