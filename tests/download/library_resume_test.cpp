// Reruns over a download directory's library: resume after a stop, update after the site added
// chapters, retry of failures, files deleted or edited, names kept, in both modes.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "download/book_downloader.h"
#include "library/book_library.h"
#include "messages/book_status_writer.h"
#include "pool/thread_pool.h"
#include "tests/download/fake_site.h"
#include "tests/download/temp_dir.h"
#include "tests/support/library_seed.h"
#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::chrono_literals;
using testing::chapterPage;
using testing::gbk;
using testing::indexPage;
using testing::listDirectory;
using testing::readFile;

// Sets the cancel flag once `limit` chapters have finished.
class StopAfter : public BookStatusWriter {
 public:
  // Derives from BookStatusWriter so the status cells are still written while chapters are
  // counted.
  StopAfter(BookList& books, std::atomic<bool>& cancel) : BookStatusWriter(books), cancel_(cancel) {}
  std::size_t limit = 0;  // 0 = never
  void chapterFinished(const ChapterFinishedEvent& event) override {
    BookStatusWriter::chapterFinished(event);
    // The count is atomic because in pooled mode chapters finish on several threads. Chapters
    // already running may still finish after the flag is set.
    if (limit > 0 && ++seen_ >= limit) cancel_ = true;
  }

 private:
  std::atomic<bool>& cancel_;
  std::atomic<std::size_t> seen_{0};
};

// The parameter picks the mode. False passes no pool to the downloader, and true runs it on a
// pool.
class LibraryResumeTest : public ::testing::TestWithParam<bool> {
 protected:
  LibraryResumeTest() {
    request_.directory = dir_.path();
    library_ = testing::libraryOf(BookLibrary::open(dir_.path()));
    EXPECT_TRUE(library_);
  }

  void addBook(const std::string& title, const std::string& indexPath) {
    // The four cells are the index URL, author, title and an empty last cell.
    books_.appendRow({Text(site_.origin() + indexPath), utf8ToText("作者"), utf8ToText(title), {}});
  }

  // One run over the same list and directory, as a rerun of the program would do.
  DownloadSummary download(std::size_t stopAfter = 0) {
    // Clears a stop left by an earlier run, so each run starts uncancelled.
    cancel_ = false;
    // A fresh observer per run, so its chapter count starts at zero.
    StopAfter observer(books_, cancel_);
    observer.limit = stopAfter;
    DownloadJobOptions options;
    options.site.origin = site_.origin();
    options.site.retry.pause = 1ms;
    options.cancel = &cancel_;
    options.observer = &observer;
    options.library = library_.get();
    // The pool lives only for this run and is created only in pooled mode.
    ThreadPool pool;
    if (GetParam()) {
      pool.create(3, 6);
      options.pool = &pool;
    }
    return BookDownloader(books_, request_, options).run();
  }

  // Sets chapters from through count inclusive. Each paragraph is 正文N, so every file's text is
  // distinct.
  void setChapters(const std::string& book, int count, int from = 1) {
    for (int n = from; n <= count; ++n) {
      site_.setPage(book + std::to_string(n),
                    chapterPage("第" + std::to_string(n) + "章", {"正文" + std::to_string(n)}));
    }
  }
  std::vector<std::string> links(const std::string& book, int count) {
    std::vector<std::string> paths;
    for (int n = 1; n <= count; ++n) paths.push_back(book + std::to_string(n));
    return paths;
  }
  std::string bookDir(const std::string& name) { return dir_.path() + "/" + name; }
  // The book directories, without the library's own files.
  std::vector<std::string> bookDirectories() {
    std::vector<std::string> names;
    for (const std::string& name : listDirectory(dir_.path())) {
      // Library files share the download directory, so they are filtered out to leave only book
      // directories.
      if (!BookLibrary::isLibraryFileName(name)) names.push_back(name);
    }
    return names;
  }
  std::string status(std::size_t row) { return textToUtf8(books_.cell(row, kColumnStatus)); }

  testing::FakeSite site_;
  testing::TempDir dir_;
  std::unique_ptr<BookLibrary> library_;
  DownloadRequest request_;
  BookList books_;
  std::atomic<bool> cancel_{false};
};

