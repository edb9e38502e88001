// How a download reads its site: a book's index (its chapter links, and what the page says of the
// book) and each chapter's title and text. The bundled site is read by its own page readers; any
// other site by its site profile. Both hand back UTF-8 and say why a page could not be read.
//
// Stateless after construction; safe from any thread that may use the client.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "download/site_pages.h"
#include "library/cover_image.h"
#include "site/site_client.h"
#include "site/site_profile.h"

namespace nc {

// What a book's index gave.
struct BookIndex {
  Status outcome;            // ok when the index was fetched and read and lists a chapter to fetch; else why not
  std::string chapterTotal;  // the latest chapter's number as the page names it; may be empty
  // Each chapter once, in reading order: how the library knows it (its path on the site's first
  // origin, or its whole URL when elsewhere) and the URL it is fetched from.
  std::vector<std::string> chapterKeys;
  std::vector<std::string> chapterUrls;
  std::size_t linksRefused = 0;  // links that lead off the site: no chapters of the book
  std::string refusal;           // why the first of them was refused
  std::string title;             // what the page names the book; empty when it does not say
  std::string author;
  std::string intro;
  std::string coverUrl;
  std::optional<CoverImage> cover;  // the picture at coverUrl, when it was asked for and is one
};

// What a chapter gave.
struct ChapterFetch {
  Status outcome;    // ok when the chapter was fetched (every part of it) and read; else why not
  ChapterText page;  // title, the chapter file's content, paragraph count (UTF-8)
};

class BookSiteReader {
 public:
  virtual ~BookSiteReader() = default;

  // The index of the book at `url` (absolute). The page's title, author and intro are read when
  // `wantsNames` (the list does not name the book); a reader may read them anyway.
  virtual BookIndex readIndex(const SiteClient& client, const std::string& url, const std::atomic<bool>* cancel,
                              bool wantsNames) const = 0;
  // The chapter at `url`, one of an index's chapterUrls.
  virtual ChapterFetch readChapter(const SiteClient& client, const std::string& url,
                                   const std::atomic<bool>* cancel) const = 0;
};

// The bundled site's readers: the index page's links glued onto the client's origin.
std::unique_ptr<BookSiteReader> bundledSiteReader();

// A site read as `profile` says. The profile must be valid.
std::unique_ptr<BookSiteReader> profileSiteReader(SiteProfile profile);

}  // namespace nc
