// The progress lines of the command line: the crawl's pages and rows, and the download's bar
// with books, chapters, rate and time left, and the line each ends with.
//
// The download's rate counts only the chapters fetched by this run (those already there from an
// earlier one cost no request), over the last few seconds; the time left is the chapters not
// done yet at that rate, those of books whose index page has not been read yet estimated from
// the books read so far. Plain values and pure functions, but for RateMeter (one thread).
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace nc::cli {

// A running download at one moment.
struct DownloadMoment {
  double seconds = 0;  // since it started
  std::size_t booksTotal = 0;
  std::size_t booksStarted = 0;  // their index page read (or failed)
  std::size_t booksDone = 0;
  std::size_t chaptersKnown = 0;  // listed by the index pages read so far
  std::size_t chaptersDone = 0;   // written, failed or already there
  std::size_t chaptersFailed = 0;
  std::size_t chaptersFetched = 0;  // done by a request of this run (written or failed)
};

// Chapters fetched a second over the last kWindowSeconds.
class RateMeter {
 public:
  static constexpr double kWindowSeconds = 10;

  void add(double seconds, std::size_t fetched);
  // 0 until two samples at different times.
  double perSecond() const;

 private:
  std::deque<std::pair<double, std::size_t>> samples_;
};

// "0:07", "12:30", "1:02:03".
std::string formatDuration(double seconds);

// Seconds until every chapter is done at `perSecond`; nullopt when it cannot be told yet.
std::optional<double> secondsLeft(const DownloadMoment& moment, double perSecond);

// "[######----------]  2/6 books  120/300 chapters  3 failed  35.2 chapters/s  0:05 left", no
// longer than `columns` (the bar shrinks, then goes).
std::string downloadProgressLine(const DownloadMoment& moment, double perSecond, std::size_t columns);

// How a download ended: "done" or "interrupted", books (an interrupted run names the books it
// started: one a stop cut short is not done), chapters, failures, the chapters fetched a second
// over the whole run and its time.
std::string downloadFinalLine(const DownloadMoment& moment, bool interrupted);

// "crawling 武侠 (wuxia): page 3, 60 books, 1.2 s".
std::string crawlProgressLine(const std::string& category, int pages, std::size_t rows, double seconds);

}  // namespace nc::cli
