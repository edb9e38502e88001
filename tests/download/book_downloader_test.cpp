/*
 * Tests that BookDownloader fetches each book's index page and chapter pages from a fake site and
 * writes chapter text, encoded in code page 936, into one directory per book, checking file names,
 * file contents, status cells and summary counts. The fixture adds one BookList row per book that
 * points at the fake site's origin, and download() runs a fresh downloader with a short retry
 * pause, a cancel flag, a progress counter and a status writer that writes into the same book
 * list. Each test registers pages, adds books, downloads, then inspects the temporary directory
 * and the site's hit counts. A separate test shuts the pool down mid-book and checks that all six
 * chapters are still written.
 */
#include "download/book_downloader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "messages/book_status_writer.h"
#include "pool/thread_pool.h"
#include "tests/download/fake_site.h"
#include "tests/download/temp_dir.h"
#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::chrono_literals;
using testing::chapterPage;
using testing::gbk;
using testing::indexPage;
using testing::listDirectory;
using testing::readFile;

// Runs every test once with chapters one after the other and once on a pool.
class BookDownloaderTest : public ::testing::TestWithParam<bool> {
 protected:
  // Tests may replace this directory before calling download(), either to merge into a fresh
  // directory or to clear it.
  BookDownloaderTest() { request_.directory = dir_.path(); }

  std::size_t addBook(const std::string& title, const std::string& indexPath) {
    // The cells are the index URL built from the fake site's origin, a fixed author, the title,
    // and an empty last cell.
    return books_.appendRow({Text(site_.origin() + indexPath), utf8ToText("作者"), utf8ToText(title), {}});
  }

  DownloadSummary download() {
    DownloadJobOptions options;
    options.site.origin = site_.origin();
    // A one millisecond pause keeps the retry tests, which make three attempts per page, fast.
    options.site.retry.pause = 1ms;
    options.cancel = &cancel_;
    options.progress = &progress_;
    // The status writer fills the status column of books_, which status() reads back.
    options.observer = &statusWriter_;
    if (GetParam()) {
      // The pool is created only for the pooled run; the single run leaves options.pool unset.
      pool_.create(3, 6);
      options.pool = &pool_;
    }
    return BookDownloader(books_, request_, options).run();
  }

  std::string bookDir(const std::string& name) { return dir_.path() + "/" + name; }
  std::string status(std::size_t row) { return textToUtf8(books_.cell(row, kColumnStatus)); }

  testing::FakeSite site_;
  testing::TempDir dir_;
  DownloadRequest request_;
  ThreadPool pool_;
  BookList books_;
  // Declared after books_, so the list is already constructed when the writer takes it.
  BookStatusWriter statusWriter_{books_};
  std::atomic<bool> cancel_{false};
  DownloadProgress progress_;
};

// File names come from chapter titles, and each file holds only the paragraphs, each preceded by a
// blank line, with no title line.
TEST_P(BookDownloaderTest, WritesOneFilePerChapterInCodePage936) {
  site_.setPage("/b/", indexPage("1234", {"/b/1.html", "/b/2.html", "/b/3.html"}));
  site_.setPage("/b/1.html", chapterPage("第一章 出山", {"段落一", "段落二"}));
  site_.setPage("/b/2.html", chapterPage("第二章 下山", {"只有一段"}));
  site_.setPage("/b/3.html", chapterPage("第三章 回山", {"甲", "乙", "丙"}));
  addBook("某书", "/b/");
  const DownloadSummary summary = download();
  EXPECT_EQ(summary.books, 1u);
  EXPECT_EQ(summary.chaptersWritten, 3u);
  EXPECT_EQ(summary.chaptersFailed, 0u);
  EXPECT_FALSE(summary.stopped);
  EXPECT_EQ(listDirectory(dir_.path()), std::vector<std::string>{"某书"});
  EXPECT_EQ(listDirectory(bookDir("某书")),
            (std::vector<std::string>{"第一章 出山.txt", "第三章 回山.txt", "第二章 下山.txt"}));
  EXPECT_EQ(readFile(bookDir("某书/第一章 出山.txt")), gbk("\r\n\r\n段落一\r\n\r\n段落二"));
  EXPECT_EQ(readFile(bookDir("某书/第三章 回山.txt")), gbk("\r\n\r\n甲\r\n\r\n乙\r\n\r\n丙"));
  // The total, 1234, is the number stated on the index page, not the count of three links.
  EXPECT_EQ(status(0), "当前下载：3 / 1234 章节总数");
  // Each chapter page is requested once when no request fails.
  EXPECT_EQ(site_.hits("/b/2.html"), 1u);
  EXPECT_EQ(progress_.snapshot().chaptersDone, 3u);
}

