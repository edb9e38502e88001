// The window's buttons driving the core against the demo site: a crawl fills the view, a
// download fills the status column, a stop keeps the rows; the line below the pages tells what
// runs and how it ended, and a restarted window shows what the library keeps.
#include <filesystem>
#include <fstream>

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "app/app_state.h"
#include "app/book_table_model.h"
#include "app/window_texts.h"
#include "catalogue/catalogue_crawler.h"
#include "demo-site/novel_site_server.h"
#include "download/download_dispatcher.h"
#include "library/book_library.h"
#include "messages/progress_texts.h"
#include "tests/app/app_test_support.h"
#include "tests/support/library_seed.h"

#include <gtest/gtest.h>

namespace nc::testing {
namespace {

// Two listing pages of four books each give eight rows per full crawl, and every book has three
// chapters.
constexpr int kPages = 2;
constexpr int kBooksPerPage = 4;
constexpr int kChapters = 3;
// Upper bound in milliseconds for every wait on the window, the site or the dispatcher.
constexpr int kWaitMs = 20000;

// The server is given port 0, and the origin is read back from it after start. Titles without
// hostile characters let the tests use a title directly as a directory name.
demo::SiteOptions siteOptions(int latencyMs, int pages) {
  demo::SiteOptions options;
  options.port = 0;
  options.latencyMs = latencyMs;
  options.threads = 8;
  options.content.pagesPerCategory = pages;
  options.content.booksPerPage = kBooksPerPage;
  options.content.chaptersPerBook = kChapters;
  options.content.paragraphsPerChapter = 2;
  options.content.paragraphChars = 20;
  options.content.hostileTitles = false;
  return options;
}

class DemoSiteWiringTest : public ::testing::Test {
 protected:
  // Starts the demo site and exports its origin, then builds the program and a window over a fresh
  // config.ini. The window must be created without ending the program, and start-up messages are
  // cleared so that each test sees only its own.
  void open(int latencyMs = 0, int pages = kPages, double errorProbability = 0) {
    qtApp();
    demo::SiteOptions options = siteOptions(latencyMs, pages);
    options.faults.errorProbability = errorProbability;
    options.faults.onlyChapters = true;
    site_ = std::make_unique<demo::NovelSiteServer>(options);
    ASSERT_TRUE(site_->start());
    ::setenv("NOVEL_SITE_ORIGIN", site_->origin().c_str(), 1);
    program_ = std::make_unique<Program>(services_);
    window_ =
        std::make_unique<MainWindow>(*program_, services_, config_.path() + "/config.ini", utf8ToText(site_->origin()));
    ASSERT_TRUE(window_->create());
    ASSERT_EQ(services_.endCodes.size(), 0u);
    services_.messages.clear();
  }

  // The window goes first because it was built on the program, and the site stops last.
  void TearDown() override {
    window_.reset();
    program_.reset();
    ::unsetenv("NOVEL_SITE_ORIGIN");
    if (site_) site_->stop();
  }

  // Finds a widget of the window by its object name; the result is null when no child of type T
  // has that name.
  template <typename T>
  T* control(const char* name) const {
    return window_->findChild<T*>(QString::fromUtf8(name));
  }

  void chooseCategory(int index) { control<QComboBox>("组合框1")->setCurrentIndex(index); }
  void press(const char* button) { control<QPushButton>(button)->click(); }

  bool waitForMessage(std::string_view text) {
    return QTest::qWaitFor([&] { return services_.sawMessage(text); }, kWaitMs);
  }

  // The line below the pages, and the window's title.
  // The whole line: a text too long for it is cut on screen and whole in its tooltip.
  QString activityLine() const {
    // A non-empty tooltip means the text was cut on screen, so the tooltip holds the whole line.
    const QLabel* line = control<QLabel>("状态行");
    return line->toolTip().isEmpty() ? line->text() : line->toolTip();
  }

  void crawl(int category) {
    chooseCategory(category);
    press("超级按钮_爬虫开始");
    ASSERT_TRUE(waitForMessage(texts::kCrawlComplete));
  }

  void downloadSingleThreaded() {
    // Ticks the single-thread box, so the download runs in that mode.
    control<QCheckBox>("选择框2")->click();
    press("超级按钮_下载");
  }

