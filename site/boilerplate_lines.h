// The lines a site puts into every chapter's text that are no part of the story (adverts, "本章未完"
// notices): the paragraphs found in two sample chapters or more, each written as a pattern that
// matches that whole line alone. Very short lines ("……") are left alone: a story repeats those.
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nc {

// A repeated line must have at least this many characters to be taken for boilerplate.
inline constexpr std::size_t kMinBoilerplateChars = 6;

// The lines of `chapters` (each chapter's paragraphs) found in two chapters or more, in the order
// first seen; none with fewer than two chapters.
std::vector<std::string> repeatedLines(const std::vector<std::vector<std::string>>& chapters);

// A pattern that matches `line` exactly and nothing more: "^" + the line, escaped, + "$".
std::string wholeLinePattern(std::string_view line);

}  // namespace nc
