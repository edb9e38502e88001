/*
 * Matches a path against a pattern where each "{}" stands for a run of decimal digits, and fills
 * such a pattern from numbers. For example, "/sort{}/{}.html" matched against "/sort3/2.html"
 * yields {3, 2}; an empty pattern matches only an empty path.
 */
#include "demo-site/url_pattern.h"

namespace nc::demo {
namespace {

constexpr std::string_view kHole = "{}";
constexpr std::size_t kMostDigits = 9;  // fits an int

}  // namespace

std::optional<std::vector<int>> matchPath(std::string_view path, std::string_view pattern) {
  std::vector<int> numbers;
  std::size_t at = 0;
  while (!pattern.empty()) {
    const std::size_t hole = pattern.find(kHole);
    const std::string_view literal = pattern.substr(0, hole);
    if (path.substr(at, literal.size()) != literal) return std::nullopt;
    at += literal.size();
    if (hole == std::string_view::npos) break;
    pattern.remove_prefix(hole + kHole.size());
    std::size_t digits = 0;
    int value = 0;
    // At most nine digits are read, so the value stays within int. A tenth digit stays in the path
    // and must match the following literal, so "/p{}" against "/p1234567890" fails.
    while (at + digits < path.size() && path[at + digits] >= '0' && path[at + digits] <= '9' && digits < kMostDigits) {
      value = value * 10 + (path[at + digits] - '0');
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    numbers.push_back(value);
    at += digits;
  }
  if (at != path.size()) return std::nullopt;
  return numbers;
}

std::string fillPath(std::string_view pattern, std::initializer_list<int> numbers) {
  std::string path;
  auto number = numbers.begin();
  for (std::size_t hole = pattern.find(kHole); hole != std::string_view::npos; hole = pattern.find(kHole)) {
    path += pattern.substr(0, hole);
    // Holes beyond the numbers given are left empty, and extra numbers are ignored.
    if (number != numbers.end()) path += std::to_string(*number++);
    pattern.remove_prefix(hole + kHole.size());
  }
  return path += pattern;
}

}  // namespace nc::demo