  bool waitForDownloadEnd() {
    // True once the dispatcher has stopped running; false if kWaitMs passes first.
    return QTest::qWaitFor([&] { return !program_->dispatcher().isRunning(); }, kWaitMs);
  }

  // Ends the window and the program and starts them again on the same config.ini.
  void restart() {
    // The window is destroyed before the program it refers to is replaced, while the site and
    // config.ini stay as they are.
    window_.reset();
    program_ = std::make_unique<Program>(services_);
    window_ =
        std::make_unique<MainWindow>(*program_, services_, config_.path() + "/config.ini", utf8ToText(site_->origin()));
    ASSERT_TRUE(window_->create());
    // applyChanges is called so the rows the new window loaded are in the model before the test
    // reads them.
    window_->bookModel()->applyChanges();
  }

  QString cell(int row, int column, int role = Qt::DisplayRole) const {
    const auto* model = window_->bookModel();
    return model->data(model->index(row, column), role).toString();
  }
  void chooseDirectory(const std::string& directory) {
    // Pressing the label asks the services for a directory, and RecordingServices answers with
    // nextDirectory.
    services_.nextDirectory = QString::fromStdString(directory);
    auto* choose = control<QLabel>("透明标签3");
    QTest::mousePress(choose, Qt::LeftButton, {}, choose->rect().center());
  }

  RecordingServices services_;
  TempDir config_;
  TempDir downloads_;
  std::unique_ptr<demo::NovelSiteServer> site_;
  std::unique_ptr<Program> program_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(DemoSiteWiringTest, CrawlFillsTheViewAndEndsWithItsMessage) {
  open();
  chooseCategory(1);  // 武侠, sortid 2
  press("超级按钮_爬虫开始");
  ASSERT_TRUE(waitForMessage(texts::kCrawlComplete));
  // Rows can still arrive after the completion message, so the count is awaited: 2 pages × 4 books
  // = 8 rows.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->bookModel()->rowCount() == kPages * kBooksPerPage; }, kWaitMs));
  // The expected rows come from the site's own content for sortid 2, pages 1 and 2.
  const auto first = site_->content().listing(2, 1);
  const auto second = site_->content().listing(2, 2);
  ASSERT_EQ(first.size(), static_cast<std::size_t>(kBooksPerPage));
  EXPECT_EQ(cell(0, 0), QStringLiteral("0"));
  EXPECT_EQ(cell(0, 1), QString::fromStdString(site_->origin() + first[0].urlList));
  EXPECT_EQ(cell(0, 2), QString::fromStdString(first[0].author));
  EXPECT_EQ(cell(0, 3), QString::fromStdString(first[0].title));
  EXPECT_EQ(cell(0, 4), QString::fromStdString(first[0].intro));
  // Row 4 is the first book of the second page, because the first page fills rows 0 to 3.
  EXPECT_EQ(cell(kBooksPerPage, 3), QString::fromStdString(second[0].title));
  // Column 0 numbers the rows from 0, so the last of eight rows reads "7".
  EXPECT_EQ(cell(kPages * kBooksPerPage - 1, 0), QString::number(kPages * kBooksPerPage - 1));
  // The status column stays empty until a download runs.
  EXPECT_TRUE(cell(0, 5).isEmpty());
}

TEST_F(DemoSiteWiringTest, SingleThreadDownloadFillsTheStatusColumnAndWritesChapters) {
  open();
  chooseCategory(0);
  press("超级按钮_爬虫开始");
  ASSERT_TRUE(waitForMessage(texts::kCrawlComplete));
  // A directory that code page 936 cannot name (emoji, Korean, CJK extension B) is used exactly.
  const std::string directory = downloads_.path() + "/小说📚한국\xF0\xA0\x80\x80";
  services_.nextDirectory = QString::fromStdString(directory);
  auto* choose = control<QLabel>("透明标签3");
  QTest::mousePress(choose, Qt::LeftButton, {}, choose->rect().center());
  control<QCheckBox>("选择框2")->click();
  press("超级按钮_下载");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !program_->dispatcher().isRunning(); }, kWaitMs));
  window_->bookModel()->applyChanges();
  const int rows = window_->bookModel()->rowCount();
  ASSERT_EQ(rows, kPages * kBooksPerPage);
  // A finished book reads the prefix, then "3 / 3", then the suffix.
  const QString done =
      fromUtf8(texts::kProgressPrefix) + QStringLiteral("%1 / %1").arg(kChapters) + fromUtf8(texts::kProgressSuffix);
  for (int row = 0; row < rows; ++row) {
    EXPECT_EQ(cell(row, 5), done) << row;
    // Each book gets a directory named by its title under the chosen directory.
    const std::filesystem::path book = std::filesystem::path(directory) / cell(row, 3).toStdString();
    EXPECT_TRUE(std::filesystem::is_directory(book)) << book;
  }
  std::vector<std::string> names;
  // The downloads directory must hold exactly the chosen name, byte for byte, and no other
  // rendering of it.
  for (const auto& entry : std::filesystem::directory_iterator(downloads_.path()))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"小说📚한국\xF0\xA0\x80\x80"});
  EXPECT_FALSE(services_.sawMessage(texts::kChooseThreadMode));
}

