/*
 * Rebuilds, from the library in a download directory, what the window shows of each book after a
 * restart: a Chinese note of every failure, the set of books with fetched chapters, and the status
 * text a download would have left. Failure reasons are told through chineseReason and status texts
 * through BookStatusWriter::statusText, so both read as they do during a live download.
 */
#include "messages/failure_notes.h"

#include <vector>

#include "messages/book_status_writer.h"
#include "messages/failure_reasons.h"
#include "messages/user_texts.h"
#include "text/code_page.h"

namespace nc {

std::string failureNote(const BookTally& tally) {
  std::string note;
  if (!tally.book.lastFailure.empty()) note += "目录页：" + chineseReason(tally.book.lastFailure) + "\n";
  std::size_t noted = 0;
  for (const LibraryChapter& chapter : tally.failedChapters) {
    // After the 20th line the rest is summed up: 25 failed chapters give 20 lines and then "……另有 5
    // 章失败".
    if (noted == kNotedChapters) {
      note += "……另有 " + std::to_string(tally.failedChapters.size() - noted) + " 章失败\n";
      break;
    }
    // A chapter with no known title is named by its URL.
    note += "第" + std::to_string(chapter.position) + "章 " + (chapter.title.empty() ? chapter.url : chapter.title) +
            "：" + chineseReason(chapter.lastFailure) + "\n";
    ++noted;
  }
  // Drops the newline that ends the last line.
  if (!note.empty()) note.pop_back();
  return note;
}

Text libraryStatusText(const BookTally& tally) {
  // With no chapters known, only an index failure has anything to show.
  if (tally.total == 0) return tally.book.lastFailure.empty() ? Text() : utf8ToText(texts::kChapterWithoutText);
  // Failed chapters count as finished ones, as in a live download: 8 written and 2 failed give "10
  // / total".
  const std::size_t done = tally.written + tally.failed;
  if (done == 0) return {};
  // The total is the index page's own wording when it was kept, otherwise the count of chapters.
  const Text total = tally.book.chapterTotal.empty() ? decimalText(tally.total) : utf8ToText(tally.book.chapterTotal);
  ChapterCounts counts;
  counts.failed = tally.failed;
  return BookStatusWriter::statusText(done, total, counts);
}

Status readLibraryNotes(const std::filesystem::path& downloadDirectory, LibraryNotes& notes) {
  // Cleared first, so every failure return leaves the notes empty.
  notes = LibraryNotes();
  if (downloadDirectory.empty() || !BookLibrary::existsIn(downloadDirectory)) return Status::ok();
  const Result<std::unique_ptr<BookLibrary>> library = BookLibrary::openForReading(downloadDirectory);
  if (!library.isOk()) return library.status();
  std::vector<BookTally> tallies;
  if (Status read = (*library)->tallies(tallies); !read.isOk()) return read;
  for (const BookTally& tally : tallies) {
    if (std::string note = failureNote(tally); !note.empty()) notes.failures[tally.book.sourceUrl] = std::move(note);
    if (tally.written > 0) notes.downloaded.insert(tally.book.sourceUrl);
    if (Text status = libraryStatusText(tally); !status.empty())
      notes.statuses[tally.book.sourceUrl] = std::move(status);
  }
  return Status::ok();
}

}  // namespace nc
