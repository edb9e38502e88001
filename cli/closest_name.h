// The name a mistyped word most likely meant, for a usage error's "did you mean ...?".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nc::cli {

// The name of `names` nearest to `word` by edit distance (insertions, deletions, substitutions,
// swaps of neighbours), when it is near enough to be a typing slip: at most a third of the
// word's length, at least 1. Empty when none is; the first of equals wins.
std::string closestName(std::string_view word, const std::vector<std::string>& names);

// " (did you mean NAME?)" for the closest name, else empty.
std::string didYouMean(std::string_view word, const std::vector<std::string>& names);

}  // namespace nc::cli
