#include "html/html_document.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/xpath.h>

#include <climits>
#include <string>

#include "html/libxml_access.h"
#include "text/valid_utf8.h"

namespace nc {
namespace {

// Forgiving, silent and offline. The parser's own bounds on text and name sizes and on depth are
// lifted (XML_PARSE_HUGE): the page limit bounds the first two, DepthBound the third, and with
// them a page over a bound is refused instead of silently cut short.
constexpr int kParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                              HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE;

// Counts open elements as the parser builds them and stops the parse past the limit.
struct DepthBound {
  int limit = 0;
  int depth = 0;
  bool exceeded = false;
};

DepthBound& boundOf(void* parserContext) {
  return *static_cast<DepthBound*>(static_cast<htmlParserCtxtPtr>(parserContext)->_private);
}

void startElementWithinBound(void* parserContext, const xmlChar* name, const xmlChar** attributes) {
  DepthBound& bound = boundOf(parserContext);
  if (++bound.depth > bound.limit) {
    bound.exceeded = true;
    xmlStopParser(static_cast<htmlParserCtxtPtr>(parserContext));
    return;
  }
  xmlSAX2StartElement(parserContext, name, attributes);
}

void endElementWithinBound(void* parserContext, const xmlChar* name) {
  --boundOf(parserContext).depth;
  xmlSAX2EndElement(parserContext, name);
}

struct FreeParserContext {
  void operator()(htmlParserCtxtPtr context) const { htmlFreeParserCtxt(context); }
};

std::string sizeText(std::size_t bytes) {
  return std::to_string(bytes) + " bytes";
}

}  // namespace

void HtmlDocument::FreeDocument::operator()(void* document) const {
  xmlFreeDoc(static_cast<xmlDocPtr>(document));
}

Result<HtmlDocument> HtmlDocument::parse(std::string_view utf8, const HtmlParseLimits& limits) {
  if (utf8.size() > limits.maxPageBytes) {
    return Status::failure("the page has " + sizeText(utf8.size()) + ", more than the limit of " +
                           sizeText(limits.maxPageBytes));
  }
  const ValidUtf8 valid(utf8);
  const std::string_view input = valid.view();
  if (input.size() > static_cast<std::size_t>(INT_MAX)) {
    return Status::failure("the page has " + sizeText(input.size()) + ", more than the parser can read");
  }
  ensureLibxmlReady();
  std::unique_ptr<htmlParserCtxt, FreeParserContext> context(htmlNewParserCtxt());
  if (!context) return Status::failure("out of memory for the page's parser");
  DepthBound bound;
  bound.limit = limits.maxElementDepth;
  context->_private = &bound;
  context->sax->startElement = startElementWithinBound;
  context->sax->endElement = endElementWithinBound;
  HtmlDocument document(
      htmlCtxtReadMemory(context.get(), input.data(), static_cast<int>(input.size()), nullptr, "UTF-8", kParseOptions));
  if (bound.exceeded) {
    return Status::failure("the page nests elements more than " + std::to_string(limits.maxElementDepth) + " deep");
  }
  if (!document.document_) return Status::failure("the page could not be parsed");
  // Numbers the elements so that sorting nodes into document order needs no walk up the tree.
  xmlXPathOrderDocElems(static_cast<xmlDocPtr>(document.document_.get()));
  return document;
}

HtmlNode HtmlDocument::root() const {
  return HtmlNodeAccess::wrap(static_cast<xmlNode*>(document_.get()));
}

}  // namespace nc
