// The libxml2 side of the html/ handles, for the module's own .cpp files only: turning handles
// into parser nodes and back, reading names and attributes without copies, a walk over a subtree
// that needs no recursion, and the library's one-time set-up. Never included by a public header.
//
// Everything here is safe on any thread as long as each document is used by one thread at a time.
#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string_view>

#include "html/html_node.h"

namespace nc {

struct HtmlNodeAccess {
  static xmlNode* xml(const HtmlNode& node) { return static_cast<xmlNode*>(node.node_); }
  static HtmlNode wrap(xmlNode* node) { return HtmlNode(node); }
};

// Initialises libxml2 once per process (its own rule before use from several threads).
void ensureLibxmlReady();

// A libxml2 string as a view; empty for null.
inline std::string_view xmlView(const xmlChar* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

// The value of `element`'s attribute `name`, nothing when it has none. The HTML parser keeps an
// attribute's value as one text node (or none for an empty value), so this never copies.
std::optional<std::string_view> attributeView(const xmlNode* element, std::string_view name);

// Whether `node` is an element with the tag name `tag` (lower case).
inline bool isElementNamed(const xmlNode* node, std::string_view tag) {
  return node->type == XML_ELEMENT_NODE && xmlView(node->name) == tag;
}

// Visits the nodes below `scope` in document order without recursion, whatever the depth.
// `enter(node)` is called for every node and returns whether to go below it (only elements are
// gone below); `leave(node)` follows, after its descendants, for every element gone below.
template <typename Enter, typename Leave>
void walkBelow(xmlNode* scope, Enter&& enter, Leave&& leave) {
  xmlNode* node = scope->children;
  while (node != nullptr) {
    bool descend = enter(node) && node->type == XML_ELEMENT_NODE;
    if (descend && node->children != nullptr) {
      node = node->children;
      continue;
    }
    if (descend) leave(node);
    while (node->next == nullptr) {
      node = node->parent;
      if (node == nullptr || node == scope) return;
      leave(node);
    }
    node = node->next;
  }
}

// While alive, libxml2's unstructured error messages on this thread are dropped (XPath prints
// some of its evaluation errors there even when the caller handles them).
class SilencedLibxmlErrors {
 public:
  SilencedLibxmlErrors();
  ~SilencedLibxmlErrors();
  SilencedLibxmlErrors(const SilencedLibxmlErrors&) = delete;
  SilencedLibxmlErrors& operator=(const SilencedLibxmlErrors&) = delete;

 private:
  xmlGenericErrorFunc previousHandler_;
  void* previousContext_;
};

}  // namespace nc
