// What failed in each book of a download directory, as the window shows it beside the book's
// status: the index page's failure and every failed chapter with its reason, from the library.
//
// Stateless; safe from any thread (each call opens the library to read it only).
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "base/status.h"
#include "library/book_library.h"

namespace nc {

// A note names at most this many chapters and says how many more failed.
inline constexpr std::size_t kNotedChapters = 20;

// The note of one book in UTF-8: one line per failure ("第3章 标题：reason"); empty when
// nothing failed.
std::string failureNote(const BookTally& tally);

// The notes of every book of the library of `downloadDirectory` that has one, by the book's
// index URL. Ok and none when the directory holds no library.
Status readFailureNotes(const std::filesystem::path& downloadDirectory, std::map<std::string, std::string>& notes);

}  // namespace nc
