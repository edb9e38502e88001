// Finding the element that holds a chapter's text, by the text across all the sample chapters'
// pages: each run of text counts for the nearest element that is not a paragraph or inline element
// around it (so the text of <p> lines counts for their block), text repeated in two chapters or
// more (navigation, footers, adverts) does not count, and the selector kept is the one that picks
// one element with text of its own on every page and sums the most text over them all (so a short
// chapter shorter than its comments still finds its text block, and the comments, which differ per
// chapter but are many elements, never win). Pure; the same thread rules as the pages.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "site/chapter_sample.h"

namespace nc {

struct FoundContent {
  std::string selector;  // CSS, as chapter.content takes it
  std::string how;       // for people
};

// The content block of the samples' pages; a refusal (learn_refusal.h) when no selector holds text
// on every page.
Result<FoundContent> findContentBlock(const std::vector<ChapterSample>& samples);

// `text` without white space, no-break or ideographic spaces at its ends.
std::string trimmedText(std::string_view text);

}  // namespace nc
