// Counters of a running download and the summary of a finished one.
//
// DownloadProgress is updated by the download's threads and read by anyone (plain atomics);
// snapshot() gives a consistent-enough copy for a progress line.
#pragma once

#include <atomic>
#include <cstddef>

#include "site/site_halt.h"

namespace nc {

struct DownloadSummary {
  std::size_t books = 0;                 // rows the job went through
  std::size_t chaptersWritten = 0;       // chapters whose bytes reached the disk (file or merged file)
  std::size_t chaptersFailed = 0;        // chapters not written: not loaded, or not written to disk
  std::size_t chaptersEmpty = 0;         // chapter pages without paragraphs
  std::size_t chaptersAlreadyThere = 0;  // written by an earlier run and intact: not fetched
  std::size_t chaptersKept = 0;          // fetched into the library for a merged file a stop held back
  std::size_t indexPagesFailed = 0;      // books whose chapter-index page could not be loaded
  std::size_t booksFailed = 0;           // books whose directory could not be made
  std::size_t linksRefused = 0;          // chapter links skipped because they lead off the site
  // The site's pushback: 429 and 503 answers, the Retry-After pauses kept, and how the pooled
  // concurrency followed (times halved, the lowest it went; 0 = no limit in force).
  std::size_t pushbacks = 0;
  std::size_t retryAfterHolds = 0;
  std::size_t concurrencyDecreases = 0;
  int lowestConcurrency = 0;
  bool stopped = false;  // ended by a stop request
  // Set when the site made the download end before its books were done: it stopped answering,
  // or it asked for a longer wait than the download may spend. The books not done are left as
  // they are (not failed); starting the download again resumes it.
  SiteHalt siteHalt;

  // Something failed, or the site ended the download before it was done.
  bool anyFailure() const {
    return chaptersFailed > 0 || indexPagesFailed > 0 || booksFailed > 0 || static_cast<bool>(siteHalt);
  }
};

struct DownloadProgress {
  std::atomic<std::size_t> booksTotal{0};
  std::atomic<std::size_t> booksDone{0};
  std::atomic<std::size_t> chaptersListed{0};  // links found in the index pages so far
  std::atomic<std::size_t> chaptersDone{0};    // done: written, failed or already there
  std::atomic<std::size_t> chaptersFailed{0};

  struct Snapshot {
    std::size_t booksTotal, booksDone, chaptersListed, chaptersDone, chaptersFailed;
  };
  Snapshot snapshot() const {
    return {booksTotal.load(), booksDone.load(), chaptersListed.load(), chaptersDone.load(), chaptersFailed.load()};
  }
  void reset() {
    booksTotal = 0;
    booksDone = 0;
    chaptersListed = 0;
    chaptersDone = 0;
    chaptersFailed = 0;
  }
};

}  // namespace nc
