/*
 * Reads a chapter page with a site profile. It gets the optional title and the content paragraphs,
 * drops paragraphs matched by removeLines, and finds the next part's link. Content comes from
 * element paragraphs with removeElements applied when content is an attribute-less CSS query, and
 * from plain extractor pieces otherwise. appendChapterPart joins a following part's result onto
 * the first. readsHtmlTree tells whether any key needs the parsed tree.
 */
#include "site/chapter_page_reader.h"

#include <iterator>
#include <utility>

#include "html/html_text.h"
#include "site/compiled_patterns.h"
#include "site/page_extractor.h"
#include "site/page_link.h"
#include "text/valid_utf8.h"

namespace nc {
namespace {

std::string indexedKey(std::string_view key, std::size_t index) {
  // indexedKey("chapter.remove", 2) gives "chapter.remove[2]", which names the failing entry in
  // error messages.
  return std::string(key) + "[" + std::to_string(index) + "]";
}

// Stops at the first selector that fails to compile.
Result<std::vector<CssSelector>> removeSelectors(const ChapterPageProfile& chapter) {
  std::vector<CssSelector> selectors;
  for (std::size_t index = 0; index < chapter.removeElements.size(); ++index) {
    Result<CssSelector> selector = compiledSelector(chapter.removeElements[index]);
    if (!selector.isOk()) {
      return Status::failure(indexedKey("chapter.remove", index) + ": not a selector: \"" +
                             chapter.removeElements[index] + "\": " + selector.reason());
    }
    selectors.push_back(std::move(selector).value());
  }
  return selectors;
}

// The paragraphs of the content elements, or the content pieces when no CSS names them.
Result<std::vector<std::string>> contentParagraphs(const ChapterPageProfile& chapter, const ProfilePage& page) {
  constexpr std::string_view kKey = "chapter.content";
  const auto* css = std::get_if<CssQuery>(&chapter.content);
  // A non-CSS extractor, or a CSS query that reads an attribute, takes the pieces route, where
  // removeElements does not apply. An empty result counts as a missing piece, not an empty
  // chapter.
  if (css == nullptr || !css->attribute.empty()) {
    Result<std::vector<std::string>> pieces = findPieces(chapter.content, page, page.root(), kKey);
    if (pieces.isOk() && pieces->empty()) return missingPiece(chapter.content, kKey);
    return pieces;
  }
  Result<std::vector<HtmlNode>> elements = selectElements(css->selector, page.root(), kKey);
  if (!elements.isOk()) return elements.status();
  if (elements->empty()) return missingPiece(chapter.content, kKey);
  // Compiled only after elements were found, so a missing content is reported before a bad removal
  // selector.
  Result<std::vector<CssSelector>> removals = removeSelectors(chapter);
  if (!removals.isOk()) return removals.status();
  std::vector<std::string> paragraphs;
  for (const HtmlNode& element : *elements) {
    Result<std::vector<std::string>> found = paragraphsOf(element, *removals);
    if (!found.isOk()) return Status::failure(std::string(kKey) + ": " + found.reason());
    paragraphs.insert(paragraphs.end(), found->begin(), found->end());
  }
  return paragraphs;
}

// `paragraphs` without those a removeLines pattern matches.
Result<std::vector<std::string>> withoutRemovedLines(const ChapterPageProfile& chapter,
                                                     std::vector<std::string> paragraphs) {
  for (std::size_t index = 0; index < chapter.removeLines.size(); ++index) {
    const Utf8Regex pattern = compiledRegex(chapter.removeLines[index]);
    if (!pattern.valid()) {
      return Status::failure(indexedKey("chapter.remove_lines", index) + ": not a valid regular expression: \"" +
                             chapter.removeLines[index] + "\"");
    }
    // A line is dropped when the pattern gives any match. Each pattern runs on what earlier
    // patterns left.
    std::erase_if(paragraphs, [&](const std::string& line) { return !pattern.firstGroups(ValidUtf8(line)).empty(); });
  }
  return paragraphs;
}

bool isTreePiece(const Extractor& extractor) {
  return std::holds_alternative<CssQuery>(extractor) || std::holds_alternative<MetaTag>(extractor);
}

}  // namespace

bool readsHtmlTree(const ChapterPageProfile& chapter) {
  // True when any key reads the tree or any element removal is set.
  return isTreePiece(chapter.title) || isTreePiece(chapter.content) || isTreePiece(chapter.nextPart) ||
         !chapter.removeElements.empty();
}

Result<ChapterContent> readChapterPage(const SiteProfile& profile, const ProfilePage& page) {
  const ChapterPageProfile& chapter = profile.chapter;
  ChapterContent result;
  // An unset title leaves the title empty, but a title that is set and not found fails the whole
  // page.
  if (isSet(chapter.title)) {
    Result<std::string> title = findRequiredPiece(chapter.title, page, page.root(), "chapter.title");
    if (!title.isOk()) return title.status();
    result.title = std::move(title).value();
  }
  Result<std::vector<std::string>> content = contentParagraphs(chapter, page);
  if (!content.isOk()) return content.status();
  // Counted before removal, so 12 found with 2 matched gives linesRemoved=2.
  const std::size_t found = content->size();
  Result<std::vector<std::string>> kept = withoutRemovedLines(chapter, std::move(content).value());
  if (!kept.isOk()) return kept.status();
  result.paragraphs = std::move(kept).value();
  result.linesRemoved = static_cast<int>(found - result.paragraphs.size());
  Result<std::string> next = findFollowedLink(profile, chapter.nextPart, page, "chapter.next_part");
  if (!next.isOk()) return next.status();
  result.nextPartUrl = std::move(next).value();
  return result;
}

void appendChapterPart(ChapterContent& chapter, ChapterContent part) {
  chapter.paragraphs.insert(chapter.paragraphs.end(), std::make_move_iterator(part.paragraphs.begin()),
                            std::make_move_iterator(part.paragraphs.end()));
  // The part's next link replaces the current one, so following goes on from the last part. The
  // part's title is not used.
  chapter.nextPartUrl = std::move(part.nextPartUrl);
  chapter.linesRemoved += part.linesRemoved;
}

}  // namespace nc
