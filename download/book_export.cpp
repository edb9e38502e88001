/*
 * Exports books of a download directory's library, one output file per book, into each book's own
 * directory. exportLibrary and exportBooks choose books by a library selection or by source URL
 * and both go through exportWanted. exportWanted holds the directory's writer lock for the whole
 * export, opens the library for reading, and, for the real file system, anchors writes below the
 * directory. It then calls exportBook for each chosen book and records that book's status in its
 * entry. exportBook keeps only the fetched chapters in range, renders them, and writes them under
 * a name from exportFileName.
 */
#include "download/book_export.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string_view>

#include "download/anchored_file_system.h"
#include "download/directory_creation.h"
#include "download/directory_lock.h"
#include "download/safe_file_name.h"
#include "formats/epub_writer.h"
#include "formats/utf8_text.h"

namespace nc {
namespace {

constexpr std::string_view kChapterFileExtension = ".txt";

// Each enumerator returns from the switch; the trailing failure is reached only by a value outside
// the enumeration.
Status render(const ExportBook& book, ExportFormat format, std::string& bytes) {
  switch (format) {
    case ExportFormat::txtUtf8:
      return renderUtf8Text(book, bytes);
    case ExportFormat::epub:
      return renderEpub(book, bytes);
  }
  return Status::failure("unknown export format");
}

}  // namespace

// Every chapter file and the merged file count as taken, so an export never overwrites them. While
// the name is taken, " (2)", " (3)" and so on are inserted before the extension, e.g. "Tale (2)"
// plus extension.
std::string exportFileName(const LibraryBook& book, const std::vector<LibraryChapter>& chapters, ExportFormat format,
                           const ChapterRange& range) {
  std::set<std::string, std::less<>> taken;
  taken.insert(book.directoryName + std::string(kChapterFileExtension));  // the merged file
  for (const LibraryChapter& chapter : chapters) {
    if (!chapter.fileName.empty()) taken.insert(chapter.fileName + std::string(kChapterFileExtension));
  }
  // A range open at its end is named by the book's last chapter.
  ChapterRange named = range;
  // The max keeps the label's end from falling before its start, e.g. first 50 with the book's
  // last chapter at 40 gives last 50.
  if (named.last == 0 && !chapters.empty()) named.last = std::max(named.first, chapters.back().position);
  const std::string extension =
      (range.whole() ? "" : "." + named.label()) + std::string(exportFormatInfo(format).extension);
  std::string name = book.directoryName + extension;
  for (int copy = 2; taken.contains(name); ++copy) {
    name = book.directoryName + " (" + std::to_string(copy) + ")" + extension;
  }
  return name;
}

Status exportBook(BookLibrary& library, const LibraryBook& book, ExportFormat format, const ChapterRange& range,
                  const std::filesystem::path& downloadDirectory, BookExport& exported, FileSystem& fileSystem) {
  // Reset first, so that an early failure leaves no stale file, count or left-out list in the
  // caller's entry.
  exported = BookExport{};
  ExportBook contents;
  if (Status read = readExportBook(library, book, contents); !read.isOk()) return read;
  std::erase_if(contents.chapters, [&range](const ExportChapter& chapter) { return !range.takes(chapter.position); });
  // Left-out chapters are narrowed by the same range, so the report names only chapters the export
  // was asked for.
  std::erase_if(contents.leftOut, [&range](const LeftOutChapter& chapter) { return !range.takes(chapter.position); });
  if (contents.chapters.empty()) {
    return Status::failure("nothing to export of " + book.title + ": no chapter of it" +
                           (range.whole() ? "" : " from " + range.label()) + " was fetched");
  }
  std::vector<LibraryChapter> chapters;
  if (Status read = library.chapters(book.id, chapters); !read.isOk()) return read;
  // The recorded name becomes a path component below the download directory, so it is checked
  // before any directory is prepared.
  if (Status named = checkRecordedDirectoryName(book.directoryName); !named.isOk()) return named;

  const std::filesystem::path directory = downloadDirectory / book.directoryName;
  if (Status made = prepareBookDirectory(directory, fileSystem); !made.isOk()) return made;

  std::string bytes;
  if (Status rendered = render(contents, format, bytes); !rendered.isOk()) return rendered;
  const std::filesystem::path file = directory / exportFileName(book, chapters, format, range);
  if (Status written = fileSystem.writeWholeFile(file, bytes); !written.isOk()) return written;
  exported.file = file;
  exported.chapters = contents.chapters.size();
  exported.leftOut = std::move(contents.leftOut);
  return Status::ok();
}

namespace {

// Exports the books of the library of `downloadDirectory` that `wanted` takes, under the
// directory's writer lock.
template <typename Wanted>
Status exportWanted(const std::filesystem::path& downloadDirectory, ExportFormat format, Wanted wanted,
                    const ChapterRange& range, std::vector<LibraryBookExport>& exports, FileSystem& fileSystem) {
  exports.clear();
  // The lock lives until return, so no download writes the directory while books are read and
  // files written.
  const Result<DirectoryLock> lock = DirectoryLock::tryTake(downloadDirectory);
  if (!lock.isOk()) {
    return DirectoryLock::isHeldByAnother(lock.status())
               ? Status::failure("a download is writing " + downloadDirectory.string() + ": try again after it")
               : lock.status();
  }
  const Result<std::unique_ptr<BookLibrary>> library = BookLibrary::openForReading(downloadDirectory);
  if (!library.isOk()) return library.status();
  // The operating system's files are written below the directory only, never through a link.
  std::unique_ptr<AnchoredFileSystem> anchored;
  // Only the real file system is anchored; any other file system given is used as it is.
  if (&fileSystem == &realFileSystem()) {
    Result<std::unique_ptr<AnchoredFileSystem>> opened = AnchoredFileSystem::open(downloadDirectory);
    if (!opened.isOk()) return opened.status();
    anchored = std::move(opened).value();
  }
  FileSystem& files = anchored != nullptr ? *anchored : fileSystem;
  std::vector<LibraryBook> books;
  if (Status read = (*library)->books(books); !read.isOk()) return read;
  // One book's failure goes into its entry's status and the loop goes on, so the function is ok
  // even when every book failed.
  for (LibraryBook& book : books) {
    if (!wanted(book)) continue;
    LibraryBookExport& entry = exports.emplace_back();
    entry.book = std::move(book);
    entry.status = exportBook(**library, entry.book, format, range, downloadDirectory, entry.exported, files);
  }
  return Status::ok();
}

}  // namespace

Status exportLibrary(const std::filesystem::path& downloadDirectory, ExportFormat format,
                     const LibrarySelection& selection, std::vector<LibraryBookExport>& exports,
                     FileSystem& fileSystem) {
  const Status done = exportWanted(
      downloadDirectory, format, [&selection](const LibraryBook& book) { return selection.takes(book); },
      selection.chapters, exports, fileSystem);
  // An empty result for a named title or site profile is turned into a failure.
  if (done.isOk() && selection.title && exports.empty()) {
    return Status::failure("no book titled " + *selection.title + " in the library of " + downloadDirectory.string());
  }
  if (done.isOk() && selection.siteProfile && exports.empty()) {
    return Status::failure("no book read with that site profile in the library of " + downloadDirectory.string());
  }
  return done;
}

Status exportBooks(const std::filesystem::path& downloadDirectory, ExportFormat format,
                   const std::vector<std::string>& sourceUrls, const ChapterRange& range,
                   std::vector<LibraryBookExport>& exports, FileSystem& fileSystem) {
  // Duplicate URLs collapse in the set; a URL the library does not hold simply yields no entry.
  const std::set<std::string, std::less<>> wanted(sourceUrls.begin(), sourceUrls.end());
  return exportWanted(
      downloadDirectory, format, [&wanted](const LibraryBook& book) { return wanted.contains(book.sourceUrl); }, range,
      exports, fileSystem);
}

}  // namespace nc
