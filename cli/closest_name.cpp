/*
 * Finds the name nearest to a mistyped word by optimal string alignment distance, computed with
 * three rolling rows. A name is accepted only within a third of the word's length.
 */
#include "cli/closest_name.h"

#include <algorithm>

namespace nc::cli {
namespace {

// Optimal string alignment distance: edits with adjacent swaps counted as one.
std::size_t editDistance(std::string_view a, std::string_view b) {
  const std::size_t columns = b.size() + 1;
  // One buffer holds rows i-2, i-1 and i, because the adjacent-swap check reaches back two rows.
  std::vector<std::size_t> rows(3 * columns);
  std::size_t* before = rows.data();          // row i - 2
  std::size_t* previous = before + columns;   // row i - 1
  std::size_t* current = previous + columns;  // row i
  for (std::size_t j = 0; j < columns; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j < columns; ++j) {
      const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    // Rotating by one row shifts each row back: previous becomes before, current becomes previous,
    // and the old before is reused as current. So after the loop, the last row computed sits in
    // previous.
    std::rotate(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(columns), rows.end());
  }
  return previous[b.size()];
}

}  // namespace

std::string closestName(std::string_view word, const std::vector<std::string>& names) {
  // For "dwnload" (7 bytes) two edits are allowed, so "download" at distance 1 is taken; words
  // under 6 bytes allow only 1.
  const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
  std::string best;
  std::size_t bestDistance = allowed + 1;
  for (const std::string& name : names) {
    const std::size_t distance = editDistance(word, name);
    if (distance < bestDistance) {
      best = name;
      bestDistance = distance;
    }
  }
  return best;
}

std::string didYouMean(std::string_view word, const std::vector<std::string>& names) {
  const std::string closest = closestName(word, names);
  return closest.empty() ? std::string() : " (did you mean " + closest + "?)";
}

}  // namespace nc::cli