TEST_P(LibraryResumeTest, ARerunFetchesWhatIsMissingOrFailedAndKeepsEditedFiles) {
  site_.setPage("/b/", indexPage("4", links("/b/", 4)));
  setChapters("/b/", 4);
  site_.failFirst("/b/3", 3);  // fails all three tries of the first run
  addBook("书", "/b/");
  DownloadSummary first = download();
  EXPECT_EQ(first.chaptersWritten, 3u);
  EXPECT_EQ(first.chaptersFailed, 1u);

  // Chapter 1 is deleted, so it must be fetched again. Chapter 2 is appended to, so it counts as
  // edited.
  std::filesystem::remove(bookDir("书/第1章.txt"));
  std::ofstream(bookDir("书/第2章.txt"), std::ios::app) << "edited";
  const std::string edited = readFile(bookDir("书/第2章.txt"));
  const DownloadSummary second = download();
  // The two written are chapter 1 (deleted) and chapter 3 (failed before).
  EXPECT_EQ(second.chaptersWritten, 2u);
  EXPECT_EQ(second.chaptersAlreadyThere, 2u);  // the intact file and the edited one
  EXPECT_EQ(second.chaptersFailed, 0u);
  EXPECT_EQ(site_.hits("/b/1"), 2u);
  EXPECT_EQ(site_.hits("/b/2"), 1u);  // edited by the reader: kept, not fetched
  // Three failed tries in the first run plus one success in the second.
  EXPECT_EQ(site_.hits("/b/3"), 4u);
  EXPECT_EQ(site_.hits("/b/4"), 1u);  // intact: not fetched again
  EXPECT_EQ(readFile(bookDir("书/第2章.txt")), edited);
  EXPECT_EQ(status(0), "当前下载：4 / 4 章节总数（新下载 2 章，已有 2 章）");

  // Asked to, the site's text replaces the edit.
  request_.refetchEditedFiles = true;
  const DownloadSummary third = download();
  // Only chapter 2, the edited one, is fetched. The other three are intact.
  EXPECT_EQ(third.chaptersWritten, 1u);
  EXPECT_EQ(third.chaptersAlreadyThere, 3u);
  EXPECT_EQ(site_.hits("/b/2"), 2u);
  // The refetched file holds two CR LF pairs, then the paragraph in code page 936.
  EXPECT_EQ(readFile(bookDir("书/第2章.txt")), gbk("\r\n\r\n正文2"));

  const DownloadSummary fourth = download();
  EXPECT_EQ(fourth.chaptersWritten, 0u);
  EXPECT_EQ(fourth.chaptersAlreadyThere, 4u);
  EXPECT_EQ(site_.hits("/b/4"), 1u);
  EXPECT_EQ(status(0), "当前下载：4 / 4 章节总数（新下载 0 章，已有 4 章）");
}

TEST_P(LibraryResumeTest, AnUpdateFetchesOnlyTheChaptersTheSiteAdded) {
  site_.setPage("/u/", indexPage("3", links("/u/", 3)));
  setChapters("/u/", 3);
  addBook("连载", "/u/");
  download();
  // The index now lists five chapters. Only chapters 4 and 5 are new pages.
  site_.setPage("/u/", indexPage("5", links("/u/", 5)));
  setChapters("/u/", 5, 4);
  const DownloadSummary update = download();
  EXPECT_EQ(update.chaptersWritten, 2u);
  EXPECT_EQ(update.chaptersAlreadyThere, 3u);
  // Over both runs, each chapter was fetched once, so the update did not refetch chapters 1 to 3.
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(site_.hits("/u/" + std::to_string(n)), 1u) << n;
  EXPECT_EQ(listDirectory(bookDir("连载")).size(), 5u);
}

TEST_P(LibraryResumeTest, AChapterRangeFetchesOnlyItsChaptersAndTheRestLater) {
  site_.setPage("/r/", indexPage("6", links("/r/", 6)));
  setChapters("/r/", 6);
  addBook("部分", "/r/");
  const struct {
    ChapterRange range;
    std::size_t written;
    std::size_t alreadyThere;
    std::size_t files;
    std::vector<int> hits;  // of chapters 1-6, after the run
  } runs[] = {
      {{3, 4}, 2, 0, 2, {0, 0, 1, 1, 0, 0}},
      {{4, 0}, 2, 1, 4, {0, 0, 1, 1, 1, 1}},
      {{1, 0}, 2, 4, 6, {1, 1, 1, 1, 1, 1}},
  };
  for (const auto& run : runs) {
    request_.chapters = run.range;
    const DownloadSummary summary = download();
    EXPECT_EQ(summary.chaptersWritten, run.written) << run.range.label();
    EXPECT_EQ(summary.chaptersAlreadyThere, run.alreadyThere) << run.range.label();
    EXPECT_EQ(summary.chaptersFailed, 0u);
    EXPECT_EQ(listDirectory(bookDir("部分")).size(), run.files) << run.range.label();
    for (int n = 1; n <= 6; ++n) {
      EXPECT_EQ(site_.hits("/r/" + std::to_string(n)), static_cast<std::size_t>(run.hits[n - 1])) << n;
    }
  }
  // The library knew every chapter from the first run on; the range only chose what was fetched.
  std::vector<LibraryBook> books;
  ASSERT_TRUE(library_->books(books).isOk());
  std::vector<LibraryChapter> chapters;
  ASSERT_TRUE(library_->chapters(books.at(0).id, chapters).isOk());
  // All six chapters are in the library although the first run fetched only two.
  EXPECT_EQ(chapters.size(), 6u);
}

