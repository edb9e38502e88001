// Matches a parsed CSS selector list against the elements below a scope in one pass.
//
// Each element carries two bit sets over the list's compound selectors: the chains that end at it,
// and the chains that end at it or at an ancestor. An element's sets follow from its parent's, so
// the walk costs (elements x compound selectors) whatever the nesting or the selector, and yields
// each match once, in document order. Ancestors of the scope take part in the chains, as in the
// DOM's querySelectorAll. Immutable; safe to share between threads. Internal to html/.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <vector>

#include "html/css_grammar.h"

namespace nc {

class CssMatcher {
 public:
  // `compounds` as parseSelectorList gives them (at most kMaxCompoundSelectors).
  explicit CssMatcher(std::vector<CompoundSelector> compounds);

  // The elements below `scope` (not `scope` itself) that some selector of the list matches.
  std::vector<xmlNode*> select(xmlNode* scope) const;

 private:
  using Bits = std::uint64_t;
  static_assert(kMaxCompoundSelectors <= sizeof(Bits) * 8, "one bit per compound selector");
  struct Chains {
    Bits endingHere = 0;   // selector prefixes that end at this element
    Bits endingAbove = 0;  // ... at this element or one of its ancestors
  };

  Chains chainsOf(const xmlNode* element, const Chains& parent) const;
  Chains chainsOfScope(xmlNode* scope) const;
  bool matchesCompound(const xmlNode* element, const CompoundSelector& compound) const;

  std::vector<CompoundSelector> compounds_;
  Bits startsSelector_ = 0;   // compounds that begin a selector
  Bits afterChild_ = 0;       // compounds joined to the previous one by '>'
  Bits afterDescendant_ = 0;  // ... by white space
  Bits endsSelector_ = 0;     // compounds whose match selects the element
};

}  // namespace nc