TEST_F(DemoSiteWiringTest, ADirectoryThatCannotBeMadeShowsEveryChapterAsFailed) {
  open();
  chooseCategory(0);
  press("超级按钮_爬虫开始");
  ASSERT_TRUE(waitForMessage(texts::kCrawlComplete));
  // A regular file is chosen as the download directory, so no book directory can be made under it.
  const std::string file = downloads_.path() + "/file";
  { std::ofstream(file) << "x"; }
  services_.nextDirectory = QString::fromStdString(file);
  auto* choose = control<QLabel>("透明标签3");
  QTest::mousePress(choose, Qt::LeftButton, {}, choose->rect().center());
  control<QCheckBox>("选择框1")->click();  // pooled
  press("超级按钮_下载");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !program_->dispatcher().isRunning(); }, kWaitMs));
  window_->bookModel()->applyChanges();
  // Each chapter counts as reached and as failed: "3 / 3" followed by a failed count of 3.
  const QString failed = fromUtf8(texts::kProgressPrefix) + QStringLiteral("%1 / %1").arg(kChapters) +
                         fromUtf8(texts::kProgressSuffix) + fromUtf8(texts::kFailedPrefix) +
                         QString::number(kChapters) + fromUtf8(texts::kFailedSuffix);
  for (int row = 0; row < window_->bookModel()->rowCount(); ++row) EXPECT_EQ(cell(row, 5), failed) << row;
  ASSERT_TRUE(program_->dispatcher().lastSummary().has_value());
  EXPECT_EQ(program_->dispatcher().lastSummary()->chaptersWritten, 0u);
}

TEST_F(DemoSiteWiringTest, PooledDownloadFillsTheStatusColumnToo) {
  open();
  chooseCategory(2);
  press("超级按钮_爬虫开始");
  ASSERT_TRUE(waitForMessage(texts::kCrawlComplete));
  // The directory is set on the state directly, without the chooser.
  program_->state().setDownloadDir(downloads_.path());
  control<QCheckBox>("选择框1")->click();
  press("超级按钮_下载");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !program_->dispatcher().isRunning(); }, kWaitMs));
  window_->bookModel()->applyChanges();
  for (int row = 0; row < window_->bookModel()->rowCount(); ++row)
    EXPECT_TRUE(cell(row, 5).startsWith(fromUtf8(texts::kProgressPrefix))) << row;
  EXPECT_TRUE(services_.endCodes.empty());  // the pooled mode no longer ends the program
}

TEST_F(DemoSiteWiringTest, WhatFailedIsShownBesideTheStatusOnceTheDownloadEnds) {
  open(/*latencyMs=*/0, /*pages=*/1, /*errorProbability=*/1.0);  // every index page answers 500
  chooseCategory(0);
  press("超级按钮_爬虫开始");
  ASSERT_TRUE(waitForMessage(texts::kCrawlComplete));
  chooseDirectory(downloads_.path());
  control<QCheckBox>("选择框2")->click();
  press("超级按钮_下载");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !program_->dispatcher().isRunning(); }, kWaitMs));
  window_->bookModel()->applyChanges();
  // The tooltip can lag behind the end of the download, so the wait lasts until it carries the
  // HTTP code.
  ASSERT_TRUE(QTest::qWaitFor([&] { return cell(0, 5, Qt::ToolTipRole).contains(QStringLiteral("500")); }, kWaitMs));
  for (int row = 0; row < window_->bookModel()->rowCount(); ++row) {
    const QString tip = cell(row, 5, Qt::ToolTipRole);
    // The tooltip repeats the status, then adds a line naming the index page's server error.
    EXPECT_TRUE(tip.startsWith(cell(row, 5) + QStringLiteral("\n目录页：服务器错误（"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("HTTP 500）"))) << tip.toStdString();
    // A failed book stands out from the others.
    EXPECT_EQ(window_->bookModel()->data(window_->bookModel()->index(row, 5), Qt::ForegroundRole).value<QColor>(),
              BookTableModel::kFailedColour);
  }
}

