// The whole URL of a chapter the library knows by its path: joined onto the first origin of the
// site the book is read from (its site profile's, else the bundled site's). A chapter the library
// knows by its whole URL (one on another host) stays as it is. One thread.
#pragma once

#include <map>
#include <string>

#include "library/library_records.h"

namespace nc::cli {

class ChapterUrls {
 public:
  explicit ChapterUrls(std::string bundledOrigin) : bundledOrigin_(std::move(bundledOrigin)) {}

  // The URL of `link` (a chapter key or an index URL) of `book`.
  std::string of(const LibraryBook& book, const std::string& link);

 private:
  // The first origin of the site the book is read from; empty when its profile cannot be read.
  const std::string& originOf(const LibraryBook& book);

  std::string bundledOrigin_;
  std::map<std::string, std::string> profileOrigins_;  // by the profile's TOML text
};

}  // namespace nc::cli
