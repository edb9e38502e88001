// HtmlNode: a handle on one node of a parsed HtmlDocument -- an element, a run of text, an
// attribute (an XPath selector can give those) or the document itself.
//
// A handle is a pointer-sized value: cheap to copy, equal only to a handle on the same node, null
// when default-made. It stays valid while its document lives and is used on the thread that uses
// the document. Tag and attribute names are lower case (the parser folds them); text is UTF-8 with
// character references already decoded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nc {

enum class HtmlNodeKind { element, text, attribute, document, other };

class HtmlNode {
 public:
  // The null handle.
  HtmlNode() = default;

  bool isNull() const { return node_ == nullptr; }
  // What the node is; `other` for comments, the doctype and the like (and for the null handle).
  HtmlNodeKind kind() const;
  bool isElement() const { return kind() == HtmlNodeKind::element; }

  // The tag name of an element ("div"), the name of an attribute, else empty. Lives as long as
  // the document.
  std::string_view name() const;
  // Whether an element carries the attribute `name` (lower case).
  bool hasAttribute(std::string_view name) const;
  // The value of an element's attribute `name`; empty when it has none.
  std::string attribute(std::string_view name) const;
  // Every piece of text below the node joined as the page holds it, markup dropped (a text node's
  // text, an attribute's value). No white space is collapsed and no element is skipped: readers
  // want textOf or paragraphsOf (html/html_text.h).
  std::string text() const;

  // The node above this one; null above the document.
  HtmlNode parent() const;
  // The first node below this one (of any kind); null when there is none.
  HtmlNode firstChild() const;
  // The next node with the same parent; null after the last.
  HtmlNode nextSibling() const;
  // The nodes directly below this one, in document order.
  std::vector<HtmlNode> children() const;
  // Whether this node comes before `other` in document order; a node comes before its
  // descendants, and false when either handle is null or they are the same node.
  bool precedes(const HtmlNode& other) const;

  friend bool operator==(const HtmlNode&, const HtmlNode&) = default;

 private:
  friend struct HtmlNodeAccess;
  explicit HtmlNode(void* node) : node_(node) {}

  void* node_ = nullptr;  // the parser's node; its type is the business of html_node.cpp
};

}  // namespace nc
