// How the library's rows read in SQL and back: the columns a query selects to read a book or a
// chapter, the readers of those columns, and the values the library stores that its queries name
// (a chapter's state, a text's format, the time of a record).
//
// Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library/library_records.h"
#include "library/sqlite_database.h"

namespace nc {

// chapter_texts.format of a text kept as fetched, in UTF-8 (the only format so far).
inline constexpr std::int64_t kPlainTextFormat = 0;

// The columns a query selects, in this order, to read a book with readBook. A query may select
// more after them, from kBookColumnCount on.
enum BookColumn : int {
  kBookId,
  kBookTitle,
  kBookAuthor,
  kBookIntro,
  kBookCategory,
  kBookDirectoryName,
  kBookChapterTotal,
  kBookMergedBytes,
  kBookMergedChecksum,
  kBookLastFailure,
  kBookSiteProfile,
  kBookHasCover,
  kBookColumnCount,
};
inline const std::string kBookColumns =
    "id, title, author, intro, category, directory_name, chapter_total, merged_bytes, merged_checksum, last_failure, "
    "site_profile, cover IS NOT NULL";

// The columns a query selects, in this order, to read a chapter with readChapter; more may follow
// from kChapterColumnCount on.
enum ChapterColumn : int {
  kChapterPosition,
  kChapterUrl,
  kChapterTitle,
  kChapterFileName,
  kChapterState,
  kChapterWithoutText,
  kChapterBytes,
  kChapterChecksum,
  kChapterTries,
  kChapterLastFailure,
  kChapterFetchedAt,
  kChapterFileModified,
  kChapterColumnCount,
};
inline const std::string kChapterColumns =
    "position, url, title, file_name, state, without_text, bytes, checksum, tries, last_failure, fetched_at, "
    "file_modified";

// The book of a row that selected kBookColumns first; its source URL is left empty.
LibraryBook readBook(const SqliteStatement& row);
// The chapter of a row that selected kChapterColumns first.
LibraryChapter readChapter(const SqliteStatement& row);

// `sql` with each chapter state named in braces ({pending}, {written}, {fetched}, {failed})
// replaced by the number chapters.state stores for it: "state = {failed}" becomes "state = 3".
std::string withChapterStates(std::string_view sql);

// The time the library records: seconds since 1970.
std::int64_t recordTime();

}  // namespace nc
