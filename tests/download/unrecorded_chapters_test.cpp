// Chapters whose files were written but whose library records were then lost: they are failed
// chapters with the library's reason (in the counts, the status and the events), and the next
// run fetches them again, in both modes.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>

#include "download/book_downloader.h"
#include "library/book_library.h"
#include "library/sqlite_database.h"
#include "messages/book_status_writer.h"
#include "pool/thread_pool.h"
#include "tests/download/fake_site.h"
#include "tests/download/temp_dir.h"
#include "tests/library/faulty_vfs.h"
#include "tests/support/library_seed.h"
#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::chrono_literals;
using testing::FaultyVfs;

constexpr int kChapters = 4;

// Turns the library's disk bad once the book has started (its index merged), and keeps the
// chapters the download says the library lost.
class FaultOnStart : public BookStatusWriter {
 public:
  FaultOnStart(BookList& books, FaultyVfs& vfs, FaultyVfs::Fault fault)
      : BookStatusWriter(books), vfs_(vfs), fault_(fault) {}
  void bookStarted(const BookStartedEvent& event) override {
    BookStatusWriter::bookStarted(event);
    vfs_.set(fault_);
  }
  void bookFinished(const BookFinishedEvent& event) override {
    BookStatusWriter::bookFinished(event);
    for (const UnrecordedChapter& chapter : event.unrecorded) {
      numbers.insert(chapter.number);
      reasons += chapter.failure + "\n";
    }
  }
  std::set<std::size_t> numbers;
  std::string reasons;

 private:
  FaultyVfs& vfs_;
  FaultyVfs::Fault fault_;
};

class UnrecordedChaptersTest : public ::testing::TestWithParam<bool> {
 protected:
  UnrecordedChaptersTest() {
    std::vector<std::string> links;
    for (int n = 1; n <= kChapters; ++n) {
      links.push_back("/b/" + std::to_string(n));
      site_.setPage(links.back(), testing::chapterPage("第" + std::to_string(n) + "章", {"正文" + std::to_string(n)}));
    }
    site_.setPage("/b/", testing::indexPage(std::to_string(kChapters), links));
    books_.appendRow({Text(site_.origin() + "/b/"), utf8ToText("作者"), utf8ToText("书"), {}});
  }

  // Downloads into `name` below the test's directory from now on, with its own library.
  void useDirectory(const std::string& name) {
    directory_ = dir_.path() + "/" + name;
    std::filesystem::create_directory(directory_);
    library_.reset();
    library_ = testing::libraryOf(BookLibrary::open(directory_));
    ASSERT_TRUE(library_);
  }

  DownloadSummary download(FaultOnStart& observer) {
    DownloadRequest request;
    request.directory = directory_;
    request.mergeChapters = merge_;
    DownloadJobOptions options;
    options.site.origin = site_.origin();
    options.site.retry.pause = 1ms;
    options.observer = &observer;
    options.library = library_.get();
    ThreadPool pool;
    if (GetParam()) {
      pool.create(3, 6);
      options.pool = &pool;
    }
    return BookDownloader(books_, request, options).run();
  }

  // Runs `sql` on the library from a second connection, as a program tampering with it would.
  void changeLibrary(const std::string& sql) {
    SqliteDatabase other;
    ASSERT_TRUE(other.open(directory_ + "/" + BookLibrary::kFileName).isOk());
    ASSERT_TRUE(other.execute(sql).isOk()) << sql;
  }

  // The second run, on a sound library: it fetches exactly what the first could not record.
  void expectTheRerunCompletesTheBook(const DownloadSummary& first) {
    FaultOnStart sound(books_, vfs_, FaultyVfs::Fault::none);
    const DownloadSummary second = download(sound);
    EXPECT_EQ(second.chaptersWritten, first.chaptersFailed);
    EXPECT_EQ(second.chaptersAlreadyThere, first.chaptersWritten);
    EXPECT_EQ(second.chaptersFailed, 0u);
    for (int n = 1; n <= kChapters; ++n) {
      EXPECT_EQ(testing::readFile(directory_ + "/书/第" + std::to_string(n) + "章.txt"),
                testing::gbk("\r\n\r\n正文" + std::to_string(n)));
    }
  }