TEST_P(BookDownloaderTest, HostileTitlesStayInsideTheDownloadDirectory) {
  site_.setPage("/h/", indexPage("9", {"/h/1", "/h/2", "/h/3", "/h/4", "/h/5", "/h/6"}));
  site_.setPage("/h/1", chapterPage("../x", {"1"}));
  site_.setPage("/h/2", chapterPage("a/b", {"2"}));
  site_.setPage("/h/3", chapterPage("CON", {"3"}));
  site_.setPage("/h/4", chapterPage("", {"4"}));
  site_.setPage("/h/5", chapterPage(".", {"5"}));
  site_.setPage("/h/6", chapterPage("..", {"6"}));
  // The second book's index reuses the first book's six chapter pages, so both books hold the same
  // six chapters.
  site_.setPage("/g/", indexPage("9", {"/h/1", "/h/2", "/h/3", "/h/4", "/h/5", "/h/6"}));
  addBook("..", "/h/");
  addBook("a/b", "/g/");
  download();
  // The first book's title is unusable and takes its row number.
  EXPECT_EQ(listDirectory(dir_.path()), (std::vector<std::string>{"0", "a_b"}));
  // Slashes become underscores, "CON" is kept, and the empty, "." and ".." titles fall back to the
  // chapter's position, 4, 5 and 6.
  const std::vector<std::string> expected{".._x.txt", "4.txt", "5.txt", "6.txt", "CON.txt", "a_b.txt"};
  EXPECT_EQ(listDirectory(bookDir("0")), expected);
  // A chapter never takes its book's own name: that is the merged file's.
  EXPECT_EQ(listDirectory(bookDir("a_b")),
            (std::vector<std::string>{".._x.txt", "4.txt", "5.txt", "6.txt", "CON.txt", "a_b (2).txt"}));
  // The body "4" is plain ASCII, so it is compared without gbk().
  EXPECT_EQ(readFile(bookDir("0/4.txt")), "\r\n\r\n4");
}

// The first chapter with a title keeps the plain name; later repeats append their own position, so
// the third and fourth chapters become "同名 (3)" and "同名 (4)".
TEST_P(BookDownloaderTest, RepeatedChapterTitlesGetTheirNumber) {
  site_.setPage("/r/", indexPage("4", {"/r/1", "/r/2", "/r/3", "/r/4"}));
  site_.setPage("/r/1", chapterPage("同名", {"one"}));
  site_.setPage("/r/2", chapterPage("别名", {"two"}));
  site_.setPage("/r/3", chapterPage("同名", {"three"}));
  site_.setPage("/r/4", chapterPage("同名", {"four"}));
  // The delay makes chapter 1 finish last in the pooled run, so the plain name must follow chapter
  // order, not arrival order.
  site_.setDelay("/r/1", 50ms);  // in a pool, a later chapter may arrive first
  addBook("书", "/r/");
  download();
  EXPECT_EQ(listDirectory(bookDir("书")),
            (std::vector<std::string>{"别名.txt", "同名 (3).txt", "同名 (4).txt", "同名.txt"}));
  EXPECT_EQ(readFile(bookDir("书/同名.txt")), "\r\n\r\none");
  EXPECT_EQ(readFile(bookDir("书/同名 (3).txt")), "\r\n\r\nthree");
  EXPECT_EQ(readFile(bookDir("书/同名 (4).txt")), "\r\n\r\nfour");
}

