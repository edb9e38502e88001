/*
 * Bridges a crawl's BookList and the library's kept catalogue. Keeping copies each row's URL,
 * title, author and intro into a CatalogueRecord and saves them all. Restoring loads them and
 * appends them to the list as books. Each call opens the library for itself and drops it on
 * return.
 */
#include "library/crawled_catalogue.h"

#include <system_error>
#include <vector>

#include "library/book_library.h"

namespace nc {
namespace {

// An empty path means no library is used, and so does a path that is not a directory. The same
// holds when it cannot be checked: the error_code keeps is_directory from throwing.
bool hasLibraryPlace(const std::filesystem::path& directory) {
  std::error_code error;
  return !directory.empty() && std::filesystem::is_directory(directory, error);
}

}  // namespace

Status keepCrawledCatalogue(const BookList& books, const std::filesystem::path& downloadDirectory,
                            const std::string& category) {
  // This is checked before opening, because BookLibrary::open creates a missing library file.
  if (!hasLibraryPlace(downloadDirectory)) return Status::ok();
  std::vector<CatalogueRecord> rows;
  const std::size_t count = books.rowCount();
  rows.reserve(count);
  for (std::size_t row = 0; row < count; ++row) {
    rows.push_back({books.utf8Cell(row, kColumnUrl), books.utf8Cell(row, kColumnTitle),
                    books.utf8Cell(row, kColumnAuthor), books.utf8Cell(row, kColumnIntro), category});
  }
  const Result<std::unique_ptr<BookLibrary>> library = BookLibrary::open(downloadDirectory);
  if (!library.isOk()) return library.status();
  return (*library)->saveCatalogue(rows);
}

Status restoreCrawledCatalogue(const std::filesystem::path& downloadDirectory, BookList& books) {
  // existsIn keeps a restore from creating a library where there was none. Since open is used
  // rather than openForReading, an older library is upgraded here.
  if (!hasLibraryPlace(downloadDirectory) || !BookLibrary::existsIn(downloadDirectory)) {
    return Status::ok();
  }
  const Result<std::unique_ptr<BookLibrary>> library = BookLibrary::open(downloadDirectory);
  if (!library.isOk()) return library.status();
  std::vector<CatalogueRecord> rows;
  if (Status loaded = (*library)->loadCatalogue(rows); !loaded.isOk()) return loaded;
  for (const CatalogueRecord& row : rows) {
    // The fields go in url, author, title, intro order, which is not CatalogueRecord's order. The
    // saved category is not passed on.
    books.appendBook({row.url, row.author, row.title, row.intro});
  }
  return Status::ok();
}

}  // namespace nc
