// A download never reports as written what did not reach the disk: read-only places, full
// disks, vanished directories, failed renames, odd download directories, and a stop.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "download/book_downloader.h"
#include "messages/book_status_writer.h"
#include "pool/thread_pool.h"
#include "tests/download/fake_site.h"
#include "tests/download/faulty_file_system.h"
#include "tests/download/temp_dir.h"
#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::chrono_literals;
using testing::chapterPage;
using testing::indexPage;
using testing::listDirectory;
using testing::readFile;
namespace fs = std::filesystem;

// Keeps the status cells as the window does and records every failure reason.
class RecordingObserver : public BookStatusWriter {
 public:
  using BookStatusWriter::BookStatusWriter;
  // Each event first updates the status cell as the window would, then has its reason recorded;
  // empty reasons are skipped in record.
  void bookStarted(const BookStartedEvent& event) override {
    BookStatusWriter::bookStarted(event);
    record(event.failure);
  }
  void chapterFinished(const ChapterFinishedEvent& event) override {
    BookStatusWriter::chapterFinished(event);
    // Only failed chapters carry a reason worth recording.
    if (event.outcome == ChapterOutcome::failed) record(event.failure);
  }
  void bookFinished(const BookFinishedEvent& event) override {
    BookStatusWriter::bookFinished(event);
    record(event.failure);
  }
  std::vector<std::string> reasons() {
    // Locked because in pooled mode events come from pool threads; returns a copy, so callers read
    // it without the lock.
    std::lock_guard lock(mutex_);
    return reasons_;
  }

 private:
  void record(const std::string& reason) {
    if (reason.empty()) return;
    std::lock_guard lock(mutex_);
    reasons_.push_back(reason);
  }
  std::mutex mutex_;
  std::vector<std::string> reasons_;
};

bool anyContains(const std::vector<std::string>& reasons, const std::string& part) {
  for (const std::string& reason : reasons) {
    if (reason.find(part) != std::string::npos) return true;
  }
  return false;
}

// Every test runs with chapters one after the other and on a pool.
class DownloadFailuresTest : public ::testing::TestWithParam<bool> {
 protected:
  // Three chapters with bodies of different lengths, so the longest file can be sized exactly in
  // the full-disk test.
  DownloadFailuresTest() {
    request_.directory = dir_.path();
    site_.setPage("/b/", indexPage("3", {"/b/1", "/b/2", "/b/3"}));
    site_.setPage("/b/1", chapterPage("一", {"甲"}));
    site_.setPage("/b/2", chapterPage("二", {"乙乙"}));
    site_.setPage("/b/3", chapterPage("三", {"丙丙丙"}));
    books_.appendRow({Text(site_.origin() + "/b/"), {}, utf8ToText("书"), {}});
  }

  // Each call builds a BookDownloader and runs it to the end on the calling thread. With the
  // parameter set, the chapters go to a pool of 3 to 6 threads.
  DownloadSummary download(FileSystem* fileSystem = nullptr) {
    DownloadJobOptions options;
    options.site.origin = site_.origin();
    options.site.retry.pause = 1ms;
    options.cancel = &cancel_;
    options.observer = &observer_;
    options.fileSystem = fileSystem;
    if (GetParam()) {
      pool_.create(3, 6);
      options.pool = &pool_;
    }
    return BookDownloader(books_, request_, options).run();
  }

  std::string status() { return textToUtf8(books_.cell(0, kColumnStatus)); }
  std::string bookDir() { return dir_.path() + "/书"; }
  // What an undisturbed run writes, by file name.
  static std::map<std::string, std::string> undisturbed() {
    // A chapter file holds two CRLF line breaks and then its body, in the code page's bytes.
    return {{"一.txt", utf8ToText("\r\n\r\n甲").str()},
            {"二.txt", utf8ToText("\r\n\r\n乙乙").str()},
            {"三.txt", utf8ToText("\r\n\r\n丙丙丙").str()}};
  }
  // Every file in the book directory holds exactly what an undisturbed run writes.
  void expectWrittenFilesUndisturbed(std::size_t count) {
    const std::vector<std::string> names = listDirectory(bookDir());
    EXPECT_EQ(names.size(), count);
    // at() throws for a file name that is not expected, which also fails the test.
    for (const std::string& name : names) EXPECT_EQ(readFile(bookDir() + "/" + name), undisturbed().at(name)) << name;
  }

  testing::FakeSite site_;
  testing::TempDir dir_;
  DownloadRequest request_;
  ThreadPool pool_;
  BookList books_;
  // Built after books_, which it writes into.
  RecordingObserver observer_{books_};
  std::atomic<bool> cancel_{false};
};