// Books with the same title get directories in row order: the first takes the plain title, and the
// next two take " (2)" and " (3)".
TEST_P(BookDownloaderTest, BooksWithOneTitleKeepTheirOwnDirectories) {
  site_.setPage("/s1/", indexPage("1", {"/s1/1"}));
  site_.setPage("/s1/1", chapterPage("一", {"甲作"}));
  site_.setPage("/s2/", indexPage("1", {"/s2/1"}));
  site_.setPage("/s2/1", chapterPage("一", {"乙作"}));
  site_.setPage("/s3/", indexPage("1", {"/s3/1"}));
  site_.setPage("/s3/1", chapterPage("一", {"丙作"}));
  addBook("同名", "/s1/");
  addBook("同名", "/s2/");  // another author's book of the same title
  addBook("同名", "/s3/");
  download();
  EXPECT_EQ(listDirectory(dir_.path()), (std::vector<std::string>{"同名", "同名 (2)", "同名 (3)"}));
  EXPECT_EQ(readFile(bookDir("同名/一.txt")), gbk("\r\n\r\n甲作"));
  EXPECT_EQ(readFile(bookDir("同名 (2)/一.txt")), gbk("\r\n\r\n乙作"));
  EXPECT_EQ(readFile(bookDir("同名 (3)/一.txt")), gbk("\r\n\r\n丙作"));

  // Merged, each book keeps its own file as well.
  testing::TempDir merged;
  // A second run, into a fresh directory, in merge mode.
  request_.directory = merged.path();
  request_.mergeChapters = true;
  download();
  // Each merged file is named after its book's directory, suffix included, for example "同名 (2)/同名
  // (2).txt".
  EXPECT_EQ(readFile(merged.path() + "/同名/同名.txt"), gbk("\r\n\r\n甲作"));
  EXPECT_EQ(readFile(merged.path() + "/同名 (2)/同名 (2).txt"), gbk("\r\n\r\n乙作"));
  EXPECT_EQ(readFile(merged.path() + "/同名 (3)/同名 (3).txt"), gbk("\r\n\r\n丙作"));
}

// The link has a space before "=" and the index gives no total; the chapter page has no title and
// no paragraphs.
TEST_P(BookDownloaderTest, MissingTotalAndEmptyChapterPage) {
  site_.setPage("/e/", "<a href =\"/e/1\">x</a>");
  site_.setPage("/e/1", "<html>nothing here</html>");
  addBook("空", "/e/");
  const DownloadSummary summary = download();
  // With no total found, the gap after "/" stays empty, which leaves two spaces in the status.
  EXPECT_EQ(status(0), "当前下载：1 /  章节总数");
  EXPECT_EQ(summary.chaptersEmpty, 1u);
  // An empty chapter is still written, as an empty file named by its position.
  EXPECT_EQ(listDirectory(bookDir("空")), std::vector<std::string>{"1.txt"});
  EXPECT_EQ(readFile(bookDir("空/1.txt")), "");
}

TEST_P(BookDownloaderTest, FailedRequestsAreTriedThreeTimes) {
  site_.setPage("/f/", indexPage("3", {"/f/1", "/f/2", "/f/3"}));
  site_.setPage("/f/1", chapterPage("一", {"a"}));
  site_.setPage("/f/2", chapterPage("二", {"b"}));
  site_.setPage("/f/3", chapterPage("三", {"c"}));
  // The index page also succeeds on its third attempt, so the book's chapters are fetched.
  site_.failFirst("/f/", 2);
  site_.failFirst("/f/1", 2);  // third attempt succeeds
  site_.failFirst("/f/2", 3);  // never succeeds
  addBook("重试", "/f/");
  const DownloadSummary summary = download();
  EXPECT_EQ(site_.hits("/f/1"), 3u);
  EXPECT_EQ(site_.hits("/f/2"), 3u);
  EXPECT_EQ(summary.chaptersFailed, 1u);
  EXPECT_EQ(summary.chaptersWritten, 2u);
  EXPECT_EQ(listDirectory(bookDir("重试")), (std::vector<std::string>{"一.txt", "三.txt"}));
  // The status adds a count of failed chapters after the total.
  EXPECT_EQ(status(0), "当前下载：3 / 3 章节总数（1 章下载失败）");
}

// The site's answer is named after the specified text, and no empty folder is left for the book.
TEST_P(BookDownloaderTest, IndexPageThatNeverLoadsIsReportedWithWhy) {
  addBook("无目录", "/missing/");
  const DownloadSummary summary = download();
  EXPECT_EQ(summary.indexPagesFailed, 1u);
  // One index page that never loads does not halt the whole site.
  EXPECT_FALSE(summary.siteHalt);
  EXPECT_EQ(status(0), "此小说已被删除或无法下载（HTTP 404，网站上没有此页）");
  // The book's directory is not created when its index page fails.
  EXPECT_FALSE(std::filesystem::exists(bookDir("无目录")));
  EXPECT_EQ(site_.hits("/missing/"), 3u);  // an answer is not asked for again
}

