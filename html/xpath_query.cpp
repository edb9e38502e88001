/*
 * Checks and runs XPath 1.0 expressions on parsed HTML through libxml2. compile rejects zero bytes
 * and, by its own scan, calls to functions XPath 1.0 lacks. It then runs the expression once on an
 * empty HTML document, so syntax faults and results that are not node sets fail at compile time;
 * only the text is kept. evaluate compiles and runs that text again on the scope's document, under
 * the same step bound and with error printing silenced, and returns the matched nodes in document
 * order. Every libxml2 object is held by a unique_ptr with its matching free call, so each early
 * return releases it.
 */
#include "html/xpath_query.h"

#include <libxml/HTMLtree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "html/libxml_access.h"
#include "html/text_scan.h"

namespace nc {
namespace {

// The functions and node tests of XPath 1.0, and the operators written as names, sorted.
constexpr std::array<std::string_view, 35> kCallableNames = {
    "and",
    "boolean",
    "ceiling",
    "comment",
    "concat",
    "contains",
    "count",
    "div",
    "false",
    "floor",
    "id",
    "lang",
    "last",
    "local-name",
    "mod",
    "name",
    "namespace-uri",
    "node",
    "normalize-space",
    "not",
    "number",
    "or",
    "position",
    "processing-instruction",
    "round",
    "starts-with",
    "string",
    "string-length",
    "substring",
    "substring-after",
    "substring-before",
    "sum",
    "text",
    "translate",
    "true",
};
// unknownFunction looks names up with binary_search, which needs this order; a name out of place
// stops the build.
static_assert(std::ranges::is_sorted(kCallableNames));

// Set as the context's error handler, so an error goes nowhere but the context's lastError, which
// failureOf then reads.
void ignoreError(void*, xmlError*) {}

struct FreeContext {
  void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
};
using ContextPtr = std::unique_ptr<xmlXPathContext, FreeContext>;

struct FreeExpression {
  void operator()(xmlXPathCompExprPtr expression) const { xmlXPathFreeCompExpr(expression); }
};
using ExpressionPtr = std::unique_ptr<xmlXPathCompExpr, FreeExpression>;

struct FreeObject {
  void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};
using ObjectPtr = std::unique_ptr<xmlXPathObject, FreeObject>;

struct FreeDocument {
  void operator()(xmlDocPtr document) const { xmlFreeDoc(document); }
};

// Letters, '_' and any byte of a multibyte UTF-8 character may start a name. Digits, '-' and '.'
// may only follow.
bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool isNameCharacter(char c) {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The first name in `text` called like a function that XPath 1.0 does not have ("foo", "fn:x");
// empty when there is none. String literals are skipped; axes ("child::") are no calls.
std::string_view unknownFunction(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    char c = text[at];
    // A quoted literal is skipped whole, so words inside it are never taken for calls. An unclosed
    // quote ends the scan with no finding, and the compiler then reports it.
    if (c == '"' || c == '\'') {
      at = text.find(c, at + 1);
      if (at == std::string_view::npos) return {};
      ++at;
      continue;
    }
    if (!isNameStart(c)) {
      ++at;
      continue;
    }
    std::size_t start = at;
    while (at < text.size() && isNameCharacter(text[at])) ++at;
    // A colon followed by a name start joins a prefixed name such as "fn:x". In "child::a" the
    // colon is followed by another colon, so "child" stays a bare name; since no '(' follows it,
    // it is never looked up.
    if (at + 1 < text.size() && text[at] == ':' && isNameStart(text[at + 1])) {  // a prefixed name
      for (++at; at < text.size() && isNameCharacter(text[at]);) ++at;
    }
    std::string_view name = text.substr(start, at - start);
    // Spaces may stand between a name and its '(' ("foo (x)"). A name with no '(' after it is an
    // element name or an axis and is passed over.
    std::size_t next = text.find_first_not_of(kHtmlSpaces, at);
    bool called = next != std::string_view::npos && text[next] == '(';
    // For "//a[foo(.)]" this returns "foo". For "//div[contains(@class,'x')]" the scan finds
    // nothing.
    if (called && !std::binary_search(kCallableNames.begin(), kCallableNames.end(), name)) return name;
  }
  return {};
}

// A context whose errors are kept in lastError rather than printed, with the step bound.
ContextPtr boundedContext(xmlDocPtr document) {
  // A null context is handed back as is, and callers check for it.
  ContextPtr context(xmlXPathNewContext(document));
  if (!context) return context;
  context->error = ignoreError;
  // XML_XPATH_NOVAR makes any variable reference fail with one of the variable faults faultText
  // names. opLimit stops evaluation after kMaxXPathSteps steps.
  context->flags = XML_XPATH_NOVAR;
  context->opLimit = kMaxXPathSteps;
  return context;
}

// Takes an XPath error number counted from XML_XPATH_EXPRESSION_OK. Any unlisted value, including
// the -1 used for errors from other domains, reads as an invalid expression.
std::string faultText(int xpathError) {
  switch (xpathError) {
    case XPATH_UNFINISHED_LITERAL_ERROR:
      return "unfinished string in the XPath expression";
    case XPATH_UNDEF_VARIABLE_ERROR:
    case XPATH_FORBID_VARIABLE_ERROR:
    case XPATH_VARIABLE_REF_ERROR:
      return "variables are not allowed in the XPath expression";
    case XPATH_UNKNOWN_FUNC_ERROR:
      return "unknown function in the XPath expression";
    case XPATH_INVALID_ARITY:
      return "wrong number of arguments to a function in the XPath expression";
    case XPATH_INVALID_TYPE:
    case XPATH_INVALID_OPERAND:
      return "wrong type of value in the XPath expression";
    case XPATH_UNDEF_PREFIX_ERROR:
      return "undefined namespace prefix in the XPath expression";
    case XPATH_OP_LIMIT_EXCEEDED:
      return "the XPath expression needs more than " + std::to_string(kMaxXPathSteps) + " steps";
    case XPATH_RECURSION_LIMIT_EXCEEDED:
      return "the XPath expression nests too deeply";
    case XPATH_MEMORY_ERROR:
      return "out of memory evaluating the XPath expression";
    default:
      return "invalid XPath expression";
  }
}

// Why the last compilation or evaluation in `context` failed; compile faults name their position.
Status failureOf(const xmlXPathContext& context, std::string_view text, bool compiling) {
  const xmlError& error = context.lastError;
  std::string reason = faultText(error.domain == XML_FROM_XPATH ? error.code - XML_XPATH_EXPRESSION_OK : -1);
  // int1 is read as the byte offset of the fault and reported as a 1-based character position. For
  // example, byte offset 3 in "éa(" is the '(' at character 3.
  if (compiling && error.int1 >= 0) {
    reason += " at position " + std::to_string(characterPosition(text, static_cast<std::size_t>(error.int1)));
  }
  return Status::failure(std::move(reason));
}

// Names the type an expression gave instead of nodes, for cases such as "count(//a)" that compile
// but select nothing.
Status notNodes(const xmlXPathObject& result) {
  switch (result.type) {
    case XPATH_BOOLEAN:
      return Status::failure("the XPath expression gives true or false, not nodes");
    case XPATH_NUMBER:
      return Status::failure("the XPath expression gives a number, not nodes");
    case XPATH_STRING:
      return Status::failure("the XPath expression gives a string, not nodes");
    default:
      return Status::failure("the XPath expression does not give nodes");
  }
}

// Compiles `text` and runs it on `scope`; the result is a node set or the failure.
Result<ObjectPtr> run(const std::string& text, xmlDocPtr document, xmlNode* scope) {
  // Declared first so it is destroyed last, keeping errors silenced through compilation,
  // evaluation and the freeing of every object.
  SilencedLibxmlErrors silenced;
  ContextPtr context = boundedContext(document);
  if (!context) return Status::failure("out of memory for an XPath evaluation");
  ExpressionPtr expression(xmlXPathCtxtCompile(context.get(), reinterpret_cast<const xmlChar*>(text.c_str())));
  if (!expression) return failureOf(*context, text, true);
  // The context node is set only for evaluation, so relative paths start from `scope`.
  context->node = scope;
  ObjectPtr result(xmlXPathCompiledEval(expression.get(), context.get()));
  if (!result) return failureOf(*context, text, false);
  if (result->type != XPATH_NODESET) return notNodes(*result);
  return result;
}

}  // namespace

Result<XPathQuery> XPathQuery::compile(std::string_view text) {
  // libxml2 takes the expression as a NUL-terminated string, so a zero byte would silently cut it
  // short.
  if (text.find('\0') != std::string_view::npos) return Status::failure("the XPath expression holds a zero byte");
  if (std::string_view name = unknownFunction(text); !name.empty()) {
    return Status::failure("unknown function " + std::string(name) + "() in the XPath expression");
  }
  ensureLibxmlReady();
  // The trial run needs a document. An empty one keeps evaluation cheap while still surfacing
  // compile faults, step overruns and non-node results. It is freed on return.
  std::unique_ptr<xmlDoc, FreeDocument> empty(htmlNewDocNoDtD(nullptr, nullptr));
  if (!empty) return Status::failure("out of memory compiling an XPath expression");
  XPathQuery query{std::string(text)};
  Result<ObjectPtr> trial = run(query.text_, empty.get(), reinterpret_cast<xmlNode*>(empty.get()));
  if (!trial.isOk()) return trial.status();
  return query;
}

Result<std::vector<xmlNode*>> XPathQuery::evaluate(xmlNode* scope) const {
  // The kept text is compiled again on each call, against the document that owns `scope`, so
  // `scope` must not be null.
  Result<ObjectPtr> result = run(text_, scope->doc, scope);
  if (!result.isOk()) return result.status();
  std::vector<xmlNode*> nodes;
  xmlNodeSetPtr set = (*result)->nodesetval;
  // A node-set result may carry no set at all, which reads as no match.
  if (set == nullptr) return nodes;
  // Sorting puts the nodes in document order, whatever order the expression's steps found them in.
  xmlXPathNodeSetSort(set);
  nodes.reserve(static_cast<std::size_t>(set->nodeNr));
  for (int i = 0; i < set->nodeNr; ++i) {
    // Namespace nodes in a set are copies that are freed along with the result object, so they are
    // left out. The other pointers belong to the document.
    if (set->nodeTab[i]->type != XML_NAMESPACE_DECL) nodes.push_back(set->nodeTab[i]);
  }
  return nodes;
}

}  // namespace nc
