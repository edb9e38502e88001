// What the library holds and hands out, as plain values: a book and its chapters as recorded, a
// book as a download finds it, what one try of a chapter gave, and the records the library could
// not keep. All text is UTF-8. Values; safe to copy between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nc {

// A chapter's state; the numbers are what the library's chapters.state stores, so they never change.
enum class ChapterState : int {
  pending = 0,  // listed, never fetched
  written = 1,  // fetched, and its own chapter file is on disk
  fetched = 2,  // fetched and kept for the book's merged file; no file of its own
  failed = 3,   // the last try failed (see lastFailure); an earlier text may remain
};

struct LibraryChapter {
  std::int64_t position = 0;  // reading order in the book, from 1; never changes
  std::string url;            // as the index page links it
  std::string title;          // empty until fetched
  std::string fileName;       // the chapter file's name without ".txt"; empty until given
  ChapterState state = ChapterState::pending;
  bool withoutText = false;    // the page held no paragraph
  std::int64_t bytes = 0;      // size of the written chapter file
  std::uint32_t checksum = 0;  // CRC-32 of the written chapter file
  int tries = 0;
  std::string lastFailure;
  std::int64_t fetchedAt = 0;     // seconds since 1970 of the last try
  std::int64_t fileModified = 0;  // the written file's modification time (ns since 1970), as written
  bool hasText() const { return state == ChapterState::written || state == ChapterState::fetched; }
};

struct LibraryBook {
  std::int64_t id = 0;
  std::string sourceUrl;  // the chapter-index URL; the book's key
  std::string title;
  std::string author;
  std::string intro;
  std::string category;
  std::string directoryName;      // the book's directory below the download directory
  std::string chapterTotal;       // the latest chapter number the index named, as text
  std::int64_t mergedBytes = -1;  // size of the merged file when one was written, else -1
  std::uint32_t mergedChecksum = 0;
  std::string lastFailure;  // why the index page failed the last time; empty when it loaded
  std::string siteProfile;  // the TOML text of the site profile it is read with; empty = the bundled site's
  bool hasCover = false;    // the library keeps its cover picture
};

// A book as a download finds it: its row of the book list and what its index page says.
struct BookSource {
  std::string sourceUrl;
  std::string title;
  std::string author;
  std::string intro;
  std::string directoryName;  // the wanted directory name (a safe title); numbered if taken
  std::string chapterTotal;
  std::vector<std::string> chapterUrls;  // in index order
  std::string indexFailure;              // why the index page failed; empty when it loaded
  std::string siteProfile;               // the TOML text of the profile it was read with; empty = the bundled site's
};

// A book after its index was merged: its chapters of the index, in index order (a link listed
// twice counts once), each with what the library knows of it.
struct MergedBook {
  LibraryBook book;
  std::vector<LibraryChapter> chapters;
  std::size_t newChapters = 0;                    // links the library did not know before
  std::map<std::string, std::int64_t> fileNames;  // every file name the book's chapters hold -> position
};

// What one try of a chapter gave.
struct ChapterRecord {
  std::int64_t position = 0;
  ChapterState state = ChapterState::failed;  // written, fetched or failed
  std::string title;
  std::string fileName;  // written only
  bool withoutText = false;
  std::int64_t bytes = 0;
  std::uint32_t checksum = 0;
  std::string text;               // the chapter text (written and fetched)
  std::string failure;            // failed only
  std::int64_t fileModified = 0;  // written only: the file's modification time (ns since 1970)
};

// A record the library accepted and then could not keep: writing it failed, or the batch holding
// it was rolled back. The library knows its chapter (position 0: the book's merged file) as it
// did before the record; whoever made the record reports it failed, and the next run fetches it.
struct LostRecord {
  std::int64_t bookId = 0;
  std::int64_t position = 0;
  std::string reason;
};

// One row of a crawled catalogue.
struct CatalogueRecord {
  std::string url;
  std::string title;
  std::string author;
  std::string intro;
  std::string category;
};

// Counts of one book's chapters, as `status` shows them.
struct BookTally {
  LibraryBook book;
  std::size_t written = 0;  // with their text (own file, or kept for the merged file)
  std::size_t failed = 0;
  std::size_t total = 0;
  std::vector<LibraryChapter> failedChapters;  // by position
};

}  // namespace nc
