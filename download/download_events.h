// What a running download reports: typed events per book and chapter, and the summary.
//
// The download job calls a DownloadObserver as it goes; the window and the command line turn
// the events into their own texts (the status cells, progress lines). Calls come from the
// download's threads: the job's own thread and, in pooled mode, the pool's workers. Calls for
// one book never overlap and arrive in order (bookStarted, chapterFinished..., bookFinished);
// calls for different books may. An observer must not call back into the download.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "site/site_halt.h"
#include "text/text.h"

namespace nc {

enum class ChapterOutcome {
  written,  // its file is on disk
  merged,   // kept for the book's merged file, which is written when the book finishes
  failed,   // nothing written: the page could not be loaded, or the file not written
};

struct BookStartedEvent {
  std::size_t row = 0;           // the book's row in the book list
  std::string title;             // the book's title as the library keeps it (UTF-8): the list's, else its page's
  Text chapterTotal;             // the number the index page names, as text; may be empty
  std::size_t chapters = 0;      // chapters the index page links (a link listed twice counts once)
  std::size_t newChapters = 0;   // of them, links the library did not know before
  std::size_t alreadyThere = 0;  // of them, chapters written by an earlier run and still intact
  // Of those, the chapter files changed since they were written (edited by the reader), kept as
  // they are: their file names.
  std::vector<std::string> editedKept;
  bool indexFailed = false;      // the index page could not be loaded at all
  std::string failure;           // why the index page or the book's directory failed (UTF-8); empty if neither
  std::size_t linksRefused = 0;  // index links skipped because they lead off the site (not in `chapters`)
  std::string refusal;           // why the first of them was skipped (UTF-8)
};

struct ChapterFinishedEvent {
  std::size_t row = 0;
  std::size_t number = 0;    // 1-based position in the index page
  std::string url;           // the URL the chapter is fetched from (UTF-8)
  std::size_t finished = 0;  // chapters of this book done so far (already there, and this one included)
  Text chapterTotal;
  ChapterOutcome outcome = ChapterOutcome::written;
  bool withoutText = false;  // the page loaded but held no paragraph (an empty chapter)
  std::string failure;       // why it failed (UTF-8); empty unless failed
};

// Counts of one book or of a whole download. A chapter counts as written only once its bytes
// are on disk (for a merged book: once the merged file is).
struct ChapterCounts {
  std::size_t written = 0;  // written by this run
  std::size_t failed = 0;
  std::size_t withoutText = 0;   // pages without paragraphs, also counted as written or failed
  std::size_t alreadyThere = 0;  // written by an earlier run and intact: not fetched again
  std::size_t kept = 0;          // fetched for a merged file that a stop kept from being written;
                                 // the library holds them and the next run writes the file
};

// A chapter that finished as written (or kept for the merged file) and whose library record was
// then lost: the library does not know it, so it counts as failed and the next run fetches it.
struct UnrecordedChapter {
  std::size_t number = 0;     // as in its ChapterFinishedEvent
  std::int64_t position = 0;  // in the library's reading order
  std::string url;
  std::string failure;  // why the library could not keep it (UTF-8)
};

struct BookFinishedEvent {
  std::size_t row = 0;
  Text chapterTotal;
  std::size_t finished = 0;  // chapters done, as in the last ChapterFinishedEvent
  ChapterCounts counts;
  bool directoryFailed = false;  // the book's directory could not be made: nothing was written
  std::string failure;           // why the directory or the merged file failed (UTF-8)
  bool stopped = false;          // the download was stopped before every chapter was done
  // The site ended the download before this book was done (it stopped, or chapters failed with
  // that reason): why. None for a stop that was asked for.
  SiteHalt siteHalt;
  std::vector<UnrecordedChapter> unrecorded;  // counted among the failed in `counts`
};

class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;
  virtual void bookStarted(const BookStartedEvent&) {}
  virtual void chapterFinished(const ChapterFinishedEvent&) {}
  virtual void bookFinished(const BookFinishedEvent&) {}
};

}  // namespace nc
