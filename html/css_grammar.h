// The CSS selectors people write for scraping, read into a flat list of compound selectors.
//
// Understood: type `div`, universal `*`, `#id`, `.class` (several), attribute tests `[a]`,
// `[a=v]`, `[a~=v]`, `[a|=v]`, `[a^=v]`, `[a$=v]`, `[a*=v]` with the value bare or quoted, the
// descendant (white space) and child (`>`) combinators, and groups (`,`). Anything else (pseudo-
// classes, sibling combinators, escapes) is refused with the position where it stands. Pure;
// safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace nc {

// Each part of a selector list becomes one bit of the matcher's state.
inline constexpr std::size_t kMaxCompoundSelectors = 64;

enum class AttributeMatch { exists, equals, includesWord, dashPrefix, startsWith, endsWith, contains };

struct AttributeCondition {
  std::string name;  // lower case
  AttributeMatch match = AttributeMatch::exists;
  std::string value;
};

// How a compound selector relates to the one before it in its selector.
enum class Combinator { first, descendant, child };

// One compound selector ("div#main.text[title]"); every condition must hold.
struct CompoundSelector {
  Combinator combinator = Combinator::first;  // `first` begins a selector of the group
  std::string tag;                            // lower case; empty for any element
  std::vector<std::string> ids;
  std::vector<std::string> classes;
  std::vector<AttributeCondition> attributes;
};

// The compound selectors of `text`, selector after selector, or why `text` is not a selector list
// (the reason names the 1-based character position of the fault).
Result<std::vector<CompoundSelector>> parseSelectorList(std::string_view text);

}  // namespace nc
