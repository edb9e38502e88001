// The status cells a download writes: an index page that failed says why, a stopped book says it
// stopped, and a book the site ended says why.
#include "messages/book_status_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::chrono_literals;

// Fixture with one book row, so the writer always has row 0 to fill; status() reads that row's
// status cell back as UTF-8 so it can be compared with the literals below.
class BookStatusWriterTest : public ::testing::Test {
 protected:
  BookStatusWriterTest() { books_.appendRow({Text("https://novel.example/b/"), {}, utf8ToText("书"), {}}); }

  std::string status() const { return textToUtf8(books_.cell(0, kColumnStatus)); }

  BookList books_;
  // Declared after books_ because members are built in declaration order, and the writer is handed
  // books_ when it is built.
  BookStatusWriter writer_{books_};
};

// Each failure text maps to a reason in brackets: 503 and 429 add a hint to retry later, 404 says
// the page is not on the site even behind a URL prefix, 403 gives only the code, and connection
// and no-response failures get fixed wording. Text that is not recognised is shown verbatim, and
// an empty failure leaves the bare message.
TEST_F(BookStatusWriterTest, AnIndexPageThatFailedSaysWhy) {
  const struct {
    std::string failure;
    std::string status;
  } cases[] = {
      {"HTTP 503", "此小说已被删除或无法下载（HTTP 503，可稍后重试）"},
      {"HTTP 429", "此小说已被删除或无法下载（HTTP 429，可稍后重试）"},
      {"https://novel.example/b/: HTTP 404", "此小说已被删除或无法下载（HTTP 404，网站上没有此页）"},
      {"HTTP 403", "此小说已被删除或无法下载（HTTP 403）"},
      {"no connection: Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server",
       "此小说已被删除或无法下载（无法连接）"},
      {"https://novel.example/b/: no response: timed out after 30 s", "此小说已被删除或无法下载（网站没有响应）"},
      {"body cut short after HTTP 200", "此小说已被删除或无法下载（body cut short after HTTP 200）"},
      {"", "此小说已被删除或无法下载"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure);
    BookStartedEvent started;
    started.indexFailed = true;
    started.failure = c.failure;
    // Every case writes into the same cell, so each expectation sees only the status from its own
    // event.
    writer_.bookStarted(started);
    EXPECT_EQ(status(), c.status);
  }
}

// Halt reasons: a site that stops answering, one wait above its bound (the reason names the asked
// 24 hours), and waits over their total (the reason names the 3-minute bound, not the asked 60 s).
TEST_F(BookStatusWriterTest, ABookCutShortSaysItStoppedAndWhy) {
  SiteHalt notAnswering;
  notAnswering.kind = SiteHalt::Kind::notAnswering;
  SiteHalt longWait;
  longWait.kind = SiteHalt::Kind::waitTooLong;
  longWait.asked = 24h;
  longWait.bound = 60s;
  // Copies longWait and then overrides all three wait fields, so only kind is kept from the copy.
  SiteHalt waitsInAll = longWait;
  waitsInAll.asked = 60s;
  waitsInAll.bound = 3min;
  waitsInAll.overTotal = true;
  const struct {
    const char* name;
    bool stopped;
    std::size_t failed;
    SiteHalt halt;
    std::string status;
  } cases[] = {
      {"asked for", true, 0, {}, "当前下载：10 / 40 章节总数（已停止）"},
      {"asked for, after failures", true, 2, {}, "当前下载：10 / 40 章节总数（2 章下载失败）（已停止）"},
      {"site not answering", true, 1, notAnswering,
       "当前下载：10 / 40 章节总数（1 章下载失败）（已停止：网站已停止响应）"},
      {"one wait too long", true, 1, longWait,
       "当前下载：10 / 40 章节总数（1 章下载失败）（已停止：网站要求等待 24 小时）"},
      {"waits too long in all", true, 0, waitsInAll,
       "当前下载：10 / 40 章节总数（已停止：网站要求的等待累计超过 3 分钟）"},
      {"every chapter tried", false, 3, longWait, "当前下载：10 / 40 章节总数（3 章下载失败）（网站要求等待 24 小时）"},
      {"not stopped", false, 0, {}, "当前下载：10 / 40 章节总数"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the cell each round to the progress text statusText gives for 10 of 40, which every
    // expected status starts with.
    books_.setCell(0, kColumnStatus, BookStatusWriter::statusText(10, Text("40")));
    BookFinishedEvent finished;
    finished.finished = 10;
    finished.chapterTotal = Text("40");
    finished.counts.failed = c.failed;
    // The "every chapter tried" case has a halt but is not stopped, so its reason appears without
    // the stopped marker.
    finished.stopped = c.stopped;
    finished.siteHalt = c.halt;
    writer_.bookFinished(finished);
    EXPECT_EQ(status(), c.status);
  }
}

}  // namespace
}  // namespace nc
