/*
 * Holds the out-of-line libxml2 helpers: the one-time parser set-up, attribute lookup on an
 * element, and a scoped swap of the library's generic error handler.
 */
#include "html/libxml_access.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <mutex>

namespace nc {
namespace {

void dropMessage(void*, const char*, ...) {}

}  // namespace

void ensureLibxmlReady() {
  static std::once_flag once;
  // call_once makes concurrent first callers wait until xmlInitParser has finished.
  std::call_once(once, [] { xmlInitParser(); });
}

std::optional<std::string_view> attributeView(const xmlNode* element, std::string_view name) {
  if (element->type != XML_ELEMENT_NODE) return std::nullopt;
  for (const xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
    if (xmlView(attribute->name) != name) continue;
    const xmlNode* value = attribute->children;
    // The first attribute with a matching name wins. One without a text child reads as present and
    // empty.
    return value != nullptr && value->type == XML_TEXT_NODE ? xmlView(value->content) : std::string_view();
  }
  return std::nullopt;
}

// The handler and context in force are saved so the destructor can put them back.
SilencedLibxmlErrors::SilencedLibxmlErrors()
    : previousHandler_(xmlGenericError), previousContext_(xmlGenericErrorContext) {
  xmlSetGenericErrorFunc(nullptr, dropMessage);
}

SilencedLibxmlErrors::~SilencedLibxmlErrors() {
  xmlSetGenericErrorFunc(previousContext_, previousHandler_);
}

}  // namespace nc