TEST_P(DownloadFailuresTest, AReadOnlyPlaceFailsTheBookWithItsReasonAndFetchesNoChapter) {
  testing::FaultyFileSystem readOnly;
  // Creating the book directory fails, so the book fails as a whole. All 3 chapters count as
  // failed without one page being fetched, and the status still shows 3 of 3.
  readOnly.makeDirectoryError = EROFS;
  const DownloadSummary summary = download(&readOnly);
  EXPECT_EQ(summary.booksFailed, 1u);
  EXPECT_EQ(summary.chaptersWritten, 0u);
  EXPECT_EQ(summary.chaptersFailed, 3u);
  EXPECT_TRUE(summary.anyFailure());
  EXPECT_EQ(status(), "当前下载：3 / 3 章节总数（3 章下载失败）");
  EXPECT_TRUE(anyContains(observer_.reasons(), "Read-only file system")) << observer_.reasons().size();
  EXPECT_EQ(site_.hits("/b/1") + site_.hits("/b/2") + site_.hits("/b/3"), 0u);
}

TEST_P(DownloadFailuresTest, AFullDiskCountsOnlyWhatReachedIt) {
  testing::FaultyFileSystem full;
  // Room for the longest chapter alone, so at least one chapter fits. Which chapters fit depends
  // on the order they arrive in, so only the bounds are checked, along with every file left being
  // complete.
  full.bytesLeft = undisturbed().at("三.txt").size();  // room for one chapter, the longest
  const DownloadSummary summary = download(&full);
  EXPECT_EQ(summary.chaptersWritten + summary.chaptersFailed, 3u);
  EXPECT_GE(summary.chaptersWritten, 1u);
  EXPECT_GE(summary.chaptersFailed, 1u);
  expectWrittenFilesUndisturbed(summary.chaptersWritten);
  EXPECT_EQ(status(), "当前下载：3 / 3 章节总数（" + std::to_string(summary.chaptersFailed) + " 章下载失败）");
  EXPECT_TRUE(anyContains(observer_.reasons(), "No space left on device"));
}

TEST_P(DownloadFailuresTest, ABookDirectoryRemovedMidwayFailsTheChaptersAfterIt) {
  testing::FaultyFileSystem vanishing;
  std::atomic<bool> removed{false};
  vanishing.afterWrite = [&](const fs::path& path) {
    // exchange lets only the first write remove the directory, even when pool threads write at
    // once; the two later chapters then fail with ENOENT.
    if (!removed.exchange(true)) fs::remove_all(path.parent_path());  // rm -rf after the first chapter
  };
  const DownloadSummary summary = download(&vanishing);
  EXPECT_EQ(summary.chaptersWritten, 1u);
  EXPECT_EQ(summary.chaptersFailed, 2u);
  EXPECT_EQ(status(), "当前下载：3 / 3 章节总数（2 章下载失败）");
  EXPECT_TRUE(anyContains(observer_.reasons(), "No such file or directory"));
}

TEST_P(DownloadFailuresTest, AFailedRenameIsAFailedChapter) {
  testing::FaultyFileSystem renames;
  // Only the rename into 二.txt fails; the other two files are written in full.
  renames.failRenameInto = "二.txt";
  const DownloadSummary summary = download(&renames);
  EXPECT_EQ(summary.chaptersWritten, 2u);
  EXPECT_EQ(summary.chaptersFailed, 1u);
  expectWrittenFilesUndisturbed(2);
  EXPECT_EQ(status(), "当前下载：3 / 3 章节总数（1 章下载失败）");
  EXPECT_TRUE(anyContains(observer_.reasons(), "cannot rename into"));
}

TEST_P(DownloadFailuresTest, AMergedFileThatCannotBeWrittenFailsItsChapters) {
  testing::FaultyFileSystem full;
  // No room at all for the merged file: nothing is left in the book directory and all 3 chapters
  // count as failed.
  full.bytesLeft = 0;
  request_.mergeChapters = true;
  const DownloadSummary summary = download(&full);
  EXPECT_EQ(summary.chaptersWritten, 0u);
  EXPECT_EQ(summary.chaptersFailed, 3u);
  EXPECT_TRUE(listDirectory(bookDir()).empty());
  EXPECT_EQ(status(), "当前下载：3 / 3 章节总数（3 章下载失败）");
}

TEST_P(DownloadFailuresTest, ADownloadDirectoryThatIsAFileFailsEveryBook) {
  const std::string file = dir_.path() + "/file";
  { std::ofstream(file) << "x"; }
  // The download directory is a regular file; the book fails and the file keeps its content.
  request_.directory = file;
  const DownloadSummary summary = download();
  EXPECT_EQ(summary.booksFailed, 1u);
  EXPECT_EQ(summary.chaptersFailed, 3u);
  EXPECT_EQ(summary.chaptersWritten, 0u);
  EXPECT_TRUE(anyContains(observer_.reasons(), "Not a directory"));
  EXPECT_EQ(readFile(file), "x");
}

