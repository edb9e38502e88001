// The end report of a download: a line per book with the window's status text, the summary
// line the scripts read, and the same as one JSON document with every failed chapter.
#include "cli/download_report.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "messages/book_status_writer.h"
#include "text/code_page.h"

namespace nc::cli {
namespace {

// Fixture describing a stopped run over three books. Book 0 wrote 3 of 5 chapters and failed 2.
// Book 1's index failed. Book 2 has only a default outcome. Each test reads or changes `end_`
// before building the report.
class DownloadReportTest : public ::testing::Test {
 protected:
  DownloadReportTest() {
    // The second title holds a raw tab. The text report escapes it to `\t`, so it cannot split the
    // tab-separated line, while the JSON keeps it as it is.
    books_.appendRow({Text("https://s/book/1/"), {}, utf8ToText("第一本"), {}});
    books_.appendRow({Text("https://s/book/2/"), {}, utf8ToText("坏\t书"), {}});
    books_.appendRow({Text("https://s/book/3/"), {}, utf8ToText("没开始"), {}});
    ChapterCounts counts;
    counts.written = 3;
    counts.failed = 2;
    // The status cell comes from the same writer the book window uses. The text line appends "
    // (stopped)" after it, but the JSON "status" field carries it bare.
    books_.setCell(0, kColumnStatus, BookStatusWriter::statusText(5, Text("5"), counts));
    books_.setCell(1, kColumnStatus, utf8ToText("此小说已被删除或无法下载"));
    end_.books = &books_;
    // One outcome per row. The third stays default, which the text report prints as "not started"
    // and the JSON gives as "started": false.
    end_.outcomes.resize(3);
    end_.outcomes[0] = {true, true, counts, "", "", {}, "", {}, true};
    // Book 1's "HTTP 404" is what the JSON reports as its "indexFailure".
    end_.outcomes[1] = {true, true, {}, "HTTP 404", "", {}, "", {}, false};
    // Only book 0 has a tally. The tally supplies the JSON fields "directory", "library.total" and
    // "failedChapters", so book 1's "library" comes out null.
    BookTally first;
    first.book.sourceUrl = "https://s/book/1/";
    first.book.title = "第一本";
    first.book.directoryName = "第一本";
    first.written = 3;
    first.failed = 2;
    first.total = 5;
    for (int position : {2, 4}) {
      LibraryChapter chapter;
      chapter.position = position;
      chapter.url = "/book/1/" + std::to_string(position) + ".html";
      chapter.lastFailure = "HTTP 500";
      first.failedChapters.push_back(chapter);
    }
    end_.tallies = {first};
    end_.origin = "https://s";
    end_.summary.books = 3;
    end_.summary.chaptersWritten = 3;
    end_.summary.chaptersFailed = 2;
    end_.summary.indexPagesFailed = 1;
    end_.summary.stopped = true;
    // Two seconds over 3 written plus 2 failed chapters gives the 2.5 chapters/s both reports
    // show, as (3 + 2) / 2.
    end_.seconds = 2;
    end_.peakRssKiB = 1024;
    // 130 is carried through unchanged to the JSON summary's "exitStatus".
    end_.exitStatus = 130;
  }

