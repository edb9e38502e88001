// How crawled books are found by words. Chinese leaves no space between words, so the search
// index holds every pair of neighbouring characters outside ASCII as a word ("斗罗大陆" as 斗罗,
// 罗大, 大陆, and its last character 陆 alone), and a search word becomes the phrase of its
// pairs: "罗大陆" finds every text in which 罗大 is followed by 大陆, that is every text holding
// 罗大陆, anywhere, as a substring search would; a single character is found as the start of a
// pair or alone. ASCII words stay whole and are matched by their start, in any case.
// Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nc {

// The words of `utf8` the search index is built from, separated by spaces.
std::string searchableText(std::string_view utf8);

// The full-text query (SQLite FTS5) that finds the texts holding every one of `words`.
std::string searchQuery(const std::vector<std::string>& words);

}  // namespace nc
