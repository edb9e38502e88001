// Chinese text for the HTML fixture sites: book and chapter titles, names, and paragraphs of
// narration and dialogue with the punctuation real novels use (full-width commas and stops,
// quotation marks, ellipses, dashes), drawn from a SeededRandom.
//
// Every character drawn is in GB2312, so all of it encodes in GBK. Free functions without state;
// any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "demo-site/seeded_random.h"

namespace nc::demo {

// The characters of `utf8`, one string each.
std::vector<std::string> utf8Characters(std::string_view utf8);
// How many characters `utf8` holds.
int utf8Length(std::string_view utf8);

std::string bookTitle(SeededRandom& random);
// A chapter's name without its number: "风起云涌", "“意外”的来客", "血战！".
std::string chapterName(SeededRandom& random);
std::string personName(SeededRandom& random);
// A paragraph of whole sentences, at least `minCharacters` long.
std::string proseParagraph(SeededRandom& random, int minCharacters);

}  // namespace nc::demo