TEST_F(DemoSiteWiringTest, TheWindowStartsWithTheLastCrawledListAndItsFailedChapters) {
  {
    // Seeds a library before any window exists: two crawled books, the second merged with two
    // chapter URLs and its chapter 2 recorded as failed with HTTP 503. The library is flushed so
    // that a later opening reads it.
    const std::unique_ptr<BookLibrary> library = libraryOf(BookLibrary::open(downloads_.path()));
    ASSERT_TRUE(library);
    ASSERT_TRUE(library
                    ->saveCatalogue({{"https://site/book/1/", "书一", "作者", "简介", "玄幻"},
                                     {"https://site/book/2/", "书二", "作者", "简介", "玄幻"}})
                    .isOk());
    BookSource source;
    source.sourceUrl = "https://site/book/2/";
    source.title = "书二";
    source.directoryName = "书二";
    source.chapterUrls = {"/book/2/1", "/book/2/2"};
    MergedBook merged;
    ASSERT_TRUE(library->mergeBook(source, merged).isOk());
    ChapterRecord record;
    record.position = 2;
    record.state = ChapterState::failed;
    record.failure = "HTTP 503";
    ASSERT_TRUE(library->recordChapter(merged.book.id, record).isOk());
    ASSERT_TRUE(library->flush().isOk());
  }
  open();
  chooseDirectory(downloads_.path());  // kept in config.ini for the next start
  // The window and program are rebuilt on the same config.ini, which now names the seeded
  // directory.
  window_.reset();
  program_ = std::make_unique<Program>(services_);
  window_ =
      std::make_unique<MainWindow>(*program_, services_, config_.path() + "/config.ini", utf8ToText(site_->origin()));
  ASSERT_TRUE(window_->create());
  window_->bookModel()->applyChanges();
  ASSERT_EQ(window_->bookModel()->rowCount(), 2);
  EXPECT_EQ(cell(1, 3), QStringLiteral("书二"));
  EXPECT_EQ(cell(0, 5), QString());  // crawled, never downloaded
  EXPECT_EQ(cell(0, 5, Qt::ToolTipRole), QString());
  EXPECT_EQ(cell(1, 5), QStringLiteral("当前下载：1 / 2 章节总数（1 章下载失败）"));
  // The tooltip adds a line for the failed chapter, giving its position, its URL and its reason.
  EXPECT_EQ(cell(1, 5, Qt::ToolTipRole),
            QStringLiteral("当前下载：1 / 2 章节总数（1 章下载失败）\n第2章 /book/2/2：服务器错误（HTTP 503）"));
}

// The books a download wrote show their statuses again after a restart, as the download left them.
TEST_F(DemoSiteWiringTest, ARestartedWindowShowsTheStatusesOfTheDownloadedBooks) {
  open();
  chooseDirectory(downloads_.path());  // the crawled list is kept in its library
  crawl(0);
  downloadSingleThreaded();
  ASSERT_TRUE(waitForDownloadEnd());
  window_->bookModel()->applyChanges();
  const int rows = window_->bookModel()->rowCount();
  QStringList statuses;
  // Statuses are taken after the download and compared row by row after the restart.
  for (int row = 0; row < rows; ++row) statuses << cell(row, 5);
  EXPECT_EQ(statuses.front(), fromUtf8(texts::kProgressPrefix) + QStringLiteral("%1 / %1").arg(kChapters) +
                                  fromUtf8(texts::kProgressSuffix));
  restart();
  ASSERT_EQ(window_->bookModel()->rowCount(), rows);
  for (int row = 0; row < rows; ++row) EXPECT_EQ(cell(row, 5), statuses[row]) << row;
}

