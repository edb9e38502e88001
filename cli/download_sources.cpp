#include "cli/download_sources.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/book_list_io.h"
#include "download/index_url_title.h"
#include "library/book_library.h"

namespace nc::cli {
namespace {

// The title the download directory's library gives the book at `url`; empty when it holds none,
// or only the one its URL gave it (its page may name it now).
std::string libraryTitle(const std::string& directory, const std::string& url) {
  if (!BookLibrary::existsIn(directory)) return {};
  Result<std::unique_ptr<BookLibrary>> library = BookLibrary::openForReading(directory);
  if (!library.isOk()) return {};
  Result<std::optional<LibraryBook>> book = (*library)->findBook(url);
  if (!book.isOk() || !*book || isTitleFromIndexUrl((*book)->title, url)) return {};
  return (*book)->title;
}

Result<std::vector<SourceBook>> libraryBooks(const DownloadCommand& command) {
  const std::string& directory = command.directory;
  if (!BookLibrary::existsIn(directory)) {
    return Status::failure("no library in " + directory +
                           " to update: give --list FILE or --url URL to download books into it");
  }
  std::vector<LibraryBook> books;
  Result<std::unique_ptr<BookLibrary>> library = BookLibrary::openForReading(directory);
  const Status read = library.isOk() ? (*library)->books(books) : library.status();
  if (!read.isOk()) return Status::failure("cannot read the library of " + directory + ": " + read.reason());
  const std::vector<std::string>& titles = command.bookTitles;
  for (const std::string& title : titles) {
    if (std::none_of(books.begin(), books.end(), [&](const LibraryBook& book) { return book.title == title; })) {
      return Status::failure("no book titled " + title + " in the library of " + directory);
    }
  }
  std::vector<SourceBook> sources;
  for (const LibraryBook& book : books) {
    if (titles.empty() || std::find(titles.begin(), titles.end(), book.title) != titles.end()) {
      // A title its URL gave is no title: the page may name the book now.
      const std::string title = isTitleFromIndexUrl(book.title, book.sourceUrl) ? std::string() : book.title;
      sources.push_back(SourceBook{book.sourceUrl, book.author, title, book.intro});
    }
  }
  return sources;
}

}  // namespace

bool updatesLibrary(const DownloadCommand& command) {
  return command.url.empty() && command.listPath.empty();
}

Result<std::vector<SourceBook>> booksToDownload(const DownloadCommand& command) {
  if (updatesLibrary(command)) return libraryBooks(command);
  if (!command.url.empty()) {
    // A book the library holds keeps its title; the book's page names a new one.
    const std::string title = command.title.empty() ? libraryTitle(command.directory, command.url) : command.title;
    return std::vector<SourceBook>{SourceBook{command.url, {}, title, {}}};
  }
  if (command.listPath == "-") return readBookList(std::cin, "standard input");
  std::ifstream file(command.listPath);
  if (!file) {
    const int error = errno;
    return Status::fromErrno("cannot read the list " + command.listPath, error);
  }
  return readBookList(file, command.listPath);
}

}  // namespace nc::cli
