// The window's plumbing: the book model's batches, messages from worker threads, the exit
// routine.
#include <atomic>
#include <thread>

#include <QSignalSpy>

#include "app/app_state.h"
#include "app/book_table_model.h"
#include "app/category_choice.h"
#include "app/gui_notifier.h"
#include "app/program.h"
#include "catalogue/book_list.h"
#include "catalogue/catalogue_crawler.h"
#include "catalogue/category_table.h"
#include "tests/app/app_test_support.h"
#include "text/code_page.h"

#include <gtest/gtest.h>

namespace nc::testing {
namespace {

// Builds row i with a URL and a title that both end in i, so a row's cells show which entry landed
// there; author and intro are the same for every row.
BookEntry book(int i) {
  return {"https://site/book/" + decimalText(i), Text("author"), utf8ToText("书名") + decimalText(i), Text("intro")};
}

TEST(BookTableModelTest, RowsFromAnotherThreadArriveInOneBatch) {
  qtApp();
  BookList books;
  BookTableModel model(books);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  // All 5000 rows are appended and the thread joined before the model's thread runs its event
  // loop, so the whole batch is waiting when the model first looks.
  std::thread crawler([&] {
    for (int i = 0; i < 5000; ++i) books.appendRow(book(i));
  });
  crawler.join();
  EXPECT_EQ(model.rowCount(), 0);  // nothing is shown before the window thread collects the batch
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 5000; }, 20000));
  // At most two rowsInserted signals for 5000 rows shows the appends were gathered into batches
  // rather than signalled one by one.
  EXPECT_LE(inserted.count(), 2);
  EXPECT_EQ(model.data(model.index(4999, 0)).toString(), QStringLiteral("4999"));
  // Column 3 shows the title and column 1 the URL of entry 7, so rows keep their append order.
  EXPECT_EQ(model.data(model.index(7, 3)).toString(), QString::fromUtf8("书名7"));
  EXPECT_EQ(model.data(model.index(7, 1)).toString(), QStringLiteral("https://site/book/7"));
}

TEST(BookTableModelTest, StatusWritesBecomeFewRangeSignals) {
  qtApp();
  BookList books;
  for (int i = 0; i < 100; ++i) books.appendRow(book(i));
  BookTableModel model(books);
  ASSERT_EQ(model.rowCount(), 100);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // 500 writes land on rows 10 to 19 off the window thread; the model signals nothing until
  // applyChanges is called.
  std::thread downloader([&] {
    for (int round = 0; round < 50; ++round)
      for (int row = 10; row < 20; ++row) books.setCell(row, kColumnStatus, "progress " + decimalText(round));
  });
  downloader.join();
  model.applyChanges();
  ASSERT_EQ(changed.count(), 1);  // one run of neighbouring rows
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 10);
  EXPECT_EQ(changed[0][1].toModelIndex().row(), 19);
  // Column 5 holds the status written through kColumnStatus, and only the last of the 50 rounds
  // shows.
  EXPECT_EQ(model.data(model.index(15, 5)).toString(), QStringLiteral("progress 49"));

  // Many scattered rows: one signal for the whole span.
  changed.clear();
  // Every even row from 0 to 98 changes; the gaps do not split the signal, which spans rows 0 to
  // 98.
  for (int row = 0; row < 100; row += 2) books.setCell(row, kColumnStatus, Text("x"));
  model.applyChanges();
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
  EXPECT_EQ(changed[0][1].toModelIndex().row(), 98);
}

