/*
 * Builds the text of the progress and final lines from a DownloadMoment snapshot. RateMeter keeps
 * time-stamped running totals of chapters fetched and gives the recent rate, which the caller
 * passes as perSecond to downloadProgressLine and secondsLeft. expectedChapters estimates the
 * chapters of books whose index is not read yet from the average so far; both the time left and
 * the bar's fill divide by it. formatDuration gives every time shown.
 */
#include "cli/progress_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nc::cli {
namespace {

constexpr std::size_t kLongestBar = 30;
constexpr std::size_t kShortestBar = 8;
constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;

std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string fraction(std::size_t done, std::size_t total, const char* noun) {
  return std::to_string(done) + "/" + std::to_string(total) + " " + noun;
}

// The chapters the download will have done in all: those known, and for each book whose index
// has not been read yet, as many as the books read so far hold on average.
double expectedChapters(const DownloadMoment& moment) {
  // The test keeps the unsigned subtraction from wrapping when more books were started than the
  // total.
  const std::size_t unread = moment.booksTotal > moment.booksStarted ? moment.booksTotal - moment.booksStarted : 0;
  if (unread == 0 || moment.booksStarted == 0) return static_cast<double>(moment.chaptersKnown);
  const double perBook = static_cast<double>(moment.chaptersKnown) / static_cast<double>(moment.booksStarted);
  // With 2 of 6 books started and 300 chapters known, the average is 150 and the estimate 300 +
  // 150 × 4 = 900.
  return static_cast<double>(moment.chaptersKnown) + perBook * static_cast<double>(unread);
}

}  // namespace

void RateMeter::add(double seconds, std::size_t fetched) {
  samples_.emplace_back(seconds, fetched);
  while (samples_.size() > 2 && samples_.front().first < seconds - kWindowSeconds) samples_.pop_front();
}

double RateMeter::perSecond() const {
  if (samples_.size() < 2) return 0;
  const double span = samples_.back().first - samples_.front().first;
  if (span <= 0) return 0;
  // The rate is the change in the running total over the time between oldest and newest: (0 s, 0)
  // and (10 s, 50) give 5 a second.
  return static_cast<double>(samples_.back().second - samples_.front().second) / span;
}

std::string formatDuration(double seconds) {
  // A negative time shows as 0:00, and the seconds are rounded: 3723.4 gives "1:02:03", 7 gives
  // "0:07".
  const long total = std::lround(std::max(0.0, seconds));
  const long hours = total / kSecondsPerHour;
  const long minutes = total % kSecondsPerHour / kSecondsPerMinute;
  const long rest = total % kSecondsPerMinute;
  char text[32];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", hours, minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", minutes, rest);
  }
  return text;
}

std::optional<double> secondsLeft(const DownloadMoment& moment, double perSecond) {
  // No estimate before any index is read, and none without a rate, which would divide by zero.
  if (moment.booksStarted == 0 || perSecond <= 0) return std::nullopt;
  // Clamped to 0 because the chapters done can overtake the estimate.
  const double left = std::max(0.0, expectedChapters(moment) - static_cast<double>(moment.chaptersDone));
  return left / perSecond;
}

std::string downloadProgressLine(const DownloadMoment& moment, double perSecond, std::size_t columns) {
  std::string text = "  " + fraction(moment.booksDone, moment.booksTotal, "books") + "  " +
                     fraction(moment.chaptersDone, moment.chaptersKnown, "chapters");
  if (moment.chaptersFailed > 0) text += "  " + std::to_string(moment.chaptersFailed) + " failed";
  text += "  " + decimal(perSecond) + " chapters/s";
  const std::optional<double> left = secondsLeft(moment, perSecond);
  text += left ? "  " + formatDuration(*left) + " left" : "  --:-- left";
  // Without room for the shortest bar and its two brackets the bar is dropped, and the text is cut
  // to `columns` bytes if it is still too long.
  if (text.size() + kShortestBar + 2 > columns) return text.size() > columns ? text.substr(0, columns) : text;
  // This cannot wrap: the test above leaves at least kShortestBar columns, so the width is from 8
  // to 30.
  const std::size_t width = std::min(kLongestBar, columns - text.size() - 2);
  const double expected = expectedChapters(moment);
  // The bar follows chapters against the estimate, or books when no chapter is known yet. 120 of
  // 900 chapters in a 30-wide bar fills 4 marks, the fraction rounded down.
  double share = expected > 0 ? static_cast<double>(moment.chaptersDone) / expected
                 : moment.booksTotal > 0
                     ? static_cast<double>(moment.booksDone) / static_cast<double>(moment.booksTotal)
                     : 0;
  share = std::clamp(share, 0.0, 1.0);
  const auto filled = static_cast<std::size_t>(share * static_cast<double>(width));
  return "[" + std::string(filled, '#') + std::string(width - filled, '-') + "]" + text;
}

std::string downloadFinalLine(const DownloadMoment& moment, bool interrupted) {
  // An interrupted run counts books started, since a book a stop cut short is not done.
  const std::string books =
      interrupted ? std::to_string(moment.booksStarted) + " of " + std::to_string(moment.booksTotal) + " books started"
                  : fraction(moment.booksDone, moment.booksTotal, "books");
  std::string text = std::string(interrupted ? "interrupted" : "done") + ": " + books + ", " +
                     fraction(moment.chaptersDone, moment.chaptersKnown, "chapters") + ", " +
                     std::to_string(moment.chaptersFailed) + " failed, ";
  // The final rate is the chapters fetched over the whole run, 0 for a run of no measured time.
  const double rate = moment.seconds > 0 ? static_cast<double>(moment.chaptersFetched) / moment.seconds : 0;
  return text + decimal(rate) + " chapters/s over " + formatDuration(moment.seconds);
}

std::string crawlProgressLine(const std::string& category, int pages, std::size_t rows, double seconds) {
  return "crawling " + category + ": page " + std::to_string(pages) + ", " + std::to_string(rows) + " books, " +
         formatDuration(seconds);
}

}  // namespace nc::cli