// While a download runs, the line below the pages names the book it is at with its counts, and
// the window's title carries the same; when it has ended, the line says how, from its summary.
TEST_F(DemoSiteWiringTest, TheLineBelowThePagesFollowsADownloadToItsEnd) {
  // A 30 ms latency keeps the download running long enough for the running line to be seen.
  open(/*latencyMs=*/30);
  crawl(0);
  chooseDirectory(downloads_.path());
  downloadSingleThreaded();
  ASSERT_TRUE(QTest::qWaitFor([&] { return activityLine().startsWith(QStringLiteral("正在下载《")); }, kWaitMs))
      << activityLine().toStdString();
  EXPECT_TRUE(activityLine().contains(QStringLiteral("本，")));
  // The window's title ends with the same text as the line.
  EXPECT_TRUE(window_->windowTitle().endsWith(activityLine()));
  ASSERT_TRUE(waitForDownloadEnd());
  ASSERT_TRUE(program_->dispatcher().lastSummary().has_value());
  // The expected end text is built from the dispatcher's own summary.
  const QString ended = fromUtf8(downloadEndText(*program_->dispatcher().lastSummary()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return activityLine() == ended; }, kWaitMs));
  EXPECT_TRUE(ended.startsWith(fromUtf8(texts::kDownloadDone)));
  EXPECT_TRUE(window_->windowTitle().endsWith(ended));
}

TEST_F(DemoSiteWiringTest, AStoppedDownloadSaysSoBelowThePages) {
  // A 40 ms latency makes the stop land while chapters are still loading.
  open(/*latencyMs=*/40);
  crawl(0);
  chooseDirectory(downloads_.path());
  downloadSingleThreaded();
  ASSERT_TRUE(QTest::qWaitFor([&] { return activityLine().startsWith(QStringLiteral("正在下载《")); }, kWaitMs))
      << activityLine().toStdString();
  press("超级按钮_停止下载");
  ASSERT_TRUE(QTest::qWaitFor([&] { return activityLine().startsWith(fromUtf8(texts::kDownloadStopped)); }, kWaitMs));
  EXPECT_EQ(activityLine(), fromUtf8(downloadEndText(*program_->dispatcher().lastSummary())));
}

// A download directory whose library cannot be opened is told in Chinese, the reason after it.
TEST_F(DemoSiteWiringTest, ALibraryThatCannotBeOpenedIsToldInChinese) {
  open();
  crawl(0);
  { std::ofstream(downloads_.path() + "/" + std::string(BookLibrary::kFileName)) << "not a library, just text"; }
  chooseDirectory(downloads_.path());
  services_.messages.clear();
  downloadSingleThreaded();
  // Exactly one message is expected: the library failure, with its reason after the prefix.
  ASSERT_EQ(services_.messages.size(), 1u);
  const QString message = services_.messages[0].text;
  ASSERT_TRUE(message.startsWith(fromUtf8(texts::kLibraryUnavailable))) << message.toStdString();
  EXPECT_TRUE(message.mid(fromUtf8(texts::kLibraryUnavailable).size()).startsWith(QStringLiteral("下载记录无法使用（")))
      << message.toStdString();
}

// Opens the book list's context menu on `row`; `choose` runs while the menu is open (it is null
// when no menu opened).
void openBookMenu(QTableView* view, int row, const std::function<void(QMenu*)>& choose) {
  // Targets the centre of the title column of the row.
  const QPoint at = view->visualRect(view->model()->index(row, 3)).center();
  bool chosen = false;
  // If a menu opens, the timer fires inside the menu's own event loop, where the active popup is
  // that menu; with no menu it fires later and passes null.
  QTimer::singleShot(300, [&] {
    if (!chosen) choose(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    chosen = true;
  });
  // Emitting the signal runs the window's handler as a right click would.
  emit view->customContextMenuRequested(at);
  // If no menu blocked the call, the timer has not fired yet, so the wait keeps the captured
  // locals alive until it does.
  if (!chosen) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen; }, kWaitMs));
  }
}