TEST_P(LibraryResumeTest, NumberedNamesAreReservedAndNamesOutliveTitleChanges) {
  site_.setPage("/n/", indexPage("3", links("/n/", 3)));
  site_.setPage("/n/1", chapterPage("A", {"one"}));
  site_.setPage("/n/2", chapterPage("A", {"two"}));
  site_.setPage("/n/3", chapterPage("A (2)", {"three"}));
  // In pooled mode these delays make chapter 3 finish first. The expected names show they follow
  // index order, not arrival order.
  site_.setDelay("/n/1", 50ms);  // on a pool, the later chapters arrive first
  site_.setDelay("/n/2", 25ms);
  addBook("书", "/n/");
  download();
  // Chapter 2 repeats "A" and becomes "A (2)". Chapter 3's own title "A (2)" is then taken, so it
  // gets "A (2) (3)". The listing puts "A (2) (3)" first because a space sorts before a period.
  EXPECT_EQ(listDirectory(bookDir("书")), (std::vector<std::string>{"A (2) (3).txt", "A (2).txt", "A.txt"}));
  // The text is ASCII, which code page 936 leaves unchanged, so no conversion is needed for the
  // comparison.
  EXPECT_EQ(readFile(bookDir("书/A.txt")), "\r\n\r\none");
  EXPECT_EQ(readFile(bookDir("书/A (2).txt")), "\r\n\r\ntwo");
  EXPECT_EQ(readFile(bookDir("书/A (2) (3).txt")), "\r\n\r\nthree");

  // The site retitles a chapter whose file is gone: it comes back under its own name.
  site_.setPage("/n/2", chapterPage("B", {"two again"}));
  std::filesystem::remove(bookDir("书/A (2).txt"));
  download();
  EXPECT_EQ(listDirectory(bookDir("书")), (std::vector<std::string>{"A (2) (3).txt", "A (2).txt", "A.txt"}));
  // The chapter returns under its reserved name "A (2)" with the site's new text, not as "B.txt".
  EXPECT_EQ(readFile(bookDir("书/A (2).txt")), "\r\n\r\ntwo again");
}

TEST_P(LibraryResumeTest, NumberedChapterFilesSortInReadingOrderAndKeepTheirNames) {
  site_.setPage("/s/", indexPage("11", links("/s/", 11)));
  setChapters("/s/", 11);
  // An untitled chapter is named by its number, giving "0002 2.txt".
  site_.setPage("/s/2", chapterPage("", {"untitled"}));
  // This title repeats chapter 1's. The number prefix keeps the names apart without a " (2)"
  // suffix.
  site_.setPage("/s/3", chapterPage("第1章", {"a title seen before"}));
  addBook("书", "/s/");
  request_.numberChapterFiles = true;
  EXPECT_EQ(download().chaptersWritten, 11u);

  // Names once given are kept, whatever a later run asks for.
  std::filesystem::remove(bookDir("书/0003 第1章.txt"));
  request_.numberChapterFiles = false;
  // Only the removed file is fetched again, and it keeps its numbered name although numbering is
  // now off.
  EXPECT_EQ(download().chaptersWritten, 1u);
  const std::vector<std::string> files = listDirectory(bookDir("书"));
  ASSERT_EQ(files.size(), 11u);
  EXPECT_EQ(files[0], "0001 第1章.txt");
  EXPECT_EQ(files[1], "0002 2.txt");
  EXPECT_EQ(files[2], "0003 第1章.txt");
  // The four-digit prefix keeps chapter 10 after chapter 9 in a byte-sorted listing.
  EXPECT_EQ(files[9], "0010 第10章.txt");
  EXPECT_EQ(readFile(bookDir("书/0003 第1章.txt")), gbk("\r\n\r\na title seen before"));
}

TEST_P(LibraryResumeTest, BooksKeepTheirDirectoriesWhateverTheListOrder) {
  site_.setPage("/x/", indexPage("1", {"/x/1"}));
  site_.setPage("/x/1", chapterPage("一", {"甲作"}));
  site_.setPage("/y/", indexPage("1", {"/y/1"}));
  site_.setPage("/y/1", chapterPage("一", {"乙作"}));
  // Two books share a title, so the second becomes "同名 (2)".
  addBook("同名", "/x/");
  addBook("同名", "/y/");
  download();
  // The next crawl lists them the other way round.
  BookList reordered;
  reordered.appendRow({Text(site_.origin() + "/y/"), {}, utf8ToText("同名"), {}});
  reordered.appendRow({Text(site_.origin() + "/x/"), {}, utf8ToText("同名"), {}});
  std::filesystem::remove(bookDir("同名 (2)/一.txt"));
  // A plain run with no pool, observer or cancel flag. Only the library carries the earlier run's
  // directory choices.
  DownloadJobOptions options;
  options.site.origin = site_.origin();
  options.library = library_.get();
  BookDownloader(reordered, request_, options).run();
  EXPECT_EQ(bookDirectories(), (std::vector<std::string>{"同名", "同名 (2)"}));
  // The refetched file holds /y/'s text, so each directory stayed with its URL, not with its row.
  EXPECT_EQ(readFile(bookDir("同名 (2)/一.txt")), gbk("\r\n\r\n乙作"));
  EXPECT_EQ(site_.hits("/x/1"), 1u);
}

