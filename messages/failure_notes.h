// What the library of a download directory tells the window of its books: what failed in each
// (shown beside the book's status: the index page's failure and every failed chapter with its
// reason, told in Chinese with the technical detail after it), the status each book's row shows
// when this run has not downloaded it (after a restart), and which books have chapters to export.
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
#include "text/text.h"

namespace nc {

// A note names at most this many chapters and says how many more failed.
inline constexpr std::size_t kNotedChapters = 20;

// The note of one book in UTF-8: one line per failure ("第3章 标题：服务器错误（HTTP 500）");
// empty when nothing failed.
std::string failureNote(const BookTally& tally);

// The status cell of a book as the library knows it, as a download would have left it:
// "当前下载：" + chapters done + " / " + the total the index named + " 章节总数", with the count of
// failed chapters after it; "此小说已被删除或无法下载" for a book whose index page never loaded;
// empty for a book of which nothing was fetched yet.
Text libraryStatusText(const BookTally& tally);

struct LibraryNotes {
  std::map<std::string, std::string> failures;  // by index URL: the note of each book with one
  std::set<std::string> downloaded;             // index URLs of the books with a fetched chapter
  std::map<std::string, Text> statuses;         // by index URL: each non-empty libraryStatusText
};

// Reads the notes of the library of `downloadDirectory`. Ok and none when the directory holds no
// library.
Status readLibraryNotes(const std::filesystem::path& downloadDirectory, LibraryNotes& notes);

}  // namespace nc
