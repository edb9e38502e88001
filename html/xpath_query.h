// An XPath 1.0 expression checked once and evaluated by libxml2 with bounds: only expressions that
// give nodes are taken (an expression's type does not depend on the page, so a trial on an empty
// page finds it), calls of functions XPath 1.0 lacks and variables are refused when compiling, and
// an evaluation stops after kMaxXPathSteps steps.
//
// Immutable. libxml2 writes into a compiled expression while evaluating it (it caches the
// functions it looks up), so each evaluation compiles its own copy, which costs microseconds;
// one query may thus run on several threads at once. Internal to html/.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace nc {

// Enough for several passes over the largest page the parser takes; a quadratic expression on a
// big page stops here instead of running for hours.
inline constexpr unsigned long kMaxXPathSteps = 50'000'000;

class XPathQuery {
 public:
  // The checked `text`, or why it cannot be used (a syntax error names its 1-based position).
  static Result<XPathQuery> compile(std::string_view text);

  // The nodes the expression gives with `scope` as the context node, in document order, each once
  // (namespace nodes are left out); or why the evaluation failed.
  Result<std::vector<xmlNode*>> evaluate(xmlNode* scope) const;

 private:
  explicit XPathQuery(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace nc