TEST_P(LibraryResumeTest, AStoppedMergeIsCompletedWithoutFetchingAgain) {
  site_.setPage("/m/", indexPage("6", links("/m/", 6)));
  setChapters("/m/", 6);
  // The delays keep chapters 3 to 6 running when the stop after two chapters is raised.
  for (int n = 3; n <= 6; ++n) site_.setDelay("/m/" + std::to_string(n), 20ms);
  addBook("合", "/m/");
  request_.mergeChapters = true;
  const DownloadSummary stopped = download(2);
  EXPECT_TRUE(stopped.stopped);
  // When merging, no chapter file is written. Finished chapters are only kept until the book is
  // complete.
  EXPECT_EQ(stopped.chaptersWritten, 0u);
  EXPECT_GE(stopped.chaptersKept, 2u);
  EXPECT_FALSE(std::filesystem::exists(bookDir("合/合.txt")));  // not before the book is complete
  // The library as the stopped run left it, used below to find the chapters it kept.
  std::vector<LibraryBook> books;
  std::vector<LibraryChapter> chapters;
  ASSERT_TRUE(library_->books(books).isOk());
  ASSERT_TRUE(library_->chapters(books.at(0).id, chapters).isOk());

  const DownloadSummary completed = download();
  EXPECT_FALSE(completed.stopped);
  // The completing run counts every chapter the stopped run kept as already there.
  EXPECT_EQ(completed.chaptersAlreadyThere, stopped.chaptersKept);
  EXPECT_EQ(completed.chaptersWritten + completed.chaptersAlreadyThere, 6u);
  std::string expected;
  for (int n = 1; n <= 6; ++n) expected += "\r\n\r\n正文" + std::to_string(n);
  // Each chapter that had text after the stop was fetched once over both runs, never again.
  for (const LibraryChapter& kept : chapters) {
    if (kept.hasText()) {
      EXPECT_EQ(site_.hits(kept.url), 1u) << kept.url;  // kept by the stopped run
    }
  }
  EXPECT_EQ(readFile(bookDir("合/合.txt")), gbk(expected));
}

TEST_P(LibraryResumeTest, ABookListedTwiceIsFetchedOnce) {
  site_.setPage("/d/", indexPage("2", links("/d/", 2)));
  setChapters("/d/", 2);
  addBook("重", "/d/");
  addBook("重", "/d/");
  const DownloadSummary summary = download();
  EXPECT_EQ(summary.chaptersWritten, 2u);
  // The second row's two chapters count as already there, because the first row wrote them.
  EXPECT_EQ(summary.chaptersAlreadyThere, 2u);
  EXPECT_EQ(site_.hits("/d/1"), 1u);
  EXPECT_EQ(bookDirectories(), std::vector<std::string>{"重"});
}

TEST_P(LibraryResumeTest, TheLibraryKeepsWhatTheCodePageLoses) {
  site_.setPage("/t/", indexPage("1", {"/t/1"}));
  // The emoji and the last character fall outside code page 936.
  site_.setPage("/t/1", chapterPage("笑😀", {"甲😀𠀀"}));
  addBook("字", "/t/");
  download();
  // The file name keeps the emoji, although the file's text cannot.
  EXPECT_EQ(listDirectory(bookDir("字")), std::vector<std::string>{"笑😀.txt"});
  // In the file, each character the code page lacks is written as '?'.
  EXPECT_EQ(readFile(bookDir("字/笑😀.txt")), gbk("\r\n\r\n甲??"));
  std::vector<LibraryBook> books;
  ASSERT_TRUE(library_->books(books).isOk());
  std::vector<std::pair<std::int64_t, std::string>> texts;
  ASSERT_TRUE(library_->chapterTexts(books.at(0).id, texts).isOk());
  // The library keeps the chapter's full UTF-8 text, including what the file lost.
  EXPECT_EQ(texts.at(0).second, "\r\n\r\n甲😀𠀀");
}

// Names the two instantiations Single and Pooled after the parameter.
INSTANTIATE_TEST_SUITE_P(Modes, LibraryResumeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Pooled") : std::string("Single"); });

}  // namespace
}  // namespace nc