TEST_P(DownloadFailuresTest, ABookDirectoryThatIsASymbolicLinkIsRefused) {
  testing::TempDir elsewhere;
  // The book directory is a link to another directory; the book is refused and nothing reaches the
  // link's target.
  fs::create_directory_symlink(elsewhere.path(), bookDir());
  const DownloadSummary summary = download();
  EXPECT_EQ(summary.booksFailed, 1u);
  EXPECT_EQ(summary.chaptersWritten, 0u);
  EXPECT_TRUE(listDirectory(elsewhere.path()).empty());  // nothing written through the link
  EXPECT_TRUE(anyContains(observer_.reasons(), "symbolic link"));
  EXPECT_EQ(status(), "当前下载：3 / 3 章节总数（3 章下载失败）");
}

TEST_P(DownloadFailuresTest, ARelativeDirectoryIsTakenAgainstTheWorkingDirectory) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_.path());
  request_.directory = "newdir/sub";
  const DownloadSummary summary = download();
  // Restored before any check, like the same step in the directory tests.
  fs::current_path(previous);
  EXPECT_EQ(summary.chaptersWritten, 3u);
  EXPECT_EQ(listDirectory(dir_.path() + "/newdir/sub/书").size(), 3u);
}

TEST_P(DownloadFailuresTest, ADirectoryNamedOutsideCodePage936IsUsedExactly) {
  const std::string name = "小说📚한국\xF0\xA0\x80\x80";  // emoji, Korean, CJK extension B
  request_.directory = fs::path(dir_.path()) / name;
  const DownloadSummary summary = download();
  EXPECT_EQ(summary.chaptersWritten, 3u);
  EXPECT_EQ(listDirectory(dir_.path()), std::vector<std::string>{name});
  EXPECT_EQ(listDirectory(dir_.path() + "/" + name + "/书").size(), 3u);
}

// Names the two instances Single and Pooled instead of by index.
INSTANTIATE_TEST_SUITE_P(Modes, DownloadFailuresTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Pooled") : std::string("Single"); });

// A stop while the next book's index page loads still finishes the book already under way: its
// merged file holds what was fetched and its status counts its failed chapter.
TEST(DownloadStopTest, PooledStopWhileTheNextIndexPageLoadsFinishesTheCurrentBook) {
  // The second chapter of /a/ has no page and fails, while the second book's index page is held
  // back for 10 s.
  testing::FakeSite site;
  testing::TempDir dir;
  site.setPage("/a/", indexPage("3", {"/a/1", "/a/2", "/a/3"}));
  site.setPage("/a/1", chapterPage("一", {"甲"}));
  site.setPage("/a/3", chapterPage("三", {"丙"}));  // "/a/2" does not exist: it fails
  site.setPage("/n/", indexPage("1", {"/n/1"}));
  site.setDelay("/n/", 10s);
  BookList books;
  books.appendRow({Text(site.origin() + "/a/"), {}, utf8ToText("甲书"), {}});
  books.appendRow({Text(site.origin() + "/n/"), {}, utf8ToText("乙书"), {}});
  BookStatusWriter statusWriter(books);
  ThreadPool pool;
  pool.create(2, 2);
  std::atomic<bool> cancel{false};
  DownloadRequest request;
  request.directory = dir.path();
  request.mergeChapters = true;
  DownloadJobOptions options;
  options.site.origin = site.origin();
  options.site.retry.pause = 1ms;
  options.cancel = &cancel;
  options.pool = &pool;
  options.observer = &statusWriter;
  // Stops once every chapter of the first book has finished (its status says so; the book may
  // have finished too, its index page read ahead) while the second book's index page hangs.
  std::thread stopper([&] {
    // Polls for up to 2000 × 5 ms = 10 s, until the second index has been requested and the first
    // book's status starts with 3 / 3, and then cancels.
    for (int i = 0; i < 2000 && (site.hits("/n/") == 0 ||
                                 textToUtf8(books.cell(0, kColumnStatus)).rfind("当前下载：3 / 3 章节总数", 0) != 0);
         ++i) {
      std::this_thread::sleep_for(5ms);
    }
    cancel = true;
  });
  const DownloadSummary summary = BookDownloader(books, request, options).run();
  stopper.join();
  EXPECT_TRUE(summary.stopped);
  EXPECT_EQ(summary.chaptersWritten, 2u);
  EXPECT_EQ(summary.chaptersFailed, 1u);
  // The merged file holds chapters 1 and 3 in reading order, without the failed chapter 2.
  EXPECT_EQ(readFile(dir.path() + "/甲书/甲书.txt"), utf8ToText("\r\n\r\n甲\r\n\r\n丙").str());
  // The first book's status counts its failed chapter and carries no stopped marker.
  EXPECT_EQ(textToUtf8(books.cell(0, kColumnStatus)), "当前下载：3 / 3 章节总数（1 章下载失败）");
}

}  // namespace
}  // namespace nc