TEST(GuiNotifierTest, WorkerWaitsUntilTheWindowThreadHasShownTheMessage) {
  qtApp();
  RecordingServices services;
  GuiNotifier notifier(services);
  std::atomic<bool> returned{false};
  // showMessage from a worker blocks until the window thread has shown the message, so returned
  // stays false while no event loop runs.
  std::thread worker([&] {
    notifier.showMessage(utf8ToText("已经全部获取完毕！"), MessageIcon::information);
    returned = true;
  });
  // The message is shown only when the window thread runs its event loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(returned.load());
  EXPECT_TRUE(services.messages.empty());
  // qWaitFor runs the event loop, which lets the message through and releases the worker.
  ASSERT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 20000));
  worker.join();
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, QString::fromUtf8("已经全部获取完毕！"));

  // On the window thread the message is shown at once.
  notifier.showMessage(Text("direct"), MessageIcon::error);
  // The second message comes from the window thread itself, so it is recorded without any event
  // loop run.
  ASSERT_EQ(services.messages.size(), 2u);
  EXPECT_EQ(services.messages[1].icon, MessageIcon::error);
}

TEST(GuiNotifierTest, CloseReleasesWaitingWorkersAndDropsLaterMessages) {
  qtApp();
  RecordingServices services;
  GuiNotifier notifier(services);
  std::thread worker([&] { notifier.showMessage(Text("waiting"), MessageIcon::information); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // close() ends the worker's wait without the message being shown, and a message sent after close
  // is dropped even when events are processed.
  notifier.close();  // without running the event loop
  worker.join();
  notifier.showMessage(Text("later"), MessageIcon::information);
  QCoreApplication::processEvents();
  EXPECT_TRUE(services.messages.empty());
}

// The window's site traffic goes through the proxy the environment names.
TEST(ProgramTest, CrawlsGoThroughTheEnvironmentsProxy) {
  qtApp();
  LoopbackServer proxy;
  ASSERT_TRUE(proxy.start());
  // Port 9 on loopback is only the target named in the request; the proxy, which has no routes, is
  // what answers.
  const std::string site = "http://127.0.0.1:9";  // never reached directly: the proxy answers 404
  ::setenv("NOVEL_SITE_ORIGIN", site.c_str(), 1);
  ::setenv("http_proxy", proxy.origin().c_str(), 1);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  RecordingServices services;
  {
    Program program(services);
    selectCategory(program.state(), program.categories(), 0);
    program.startCrawl();
    // The crawl is stopped once the proxy has seen a request, and the Program is destroyed before
    // the environment is reset.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !proxy.requests().empty(); }, 10000));
    program.stopCrawl();
  }
  ::unsetenv("http_proxy");
  ::unsetenv("NOVEL_SITE_ORIGIN");
  const std::vector<TestRequest> seen = proxy.requests();
  ASSERT_FALSE(seen.empty());
  // A request through an HTTP proxy carries the absolute URL as its target, so the first target
  // must start with the site's origin and a slash.
  EXPECT_EQ(seen.front().target.rfind(site + "/", 0), 0u) << seen.front().target;
}

TEST(ProgramTest, ExitRoutineRunsOnceAndReleasesTheState) {
  qtApp();
  RecordingServices services;
  Program program(services);
  // A fresh Program has no listing template, referer or crawl, and uses code page 936.
  EXPECT_TRUE(program.state().listingTemplate().empty());
  EXPECT_TRUE(program.state().refererUrl().empty());
  EXPECT_EQ(program.crawler().newestCrawl(), nullptr);
  EXPECT_EQ(program.state().codePage(), 936);
  // exitRoutine returns true only on the call that does the work; a second call returns false and
  // the run count stays at one.
  EXPECT_TRUE(program.exitRoutine());
  EXPECT_FALSE(program.exitRoutine());
  EXPECT_EQ(program.exitRoutineRuns(), 1);
}

TEST(ProgramDeathTest, EndProgramRunsTheExitRoutineAndEndsWithItsCode) {
  // The threadsafe style runs the death test in a freshly started process instead of forking one
  // that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child registers a routine that writes to stderr and ends with EndProgram(3); the test
  // needs exit code 3 and that text, so the routine must run before the process ends.
  EXPECT_EXIT(
      {
        registerExitRoutine([] { std::fputs("exit routine ran\n", stderr); });
        EndProgram(3);
      },
      ::testing::ExitedWithCode(3), "exit routine ran");
}

}  // namespace
}  // namespace nc::testing
