/*
 * Parses blanks, one sign and digits up to the first other character: "12abc" gives 12, "abc"
 * gives 0.
 */
#include "download/download_request.h"

#include <cctype>
#include <climits>

namespace nc {

int parseThreadCount(const Text& text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  long long value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
    value = value * 10 + (text[at] - '0');
    // The cap at INT_MAX + 1 stops overflow on long digit runs; negated, it becomes exactly
    // INT_MIN.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;  // saturate
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace nc
