// What the library of a download directory tells the window of its books: what failed in each
// (shown beside the book's status: the index page's failure and every failed chapter with its
// reason) and which books have chapters to export.
//
// Stateless; safe from any thread (each call opens the library to read it only).
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "base/status.h"
#include "library/book_library.h"

namespace nc {

// A note names at most this many chapters and says how many more failed.
inline constexpr std::size_t kNotedChapters = 20;

// The note of one book in UTF-8: one line per failure ("第3章 标题：reason"); empty when
// nothing failed.
std::string failureNote(const BookTally& tally);

struct LibraryNotes {
  std::map<std::string, std::string> failures;  // by index URL: the note of each book with one
  std::set<std::string> downloaded;             // index URLs of the books with a fetched chapter
};

// Reads the notes of the library of `downloadDirectory`. Ok and none when the directory holds no
// library.
Status readLibraryNotes(const std::filesystem::path& downloadDirectory, LibraryNotes& notes);

}  // namespace nc
