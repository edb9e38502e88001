// Exports a book of a download directory's library to a reader format (formats/), as a file in
// the book's own directory: "<directory name>.utf8.txt" or "<directory name>.epub"; a part of
// the book (a chapter range) as "<directory name>.10-20.epub", beside the whole.
//
// Made from the library alone, without a request. The export never takes the name of one of the
// book's chapter files or of its merged file: when one of them holds it, the export is named
// "<directory name> (2)...", " (3)"... instead; an export made again replaces the one before. A
// book directory that is a symbolic link is refused, as the download refuses it. Safe from any
// thread; exports of one book at once replace each other whole.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "download/chapter_range.h"
#include "download/file_system.h"
#include "formats/export_book.h"
#include "formats/export_format.h"
#include "library/book_library.h"

namespace nc {

// What an export wrote.
struct BookExport {
  std::filesystem::path file;           // the written file
  std::size_t chapters = 0;             // chapters in it
  std::vector<LeftOutChapter> leftOut;  // chapters without a fetched text, in reading order
};

// The export's file name: the book's directory name (and the range, when it is not the whole
// book: "10-20", or "10-57" up to the last chapter) and the format's extension, numbered when a chapter file or the
// merged file of the book holds that name (`chapters`: all of the book's).
std::string exportFileName(const LibraryBook& book, const std::vector<LibraryChapter>& chapters, ExportFormat format,
                           const ChapterRange& range = {});

// Writes the chapters `range` takes of `book` of `library` in `format` into the book's directory
// below `downloadDirectory` (made when missing). Fails, writing nothing, when none of them has a
// fetched text, when the directory is a symbolic link or cannot be made, or when the library
// cannot be read.
Status exportBook(BookLibrary& library, const LibraryBook& book, ExportFormat format, const ChapterRange& range,
                  const std::filesystem::path& downloadDirectory, BookExport& exported,
                  FileSystem& fileSystem = realFileSystem());

// One book of a library export, and how it went.
struct LibraryBookExport {
  LibraryBook book;
  Status status;
  BookExport exported;  // when status is ok
};

// The books of a library an export takes: every one, or only those with the title and read with
// the site profile (its TOML text) that are given; and of each, the chapters in `chapters`.
struct LibrarySelection {
  std::optional<std::string> title;
  std::optional<std::string> siteProfile;
  ChapterRange chapters;

  bool takes(const LibraryBook& book) const {
    return (!title || book.title == *title) && (!siteProfile || book.siteProfile == *siteProfile);
  }
};

// Exports the books of the library of `downloadDirectory` that `selection` takes, each on its own
// (one book's failure does not stop the others). Holds the directory's writer lock meanwhile, so
// that no download gives a chapter file an export's name at the same time. Fails when there is no
// library, a download holds the lock, or the selection takes no book.
Status exportLibrary(const std::filesystem::path& downloadDirectory, ExportFormat format,
                     const LibrarySelection& selection, std::vector<LibraryBookExport>& exports,
                     FileSystem& fileSystem = realFileSystem());

// The same for the books whose index URL is one of `sourceUrls` (those the library does not know
// are left out), each with the chapters `range` takes.
Status exportBooks(const std::filesystem::path& downloadDirectory, ExportFormat format,
                   const std::vector<std::string>& sourceUrls, const ChapterRange& range,
                   std::vector<LibraryBookExport>& exports, FileSystem& fileSystem = realFileSystem());

}  // namespace nc
