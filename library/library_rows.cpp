/*
 * Turns result rows into LibraryBook and LibraryChapter values by the column indexes of
 * library_rows.h. It also fills chapter-state numbers into SQL text and gives the time a record
 * carries. The readers rely on the query having selected kBookColumns or kChapterColumns first, in
 * that order.
 */
#include "library/library_rows.h"

#include <ctime>
#include <utility>

namespace nc {

LibraryBook readBook(const SqliteStatement& row) {
  LibraryBook book;
  book.id = row.columnInteger(kBookId);
  book.title = row.columnText(kBookTitle);
  book.author = row.columnText(kBookAuthor);
  book.intro = row.columnText(kBookIntro);
  book.category = row.columnText(kBookCategory);
  book.directoryName = row.columnText(kBookDirectoryName);
  book.chapterTotal = row.columnText(kBookChapterTotal);
  // A NULL merged_bytes, for a book with no merged file, reads as -1 rather than 0. That way an
  // empty merged file stays distinct from none.
  book.mergedBytes = row.columnIsNull(kBookMergedBytes) ? -1 : row.columnInteger(kBookMergedBytes);
  // The checksum is stored as a signed integer, and the cast keeps its low 32 bits as the CRC.
  book.mergedChecksum = static_cast<std::uint32_t>(row.columnInteger(kBookMergedChecksum));
  book.lastFailure = row.columnText(kBookLastFailure);
  book.siteProfile = row.columnText(kBookSiteProfile);
  // This column is the expression "cover IS NOT NULL", so it is 1 or 0. The picture bytes are not
  // read here.
  book.hasCover = row.columnInteger(kBookHasCover) != 0;
  return book;
}

LibraryChapter readChapter(const SqliteStatement& row) {
  LibraryChapter chapter;
  chapter.position = row.columnInteger(kChapterPosition);
  chapter.url = row.columnText(kChapterUrl);
  chapter.title = row.columnText(kChapterTitle);
  chapter.fileName = row.columnText(kChapterFileName);
  // The stored integer becomes the enum through the fixed numbers ChapterState gives its states.
  chapter.state = static_cast<ChapterState>(row.columnInteger(kChapterState));
  chapter.withoutText = row.columnInteger(kChapterWithoutText) != 0;
  chapter.bytes = row.columnInteger(kChapterBytes);
  chapter.checksum = static_cast<std::uint32_t>(row.columnInteger(kChapterChecksum));
  chapter.tries = static_cast<int>(row.columnInteger(kChapterTries));
  chapter.lastFailure = row.columnText(kChapterLastFailure);
  chapter.fetchedAt = row.columnInteger(kChapterFetchedAt);
  chapter.fileModified = row.columnInteger(kChapterFileModified);
  return chapter;
}

std::string withChapterStates(std::string_view sql) {
  static constexpr std::pair<std::string_view, ChapterState> kNames[] = {
      {"{pending}", ChapterState::pending},
      {"{written}", ChapterState::written},
      {"{fetched}", ChapterState::fetched},
      {"{failed}", ChapterState::failed},
  };
  std::string text(sql);
  for (const auto& [name, state] : kNames) {
    const std::string number = std::to_string(static_cast<int>(state));
    // The search resumes after the number just inserted, so replaced text is not scanned again.
    // For example, "state IN ({written}, {fetched})" becomes "state IN (1, 2)".
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + number.size())) {
      text.replace(at, name.size(), number);
    }
  }
  return text;
}

std::int64_t recordTime() {
  // These are whole seconds from std::time, the unit fetched_at stores.
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace nc
