/*
 * Builds the export view of one library book. It picks a title, keeps the author and intro only
 * when they are not blank, loads the cover when the book has one, then reads the chapter list and
 * the stored chapter texts and merges the two by position. Chapters without text go to leftOut
 * with a reason. The rest get their text and raise modified to their latest fetch time.
 * chapterParagraphs splits a stored text back into its paragraphs for the formats.
 */
#include "formats/export_book.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace nc {
namespace {

constexpr std::string_view kParagraphSeparator = "\r\n\r\n";

bool isBlank(std::string_view text) {
  // Blank means nothing but spaces, tabs, CR and LF; an empty string is blank too, since the
  // search returns npos.
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

Status readExportBook(BookLibrary& library, const LibraryBook& book, ExportBook& exported) {
  exported = ExportBook{};
  exported.title = !isBlank(book.title) ? book.title : book.directoryName;
  if (!isBlank(book.author)) exported.author = book.author;
  if (!isBlank(book.intro)) exported.intro = book.intro;
  exported.sourceUrl = book.sourceUrl;
  if (book.hasCover) {
    Result<std::optional<CoverImage>> cover = library.cover(book.id);
    if (!cover.isOk()) return cover.status();
    exported.cover = std::move(cover).value();
  }

  std::vector<LibraryChapter> chapters;
  if (Status read = library.chapters(book.id, chapters); !read.isOk()) return read;
  std::vector<std::pair<std::int64_t, std::string>> texts;
  if (Status read = library.chapterTexts(book.id, texts); !read.isOk()) return read;

  // Both lists are in position order: walk them side by side.
  auto text = texts.begin();
  for (LibraryChapter& chapter : chapters) {
    if (!chapter.hasText()) {
      LeftOutChapter left;
      left.position = chapter.position;
      left.url = std::move(chapter.url);
      left.title = std::move(chapter.title);
      left.state = chapter.state;
      // A failed chapter carries its recorded failure, or "failed" when none was kept; every other
      // state without text is reported as not fetched yet.
      left.reason = chapter.state == ChapterState::failed
                        ? (chapter.lastFailure.empty() ? std::string("failed") : std::move(chapter.lastFailure))
                        : std::string("not fetched yet");
      exported.leftOut.push_back(std::move(left));
      continue;
    }
    ExportChapter& included = exported.chapters.emplace_back();
    included.position = chapter.position;
    included.title = !isBlank(chapter.title) ? std::move(chapter.title) : std::to_string(chapter.position);
    while (text != texts.end() && text->first < chapter.position) ++text;
    if (text != texts.end() && text->first == chapter.position) included.text = std::move(text->second);
    // modified starts at 0, so a book with no included chapter keeps 0.
    exported.modified = std::max(exported.modified, chapter.fetchedAt);
  }
  return Status::ok();
}

std::vector<std::string_view> chapterParagraphs(std::string_view text) {
  std::vector<std::string_view> paragraphs;
  std::size_t start = 0;
  // Trace of "\r\n\r\nA\r\n\r\nB": the empty part before the first separator is skipped, then "A"
  // and "B" are kept; after the last part start jumps past the size and the loop ends, and an
  // empty text gives no paragraphs.
  while (start <= text.size()) {
    std::size_t end = text.find(kParagraphSeparator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) paragraphs.push_back(text.substr(start, end - start));
    start = end + kParagraphSeparator.size();
  }
  return paragraphs;
}

}  // namespace nc