  FaultyVfs vfs_;  // first: every connection of the test goes through it
  testing::TempDir dir_;
  testing::FakeSite site_;
  std::string directory_;
  bool merge_ = false;
  std::unique_ptr<BookLibrary> library_;
  BookList books_;
};

TEST_P(UnrecordedChaptersTest, ARowTheLibraryRefusesFailsItsChapter) {
  useDirectory("books");
  changeLibrary(
      "CREATE TRIGGER refuse_chapter_2 BEFORE UPDATE OF state ON chapters "
      "WHEN NEW.position = 2 AND NEW.state = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  FaultOnStart observer(books_, vfs_, FaultyVfs::Fault::none);
  const DownloadSummary first = download(observer);
  EXPECT_EQ(first.chaptersWritten, 3u);
  EXPECT_EQ(first.chaptersFailed, 1u);
  EXPECT_EQ(observer.numbers, std::set<std::size_t>{2});
  EXPECT_NE(observer.reasons.find("cannot keep the record of chapter 2: refused"), std::string::npos)
      << observer.reasons;
  EXPECT_EQ(textToUtf8(books_.cell(0, kColumnStatus)), "当前下载：4 / 4 章节总数（1 章下载失败）");
  // The library keeps the failure and its reason, as for any failed chapter.
  std::vector<LibraryBook> books;
  ASSERT_TRUE(library_->books(books).isOk());
  ASSERT_EQ(books.size(), 1u);
  std::vector<LibraryChapter> chapters;
  ASSERT_TRUE(library_->chapters(books[0].id, chapters).isOk());
  ASSERT_EQ(chapters.size(), 4u);
  EXPECT_EQ(chapters[1].state, ChapterState::failed);
  EXPECT_NE(chapters[1].lastFailure.find("refused"), std::string::npos);

  changeLibrary("DROP TRIGGER refuse_chapter_2;");
  expectTheRerunCompletesTheBook(first);
}

TEST_P(UnrecordedChaptersTest, ALibraryOnABadDiskFailsEveryChapterItCouldNotKeep) {
  struct Case {
    FaultyVfs::Fault fault;
    const char* reason;  // a part of SQLite's message
  };
  const Case cases[] = {
      {FaultyVfs::Fault::diskFull, "full"},
      {FaultyVfs::Fault::readOnly, "readonly"},
      {FaultyVfs::Fault::ioError, "I/O error"},
      {FaultyVfs::Fault::corrupt, "malformed"},  // the file looks corrupted while the download runs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    useDirectory("books" + std::to_string(static_cast<int>(c.fault)));
    FaultOnStart observer(books_, vfs_, c.fault);
    const DownloadSummary first = download(observer);
    vfs_.set(FaultyVfs::Fault::none);
    EXPECT_EQ(first.chaptersWritten, 0u);  // the files are there, but no chapter is known to the library
    EXPECT_EQ(first.chaptersFailed, static_cast<std::size_t>(kChapters));
    EXPECT_EQ(observer.numbers, (std::set<std::size_t>{1, 2, 3, 4}));
    EXPECT_NE(observer.reasons.find(c.reason), std::string::npos) << observer.reasons;
    EXPECT_EQ(textToUtf8(books_.cell(0, kColumnStatus)), "当前下载：4 / 4 章节总数（4 章下载失败）");
    expectTheRerunCompletesTheBook(first);
  }
}

// Another process holding the library's write lock makes a chapter's record wait the busy
// timeout and then fail: the chapter is failed with the reason, and the rest goes on once the
// lock is gone.
TEST_P(UnrecordedChaptersTest, ALibraryLockedByAnotherWriterFailsTheChaptersItHeldUp) {
  useDirectory("locked");
  struct LockWhileFirstChapterWaits : FaultOnStart {
    using FaultOnStart::FaultOnStart;
    void bookStarted(const BookStartedEvent& event) override {
      FaultOnStart::bookStarted(event);
      ASSERT_TRUE(other.open(directory + "/" + BookLibrary::kFileName).isOk());
      ASSERT_TRUE(other.execute("BEGIN IMMEDIATE").isOk());
    }
    void chapterFinished(const ChapterFinishedEvent& event) override {
      FaultOnStart::chapterFinished(event);
      if (event.outcome == ChapterOutcome::failed && !failure.empty()) return;
      if (event.outcome == ChapterOutcome::failed) {
        failure = event.failure;
        (void)other.execute("ROLLBACK");
      }
    }
    std::string directory;
    SqliteDatabase other;
    std::string failure;
  };
  LockWhileFirstChapterWaits observer(books_, vfs_, FaultyVfs::Fault::none);
  observer.directory = directory_;
  const DownloadSummary first = download(observer);
  EXPECT_GE(first.chaptersFailed, 1u);
  EXPECT_EQ(first.chaptersWritten + first.chaptersFailed, static_cast<std::size_t>(kChapters));
  EXPECT_NE(observer.failure.find("locked"), std::string::npos) << observer.failure;
  expectTheRerunCompletesTheBook(first);
}

// Losing the merged file's record loses the whole book's: every chapter of it is failed, and the
// next run fetches them and writes the file again.
TEST_P(UnrecordedChaptersTest, AMergedBookOnAFullDiskFailsWholeAndIsWrittenAgain) {
  useDirectory("merged");
  merge_ = true;
  FaultOnStart observer(books_, vfs_, FaultyVfs::Fault::diskFull);
  const DownloadSummary first = download(observer);
  vfs_.set(FaultyVfs::Fault::none);
  EXPECT_EQ(first.chaptersWritten, 0u);
  EXPECT_EQ(first.chaptersFailed, static_cast<std::size_t>(kChapters));
  EXPECT_EQ(observer.numbers, (std::set<std::size_t>{1, 2, 3, 4}));

  FaultOnStart sound(books_, vfs_, FaultyVfs::Fault::none);
  const DownloadSummary second = download(sound);
  EXPECT_EQ(second.chaptersWritten, static_cast<std::size_t>(kChapters));
  EXPECT_EQ(second.chaptersFailed, 0u);
  EXPECT_EQ(testing::readFile(directory_ + "/书/书.txt"),
            testing::gbk("\r\n\r\n正文1\r\n\r\n正文2\r\n\r\n正文3\r\n\r\n正文4"));
}

// A merged book whose chapter records are all refused has nothing to make its file from: every
// chapter is failed, none counted written, and the next run writes the whole book.
TEST_P(UnrecordedChaptersTest, AMergedBookWhoseRecordsAreAllRefusedFailsWhole) {
  useDirectory("refused");
  merge_ = true;
  changeLibrary(
      "CREATE TRIGGER refuse_fetched BEFORE UPDATE OF state ON chapters WHEN NEW.state = 2 "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  FaultOnStart observer(books_, vfs_, FaultyVfs::Fault::none);
  const DownloadSummary first = download(observer);
  EXPECT_EQ(first.chaptersWritten, 0u);
  EXPECT_EQ(first.chaptersFailed, static_cast<std::size_t>(kChapters));
  changeLibrary("DROP TRIGGER refuse_fetched;");
  FaultOnStart sound(books_, vfs_, FaultyVfs::Fault::none);
  const DownloadSummary second = download(sound);
  EXPECT_EQ(second.chaptersWritten, static_cast<std::size_t>(kChapters));
  EXPECT_EQ(testing::readFile(directory_ + "/书/书.txt"),
            testing::gbk("\r\n\r\n正文1\r\n\r\n正文2\r\n\r\n正文3\r\n\r\n正文4"));
}

INSTANTIATE_TEST_SUITE_P(Modes, UnrecordedChaptersTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "pooled" : "single"; });

}  // namespace
}  // namespace nc