TEST_F(DemoSiteWiringTest, ADownloadedBookExportsFromItsContextMenu) {
  open();
  chooseCategory(0);
  press("超级按钮_爬虫开始");
  ASSERT_TRUE(waitForMessage(texts::kCrawlComplete));
  auto* view = control<QTableView>("超级列表框1");
  // Before any download, the row opens no context menu.
  openBookMenu(view, 0, [](QMenu* menu) { EXPECT_EQ(menu, nullptr) << "not downloaded yet: no menu"; });

  chooseDirectory(downloads_.path());
  control<QCheckBox>("选择框1")->click();
  press("超级按钮_下载");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !program_->dispatcher().isRunning(); }, kWaitMs));
  services_.messages.clear();
  for (const int choice : {0, 1}) {
    // The menu opens once the window has read the library after the download.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          openBookMenu(view, 0, [&](QMenu* menu) {
            if (menu == nullptr) return;
            ASSERT_EQ(menu->actions().size(), 2);
            EXPECT_EQ(menu->actions()[0]->text(), fromUtf8(texts::kExportEpub));
            EXPECT_EQ(menu->actions()[1]->text(), fromUtf8(texts::kExportUtf8Text));
            // One Down press for choice 0 and two for choice 1, then Return takes the highlighted
            // action.
            for (int down = 0; down <= choice; ++down) QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
          });
          // Each try waits up to 2 s for the export's message; a null menu returns early, and the
          // outer wait tries again.
          return QTest::qWaitFor([&] { return !services_.messages.empty(); }, 2000);
        },
        kWaitMs));
    const QString message = services_.messages.back().text;
    EXPECT_TRUE(message.startsWith(fromUtf8(texts::kExportDone))) << message.toStdString();
    // The exported file's path follows the done prefix in the message.
    const std::string file = message.mid(static_cast<int>(fromUtf8(texts::kExportDone).size())).toStdString();
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    EXPECT_TRUE(file.ends_with(choice == 0 ? ".epub" : ".utf8.txt")) << file;
    services_.messages.clear();
  }
}

TEST_F(DemoSiteWiringTest, StopKeepsTheRowsAndSaysSo) {
  // Fifty pages at 40 ms each keep the crawl running when stop is pressed.
  open(/*latencyMs=*/40, /*pages=*/50);
  chooseCategory(8);
  press("超级按钮_爬虫开始");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->bookModel()->rowCount() >= 2 * kBooksPerPage; }, kWaitMs));
  // The line below the pages counts the books listed so far.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return activityLine().startsWith(fromUtf8(texts::kCrawlRunningPrefix)); }, kWaitMs));
  press("超级按钮_停止获取");
  EXPECT_TRUE(services_.sawMessage(texts::kCrawlStopped));
  // The crawler is awaited before the rows are counted, so the count is final.
  ASSERT_TRUE(program_->crawler().waitAll(std::chrono::milliseconds(kWaitMs)));
  window_->bookModel()->applyChanges();
  const int kept = window_->bookModel()->rowCount();
  EXPECT_GE(kept, 2 * kBooksPerPage);
  // Fewer than all 200 rows shows that the stop cut the crawl short.
  EXPECT_LT(kept, 50 * kBooksPerPage);
  // After 200 ms more, the row count must not have grown.
  QTest::qWait(200);
  window_->bookModel()->applyChanges();
  EXPECT_EQ(window_->bookModel()->rowCount(), kept);  // nothing more arrives after the stop
  EXPECT_FALSE(services_.sawMessage(texts::kCrawlComplete));
  // Once stopped, the line shows the number of books listed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return activityLine() == fromUtf8(bookListText(kept)); }, kWaitMs));

  // Nothing runs now: a second stop does not claim to have stopped a crawl.
  services_.messages.clear();
  press("超级按钮_停止获取");
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, fromUtf8(texts::kNoCrawlRunning));
}

// A crawl that has ended by itself is not "stopped" by a later click.
TEST_F(DemoSiteWiringTest, StopAfterTheCrawlEndedSaysNoneRuns) {
  open();
  crawl(1);
  // The crawl is awaited to its end, so nothing runs when stop is pressed.
  ASSERT_TRUE(program_->crawler().waitAll(std::chrono::milliseconds(kWaitMs)));
  services_.messages.clear();
  press("超级按钮_停止获取");
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, fromUtf8(texts::kNoCrawlRunning));
  EXPECT_FALSE(services_.sawMessage(texts::kCrawlStopped));
}

}  // namespace
}  // namespace nc::testing
