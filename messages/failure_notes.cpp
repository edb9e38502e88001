#include "messages/failure_notes.h"

#include <system_error>
#include <vector>

namespace nc {

std::string failureNote(const BookTally& tally) {
  std::string note;
  if (!tally.book.lastFailure.empty()) note += "目录页：" + tally.book.lastFailure + "\n";
  std::size_t noted = 0;
  for (const LibraryChapter& chapter : tally.failedChapters) {
    if (noted == kNotedChapters) {
      note += "……另有 " + std::to_string(tally.failedChapters.size() - noted) + " 章失败\n";
      break;
    }
    note += "第" + std::to_string(chapter.position) + "章 " + (chapter.title.empty() ? chapter.url : chapter.title) +
            "：" + chapter.lastFailure + "\n";
    ++noted;
  }
  if (!note.empty()) note.pop_back();
  return note;
}

Status readLibraryNotes(const std::filesystem::path& downloadDirectory, LibraryNotes& notes) {
  notes = LibraryNotes();
  std::error_code error;
  if (downloadDirectory.empty() || !std::filesystem::exists(downloadDirectory / BookLibrary::kFileName, error)) {
    return Status::ok();
  }
  const Result<std::unique_ptr<BookLibrary>> library = BookLibrary::openForReading(downloadDirectory);
  if (!library.isOk()) return library.status();
  std::vector<BookTally> tallies;
  if (Status read = (*library)->tallies(tallies); !read.isOk()) return read;
  for (const BookTally& tally : tallies) {
    if (std::string note = failureNote(tally); !note.empty()) notes.failures[tally.book.sourceUrl] = std::move(note);
    if (tally.written > 0) notes.downloaded.insert(tally.book.sourceUrl);
  }
  return Status::ok();
}

}  // namespace nc
