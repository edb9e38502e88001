// The file names of one book's chapters: which chapter holds each name, and the name a chapter
// written for the first time gets.
//
// A chapter asks for its safe title (see wanted()). It gets that name when it is free, or else
// the first free one of name + " (position)", then that + " (2)", " (3)", .... A name an earlier
// run recorded, and the book's merged file's name, stay with their holder for good. Within one
// run, a chapter earlier in reading order takes a name back from a later chapter named in the
// same run (a pooled download finishes chapters out of order): the later one moves on to a
// numbered name of its own through the caller's MoveChapter, so that names follow reading order
// whatever order the chapters arrive in. Should the move fail, the name stays where it was.
//
// A value type; not thread-safe: its owner guards it (the downloader holds the book's lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/status.h"

namespace nc {

class ChapterFileNames {
 public:
  // Gives the chapter at `position` the name `to` in place of `from` (its record and its file);
  // the chapter keeps `from` when it fails.
  using MoveChapter = std::function<Status(std::int64_t position, const std::string& from, const std::string& to)>;

  // The name the chapter at `position` asks for: its safe title (its position when it has none),
  // with `numbered` its position in front, as wide as `chapterCount` needs and never narrower
  // than four digits ("0012 title").
  static std::string wanted(std::string_view titleUtf8, std::int64_t position, std::size_t chapterCount, bool numbered);

  ChapterFileNames() = default;
  // `mergedFileName` is the book's own file's; `recorded` maps every name earlier runs gave to
  // the position of the chapter holding it.
  ChapterFileNames(const std::string& mergedFileName, const std::map<std::string, std::int64_t>& recorded);

  // Gives the chapter at `position` a name for its file: `wanted` when it can be had, else a
  // numbered one as above.
  std::string take(const std::string& wanted, std::int64_t position, const MoveChapter& move);
  // Frees a name take() gave that no file came to hold.
  void release(const std::string& name);

 private:
  struct Holder {
    std::int64_t position = 0;  // 0: the book's merged file
    bool givenThisRun = false;
  };

  std::string takeNumbered(const std::string& base, std::int64_t position, const MoveChapter& move);
  // Reserves `name` for the chapter at `position` when it is free, or held by a later chapter
  // named in this run (which then moves on). False when it stays another's.
  bool claim(const std::string& name, std::int64_t position, const MoveChapter& move);

  std::map<std::string, Holder> holders_;
};

}  // namespace nc
