#include "html/html_node.h"

#include <libxml/xpath.h>

#include "html/libxml_access.h"

namespace nc {
namespace {

// Attribute nodes share only the leading members of xmlNode (up to `doc`), so nothing past them
// is read from a node before its type is known.
void appendText(const xmlNode* node, std::string& out) {
  if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) out += xmlView(node->content);
}

}  // namespace

HtmlNodeKind HtmlNode::kind() const {
  const xmlNode* node = HtmlNodeAccess::xml(*this);
  if (node == nullptr) return HtmlNodeKind::other;
  switch (node->type) {
    case XML_ELEMENT_NODE:
      return HtmlNodeKind::element;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      return HtmlNodeKind::text;
    case XML_ATTRIBUTE_NODE:
      return HtmlNodeKind::attribute;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      return HtmlNodeKind::document;
    default:
      return HtmlNodeKind::other;
  }
}

std::string_view HtmlNode::name() const {
  HtmlNodeKind nodeKind = kind();
  if (nodeKind != HtmlNodeKind::element && nodeKind != HtmlNodeKind::attribute) return {};
  return xmlView(HtmlNodeAccess::xml(*this)->name);
}

bool HtmlNode::hasAttribute(std::string_view name) const {
  return isElement() && attributeView(HtmlNodeAccess::xml(*this), name).has_value();
}

std::string HtmlNode::attribute(std::string_view name) const {
  if (!isElement()) return {};
  return std::string(attributeView(HtmlNodeAccess::xml(*this), name).value_or(std::string_view()));
}

std::string HtmlNode::text() const {
  std::string out;
  HtmlNodeKind nodeKind = kind();
  xmlNode* node = HtmlNodeAccess::xml(*this);
  if (nodeKind == HtmlNodeKind::text) {
    appendText(node, out);
  } else if (nodeKind != HtmlNodeKind::other) {
    // An attribute's value is the text node below it, like an element's text.
    walkBelow(
        node,
        [&out](xmlNode* below) {
          appendText(below, out);
          return true;
        },
        [](xmlNode*) {});
  }
  return out;
}

HtmlNode HtmlNode::parent() const {
  return isNull() ? HtmlNode() : HtmlNodeAccess::wrap(HtmlNodeAccess::xml(*this)->parent);
}

HtmlNode HtmlNode::firstChild() const {
  return isNull() ? HtmlNode() : HtmlNodeAccess::wrap(HtmlNodeAccess::xml(*this)->children);
}

HtmlNode HtmlNode::nextSibling() const {
  return isNull() ? HtmlNode() : HtmlNodeAccess::wrap(HtmlNodeAccess::xml(*this)->next);
}

std::vector<HtmlNode> HtmlNode::children() const {
  std::vector<HtmlNode> nodes;
  for (HtmlNode child = firstChild(); !child.isNull(); child = child.nextSibling()) nodes.push_back(child);
  return nodes;
}

bool HtmlNode::precedes(const HtmlNode& other) const {
  if (isNull() || other.isNull()) return false;
  // 1 when the first comes first; the document's elements carry their order since parsing.
  return xmlXPathCmpNodes(HtmlNodeAccess::xml(*this), HtmlNodeAccess::xml(other)) == 1;
}

}  // namespace nc
