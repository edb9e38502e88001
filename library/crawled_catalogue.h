// Keeps the book list a crawl produced in a download directory's library, and gives it back,
// so that the last crawled list outlives the program.
//
// Stateless; safe from any thread (each call opens the library for itself).
#pragma once

#include <filesystem>
#include <string>

#include "base/status.h"
#include "catalogue/book_list.h"

namespace nc {

// Replaces the catalogue kept in the library of `downloadDirectory` with every row of `books`
// (columns 1-4, in row order), each under `category`. Does nothing (ok) without a directory, or
// when the directory does not exist: a crawl never creates one.
Status keepCrawledCatalogue(const BookList& books, const std::filesystem::path& downloadDirectory,
                            const std::string& category);

// Appends the kept catalogue of `downloadDirectory` to `books`; ok and nothing appended when
// there is none.
Status restoreCrawledCatalogue(const std::filesystem::path& downloadDirectory, BookList& books);

}  // namespace nc