  BookList books_;
  DownloadEnd end_;
};

// A book a stop cut short says so, one never started says that; the summary names only the counts
// there are, unless verbose.
TEST_F(DownloadReportTest, ALinePerBookWithItsStatusThenTheSummary) {
  const std::string books =
      "第一本\t当前下载：5 / 5 章节总数（2 章下载失败） (stopped)\n"
      "坏\\t书\t此小说已被删除或无法下载\n"
      "没开始\tnot started\n";
  EXPECT_EQ(downloadReportText(end_),
            books +
                "3 books, 3 chapters written, 0 already there, 2 failed, 1 index pages failed, stopped, 2.00 s, "
                "2.5 chapters/s\n");
  // Verbose adds the zero counts the short line omits (without text, kept for a merged file, books
  // without a directory) and the peak RSS.
  end_.verbose = true;
  EXPECT_EQ(downloadReportText(end_),
            books +
                "3 books, 3 chapters written, 0 already there, 2 failed, 0 without text, 0 kept for a merged file, "
                "1 index pages failed, 0 books without a directory, stopped, 2.00 s, 2.5 chapters/s, peak RSS "
                "1024 KiB\n");
}

// The rate is every chapter a request of this run finished over the run's time: those written,
// failed, and those fetched for a merged file that a stop kept from being written.
TEST_F(DownloadReportTest, TheRateCountsEveryChapterTheRunFetched) {
  // Each rate is (written + failed + kept) / seconds. For example, 144 / 2 = 72.0 and (10 + 2 + 8)
  // / 4 = 5.0. Zero chapters, or zero seconds, both give 0.0.
  const struct {
    std::size_t written, failed, kept;
    double seconds;
    const char* rate;
  } cases[] = {
      {0, 0, 144, 2, "72.0"},  // a stopped pooled run of merged books
      {10, 2, 8, 4, "5.0"},
      {0, 0, 0, 3, "0.0"},
      {5, 0, 0, 0, "0.0"},  // no time measured: no rate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    DownloadSummary summary;
    summary.chaptersWritten = c.written;
    summary.chaptersFailed = c.failed;
    summary.chaptersKept = c.kept;
    summary.stopped = true;
    // Both the summary line and the JSON document are checked, so the two reports must compute the
    // same rate.
    const std::string line = downloadSummaryLine(summary, c.seconds, 0, false);
    EXPECT_NE(line.find(std::string(", ") + c.rate + " chapters/s"), std::string::npos) << line;
    end_.summary = summary;
    end_.seconds = c.seconds;
    const boost::json::value document = boost::json::parse(downloadReportJson(end_));
    EXPECT_DOUBLE_EQ(document.at("summary").at("chaptersPerSecond").to_number<double>(), std::stod(c.rate));
  }
}

TEST_F(DownloadReportTest, TheJsonDocumentHoldsCountsAndEveryFailedChapter) {
  FormatExport epub;
  epub.format = ExportFormat::epub;
  epub.books.resize(1);
  epub.books[0].book.title = "第一本";
  epub.books[0].exported.file = "/d/第一本/第一本.epub";
  epub.books[0].exported.chapters = 3;
  // The left-out chapter's URL is relative too. The export section of the JSON expands it against
  // the same origin as the failed chapters.
  epub.books[0].exported.leftOut.push_back({2, "/book/1/2.html", "", ChapterState::failed, "HTTP 500"});
  end_.exports = {epub};
  const std::string text = downloadReportJson(end_);
  // The document must end in a newline before it is parsed.
  ASSERT_EQ(text.back(), '\n');
  boost::system::error_code error;
  const boost::json::value document = boost::json::parse(text, error);
  ASSERT_FALSE(error) << text;
  const boost::json::array& books = document.at("books").as_array();
  ASSERT_EQ(books.size(), 3u);
  EXPECT_EQ(books[0].at("title"), "第一本");
  EXPECT_EQ(books[0].at("status"), "当前下载：5 / 5 章节总数（2 章下载失败）");
  EXPECT_EQ(books[0].at("written"), 3);
  EXPECT_EQ(books[0].at("failed"), 2);
  EXPECT_EQ(books[0].at("directory"), "第一本");
  EXPECT_EQ(books[0].at("library").at("total"), 5);
  // The expected array is parsed first, so the comparison is between JSON values rather than text.
  EXPECT_EQ(books[0].at("failedChapters"),
            boost::json::parse(R"([{"position":2,"url":"https://s/book/1/2.html","reason":"HTTP 500"},)"
                               R"({"position":4,"url":"https://s/book/1/4.html","reason":"HTTP 500"}])"));
  EXPECT_EQ(books[1].at("title"), "坏\t书");
  EXPECT_EQ(books[1].at("indexFailure"), "HTTP 404");
  EXPECT_TRUE(books[1].at("library").is_null());
  // The untouched third book appears in "books" with "started" false, rather than being omitted.
  EXPECT_EQ(books[2].at("started"), false);
  const boost::json::object& exported = document.at("exports").as_array()[0].as_object();
  EXPECT_EQ(exported.at("format"), "epub");
  EXPECT_EQ(exported.at("books").as_array()[0].at("leftOut").as_array()[0].at("url"), "https://s/book/1/2.html");
  const boost::json::object& summary = document.at("summary").as_object();
  EXPECT_EQ(summary.at("chaptersFailed"), 2);
  EXPECT_EQ(summary.at("indexPagesFailed"), 1);
  EXPECT_EQ(summary.at("stopped"), true);
  EXPECT_EQ(summary.at("exitStatus"), 130);
}

}  // namespace
}  // namespace nc::cli
