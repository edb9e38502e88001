/*
 * Turns the compound selectors into four bit masks, then walks the tree once, giving each element
 * two bit sets over the compounds. Bit i set in endingHere means compound i and the compounds
 * before it in its selector matched along the element's ancestry with the right combinators.
 * endingAbove adds every chain that ended at an ancestor. select seeds the walk with the sets
 * chainsOfScope computes from the scope's ancestors. It keeps a stack of Chains: the first
 * callback pushes an element's sets and the second pops them, so each element's sets come from
 * those of its parent.
 */
#include "html/css_matcher.h"

#include <algorithm>
#include <utility>

#include "html/libxml_access.h"
#include "html/text_scan.h"

namespace nc {
namespace {

// Whether the white-space separated list `words` holds `word`.
bool holdsWord(std::string_view words, std::string_view word) {
  // An empty word is never held, so [a~=""] selects nothing.
  if (word.empty()) return false;
  std::size_t at = 0;
  while (at < words.size()) {
    while (at < words.size() && isHtmlSpace(words[at])) ++at;
    std::size_t end = at;
    while (end < words.size() && !isHtmlSpace(words[end])) ++end;
    if (words.substr(at, end - at) == word) return true;
    at = end;
  }
  return false;
}

bool valueMatches(std::string_view actual, const AttributeCondition& condition) {
  std::string_view wanted = condition.value;
  switch (condition.match) {
    case AttributeMatch::exists:
      return true;
    case AttributeMatch::equals:
      return actual == wanted;
    case AttributeMatch::includesWord:
      return holdsWord(actual, wanted);
    case AttributeMatch::dashPrefix:
      // "en" matches "en" and "en-US", but not "english", because the byte after the prefix must
      // be '-'.
      return actual == wanted ||
             (actual.size() > wanted.size() && actual.starts_with(wanted) && actual[wanted.size()] == '-');
    case AttributeMatch::startsWith:
      // An empty wanted value never matches these three tests, so [a^=""] selects nothing.
      return !wanted.empty() && actual.starts_with(wanted);
    case AttributeMatch::endsWith:
      return !wanted.empty() && actual.ends_with(wanted);
    case AttributeMatch::contains:
      return !wanted.empty() && actual.find(wanted) != std::string_view::npos;
  }
  return false;
}

}  // namespace

CssMatcher::CssMatcher(std::vector<CompoundSelector> compounds) : compounds_(std::move(compounds)) {
  for (std::size_t i = 0; i < compounds_.size(); ++i) {
    // Compound i gets bit 1 << i, which relies on there being at most kMaxCompoundSelectors
    // compounds.
    Bits bit = Bits{1} << i;
    switch (compounds_[i].combinator) {
      case Combinator::first:
        startsSelector_ |= bit;
        // A compound that begins a selector marks the compound before it as the end of the
        // previous selector. For "div > p, a" the compounds div, p and a get bits 1, 2 and 4:
        // startsSelector_ becomes 5, afterChild_ becomes 2, and endsSelector_ gets bit 2 here (for
        // p) and bit 4 after the loop (for a), so it becomes 6.
        if (i > 0) endsSelector_ |= bit >> 1;
        break;
      case Combinator::child:
        afterChild_ |= bit;
        break;
      case Combinator::descendant:
        afterDescendant_ |= bit;
        break;
    }
  }
  if (!compounds_.empty()) endsSelector_ |= Bits{1} << (compounds_.size() - 1);
}

bool CssMatcher::matchesCompound(const xmlNode* element, const CompoundSelector& compound) const {
  if (!compound.tag.empty() && xmlView(element->name) != compound.tag) return false;
  if (!compound.ids.empty()) {
    std::string_view id = attributeView(element, "id").value_or(std::string_view());
    for (const std::string& wanted : compound.ids) {
      // Each id must equal the element's single id attribute, so "#a#b" never matches. A missing
      // id reads as empty, and readCompound never stores an empty id.
      if (id != wanted) return false;
    }
  }
  if (!compound.classes.empty()) {
    std::string_view classes = attributeView(element, "class").value_or(std::string_view());
    for (const std::string& wanted : compound.classes) {
      if (!holdsWord(classes, wanted)) return false;
    }
  }
  return std::all_of(compound.attributes.begin(), compound.attributes.end(),
                     [element](const AttributeCondition& condition) {
                       std::optional<std::string_view> actual = attributeView(element, condition.name);
                       // A missing attribute fails every test, including a bare existence test.
                       return actual.has_value() && valueMatches(*actual, condition);
                     });
}

// A compound can end a chain at `element` when it begins a selector, or when the chain up to the
// compound before it ends at the parent ('>') or at any ancestor (white space).
CssMatcher::Chains CssMatcher::chainsOf(const xmlNode* element, const Chains& parent) const {
  // Shifting left by one moves each chain that ended at compound i-1 onto compound i. For "div >
  // p", a parent div has bit 0 in endingHere, which shifts to bit 1; afterChild_ holds bit 1, so p
  // becomes a candidate. The descendant term uses endingAbove instead, so any number of
  // generations may lie between the two compounds.
  Bits candidates =
      startsSelector_ | ((parent.endingHere << 1) & afterChild_) | ((parent.endingAbove << 1) & afterDescendant_);
  Chains chains;
  // The loop stops once no higher candidate bits remain, and it tests only candidate compounds
  // against the element.
  for (std::size_t i = 0; candidates != 0; ++i, candidates >>= 1) {
    if ((candidates & 1) != 0 && matchesCompound(element, compounds_[i])) chains.endingHere |= Bits{1} << i;
  }
  chains.endingAbove = parent.endingAbove | chains.endingHere;
  return chains;
}

// The chains at the scope follow from the elements above it, outermost first.
CssMatcher::Chains CssMatcher::chainsOfScope(xmlNode* scope) const {
  // Collects the scope and its element ancestors, innermost first. Non-element nodes such as the
  // document node are left out, so for the document root the path is empty and both sets stay
  // zero.
  std::vector<const xmlNode*> path;
  for (const xmlNode* node = scope; node != nullptr; node = node->parent) {
    if (node->type == XML_ELEMENT_NODE) path.push_back(node);
  }
  Chains chains;
  for (auto it = path.rbegin(); it != path.rend(); ++it) chains = chainsOf(*it, chains);
  return chains;
}

std::vector<xmlNode*> CssMatcher::select(xmlNode* scope) const {
  std::vector<xmlNode*> selected;
  std::vector<Chains> open{chainsOfScope(scope)};
  walkBelow(
      scope,
      [&](xmlNode* node) {
        // Non-elements push nothing, so the stack holds one entry for each open element, under the
        // scope's entry.
        if (node->type != XML_ELEMENT_NODE) return false;
        open.push_back(chainsOf(node, open.back()));
        // An element is selected when a chain ending at it is the last compound of some selector.
        // There is one test for each element, so an element that several selectors of a group
        // match is added only once.
        if ((open.back().endingHere & endsSelector_) != 0) selected.push_back(node);
        return true;
      },
      [&open](xmlNode*) { open.pop_back(); });
  return selected;
}

}  // namespace nc