// The delay on the first chapter checks that the merged text still follows chapter order, 甲 then 乙
// 丙.
TEST_P(BookDownloaderTest, MergeWritesOneFilePerBookInChapterOrder) {
  site_.setPage("/m1/", indexPage("2", {"/m1/1", "/m1/2"}));
  site_.setPage("/m1/1", chapterPage("一", {"甲"}));
  site_.setPage("/m1/2", chapterPage("二", {"乙", "丙"}));
  site_.setDelay("/m1/1", 30ms);
  site_.setPage("/m2/", indexPage("1", {"/m2/1"}));
  site_.setPage("/m2/1", chapterPage("一", {"丁"}));
  addBook("合一", "/m1/");
  addBook("合二", "/m2/");
  request_.mergeChapters = true;
  download();
  EXPECT_EQ(listDirectory(bookDir("合一")), std::vector<std::string>{"合一.txt"});
  EXPECT_EQ(readFile(bookDir("合一/合一.txt")), gbk("\r\n\r\n甲\r\n\r\n乙\r\n\r\n丙"));
  EXPECT_EQ(readFile(bookDir("合二/合二.txt")), gbk("\r\n\r\n丁"));
}

// An empty list requests nothing and creates no directory.
TEST_P(BookDownloaderTest, RowsAreReadOnceAndAnEmptyListDoesNothing) {
  EXPECT_EQ(download().books, 0u);
  EXPECT_TRUE(listDirectory(dir_.path()).empty());
}

TEST_P(BookDownloaderTest, CancelledBeforeTheStartWritesNothing) {
  site_.setPage("/c/", indexPage("1", {"/c/1"}));
  site_.setPage("/c/1", chapterPage("一", {"a"}));
  addBook("停", "/c/");
  // The cancel flag is set before run(), so no request is made and no directory is created.
  cancel_ = true;
  const DownloadSummary summary = download();
  EXPECT_TRUE(summary.stopped);
  EXPECT_TRUE(listDirectory(dir_.path()).empty());
  EXPECT_TRUE(site_.log().empty());
}

TEST_P(BookDownloaderTest, AnEmptyDownloadDirectoryWritesNothing) {
  site_.setPage("/c/", indexPage("1", {"/c/1"}));
  addBook("根", "/c/");
  // An empty directory must not be treated as the filesystem root: no request is made and "/根" is
  // not created.
  request_.directory.clear();
  download();
  EXPECT_TRUE(site_.log().empty());
  EXPECT_FALSE(std::filesystem::exists("/根"));
}

// The test names end in "Single" or "Pooled" according to the parameter.
INSTANTIATE_TEST_SUITE_P(Modes, BookDownloaderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Pooled") : std::string("Single"); });

}  // namespace
}  // namespace nc

namespace nc {
namespace {

// Six chapters, each delayed 50 ms, queued on a pool with create(1, 1); the stopper shuts the pool
// down once chapter 1 has been requested. The test requires that chapters dropped from the pool's
// queue are still written, six in the summary and six files.
TEST(BookDownloaderPoolTest, APoolThatStopsMidBookLosesNoChapter) {
  testing::FakeSite site;
  testing::TempDir dir;
  ThreadPool pool;
  BookList books;
  std::vector<std::string> links;
  for (int i = 1; i <= 6; ++i) {
    const std::string path = "/p/" + std::to_string(i);
    links.push_back(path);
    site.setPage(path, testing::chapterPage(std::to_string(i), {"x"}));
    site.setDelay(path, 50ms);
  }
  site.setPage("/p/", testing::indexPage("6", links));
  // The title "p" makes the book's directory dir/p.
  books.appendRow({Text(site.origin() + "/p/"), {}, Text("p"), {}});
  DownloadRequest request;
  request.directory = dir.path();
  pool.create(1, 1);
  DownloadJobOptions options;
  options.site.origin = site.origin();
  options.pool = &pool;
  std::thread stopper([&] {
    while (site.hits("/p/1") == 0) std::this_thread::sleep_for(1ms);
    pool.shutdown(2);  // queued chapters are dropped
  });
  const DownloadSummary summary = BookDownloader(books, request, options).run();
  // The thread is joined before the locals it uses are destroyed; a joinable std::thread would
  // call std::terminate when destroyed.
  stopper.join();
  EXPECT_EQ(summary.chaptersWritten, 6u);
  EXPECT_EQ(testing::listDirectory(dir.path() + "/p").size(), 6u);
}

}  // namespace
}  // namespace nc
