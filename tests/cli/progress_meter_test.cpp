// The download's progress bar and final line, and the crawl's line: what they count and how
// they fit a terminal.
#include "cli/progress_meter.h"

#include <gtest/gtest.h>

namespace nc::cli {
namespace {

DownloadMoment moment(std::size_t booksStarted, std::size_t booksDone, std::size_t known, std::size_t done) {
  DownloadMoment m;
  m.seconds = 10;
  m.booksTotal = 4;
  m.booksStarted = booksStarted;
  m.booksDone = booksDone;
  m.chaptersKnown = known;
  m.chaptersDone = done;
  return m;
}

TEST(ProgressMeterTest, RateCountsOnlyTheChaptersOfTheLastSeconds) {
  RateMeter meter;
  EXPECT_EQ(meter.perSecond(), 0);
  meter.add(0, 0);
  EXPECT_EQ(meter.perSecond(), 0);
  meter.add(2, 40);
  EXPECT_DOUBLE_EQ(meter.perSecond(), 20);
  // A slow stretch later: the early burst falls out of the window.
  meter.add(30, 600);
  meter.add(40, 700);
  EXPECT_DOUBLE_EQ(meter.perSecond(), 10);
}

TEST(ProgressMeterTest, TimeLeftCoversTheBooksNotStartedYet) {
  const struct {
    const char* name;
    DownloadMoment moment;
    double perSecond;
    std::optional<double> left;
  } cases[] = {
      {"no index read yet", moment(0, 0, 0, 0), 5, std::nullopt},
      {"no rate yet", moment(1, 0, 100, 0), 0, std::nullopt},
      // 2 of 4 books read, 100 chapters each: 400 expected, 150 done.
      {"half the books read", moment(2, 1, 200, 150), 10, 25},
      {"every book read", moment(4, 3, 400, 390), 5, 2},
      {"done", moment(4, 4, 400, 400), 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<double> left = secondsLeft(c.moment, c.perSecond);
    ASSERT_EQ(left.has_value(), c.left.has_value());
    if (left) {
      EXPECT_DOUBLE_EQ(*left, *c.left);
    }
  }
  EXPECT_EQ(formatDuration(0), "0:00");
  EXPECT_EQ(formatDuration(65.4), "1:05");
  EXPECT_EQ(formatDuration(3723), "1:02:03");
}

TEST(ProgressMeterTest, TheBarShowsBooksChaptersRateAndTimeLeftWithinTheTerminal) {
  DownloadMoment m = moment(2, 1, 200, 100);
  m.chaptersFailed = 3;
  const std::string line = downloadProgressLine(m, 10, 100);
  // 100 of 400 expected chapters: a quarter of the 30-column bar.
  EXPECT_EQ(line,
            "[#######-----------------------]  1/4 books  100/200 chapters  3 failed  10.0 chapters/s  0:30 left");
  for (std::size_t columns : {100u, 80u, 60u, 20u}) {
    EXPECT_LE(downloadProgressLine(m, 10, columns).size(), columns) << columns;
  }
  EXPECT_EQ(downloadProgressLine(m, 10, 60).find('['), std::string::npos) << "no room for a bar";
  EXPECT_NE(downloadProgressLine(moment(0, 0, 0, 0), 0, 100).find("--:-- left"), std::string::npos);
}

TEST(ProgressMeterTest, TheFinalLineRatesOnlyWhatThisRunFetched) {
  DownloadMoment m = moment(4, 4, 400, 400);
  m.chaptersFetched = 50;  // 350 were there from an earlier run
  m.chaptersFailed = 2;
  EXPECT_EQ(downloadFinalLine(m, false), "done: 4/4 books, 400/400 chapters, 2 failed, 5.0 chapters/s over 0:10");
  // Stopped in the second book: it is started, not done.
  DownloadMoment stopped = moment(2, 2, 600, 257);
  stopped.chaptersFetched = 57;
  EXPECT_EQ(downloadFinalLine(stopped, true),
            "interrupted: 2 of 4 books started, 257/600 chapters, 0 failed, 5.7 chapters/s over 0:10");
  EXPECT_EQ(crawlProgressLine("wuxia (武侠)", 3, 60, 1.2), "crawling wuxia (武侠): page 3, 60 books, 0:01");
}

}  // namespace
}  // namespace nc::cli
