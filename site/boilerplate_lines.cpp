/*
 * Collects the paragraph lines shared by at least two chapters and turns each into an anchored,
 * escaped pattern. A map counts the distinct chapters of each line, while a separate vector keeps
 * first-seen order, so the output follows the input rather than the map's sorted order.
 */
#include "site/boilerplate_lines.h"

#include <map>
#include <set>

#include "site/page_signs.h"

namespace nc {

std::vector<std::string> repeatedLines(const std::vector<std::vector<std::string>>& chapters) {
  std::map<std::string, std::set<std::size_t>> chaptersOfLine;
  std::vector<std::string> order;
  for (std::size_t chapter = 0; chapter < chapters.size(); ++chapter) {
    for (const std::string& line : chapters[chapter]) {
      // The set holds chapter indices, so a line repeated inside one chapter counts once. For
      // example, a line that appears twice in chapter 0 only has {0} and is not kept.
      auto& seenIn = chaptersOfLine[line];
      if (seenIn.empty()) order.push_back(line);
      seenIn.insert(chapter);
    }
  }
  std::vector<std::string> repeated;
  for (const std::string& line : order) {
    if (chaptersOfLine[line].size() >= 2 && countCharacters(line) >= kMinBoilerplateChars) repeated.push_back(line);
  }
  return repeated;
}

std::string wholeLinePattern(std::string_view line) {
  // Every regex metacharacter, '#' included, gets a backslash: "a.b" becomes "^a\.b$".
  constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}#";
  std::string pattern = "^";
  for (char c : line) {
    if (kSpecial.find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

}  // namespace nc
