// Mends the defects inside JSON strings that would make a whole document unreadable, so that one
// bad string costs at most that string.
//
// Inside a string: a raw control character (a tab, a line break, ...) becomes its \u00XX escape
// and so keeps its meaning; a lone surrogate escape (\ud83d without its partner, or a partner
// alone), a \u without four hexadecimal digits and an unknown escape become "?". Everything
// outside strings, and every sound string, is copied unchanged, so sound JSON comes back byte
// for byte. Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nc {

// `json` (UTF-8) with its strings mended; `repairs`, when given, receives how many defects were.
std::string repairJsonStrings(std::string_view json, std::size_t* repairs = nullptr);

}  // namespace nc
