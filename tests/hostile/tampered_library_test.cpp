// A download directory's library altered by hand, or its book directory swapped for a link while a
// download writes: the download, the reading of the library and the export refuse what would lead
// out of the directory, and nothing is created outside it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "download/book_export.h"
#include "download/download_dispatcher.h"
#include "library/book_library.h"
#include "pool/thread_pool.h"
#include "tests/download/fake_site.h"
#include "tests/download/temp_dir.h"
#include "text/code_page.h"

namespace nc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::chapterPage;
using testing::indexPage;
using testing::listDirectory;

constexpr auto kWait = 20s;

// Every entry below `top` except those below `skipped`, by path.
std::set<std::string> entriesBelow(const fs::path& top, const fs::path& skipped) {
  std::set<std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(top, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->path() == skipped) {
      it.disable_recursion_pending();
      continue;
    }
    entries.insert(it->path().string());
  }
  return entries;
}

Status executeSql(const fs::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  int code = sqlite3_open(database.c_str(), &db);
  char* message = nullptr;
  if (code == SQLITE_OK) code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  const std::string reason = message != nullptr ? message : sqlite3_errstr(code);
  sqlite3_free(message);
  sqlite3_close(db);
  return code == SQLITE_OK ? Status::ok() : Status::failure(reason);
}

// Why each book ended as it did, in the order they ended.
class BookEnds : public DownloadObserver {
 public:
  void bookFinished(const BookFinishedEvent& event) override { failures.push_back(event.failure); }
  std::vector<std::string> failures;
};

// Swaps the book's directory for a link to `target` once its first chapter is written.
class SwapAfterFirstChapter : public DownloadObserver {
 public:
  SwapAfterFirstChapter(fs::path book, fs::path target) : book_(std::move(book)), target_(std::move(target)) {}
  void chapterFinished(const ChapterFinishedEvent& event) override {
    if (swapped_ || event.outcome != ChapterOutcome::written) return;
    swapped_ = true;
    fs::rename(book_, book_.string() + ".moved");
    fs::create_directory_symlink(target_, book_);
  }

 private:
  fs::path book_;
  fs::path target_;
  bool swapped_ = false;
};

class TamperedLibraryTest : public ::testing::Test {
 protected:
  // The download directory lies three levels below the scratch directory, so that a name that
  // climbs out of it still lands where the test can see it.
  TamperedLibraryTest() : downloads_(fs::path(scratch_.path()) / "a" / "b" / "下载") {
    fs::create_directories(downloads_);
    fs::create_directory(fs::path(scratch_.path()) / "outside");
    for (const std::string book : {"b", "c"}) {
      site_.setPage("/" + book + "/", indexPage("3", {"/" + book + "/1", "/" + book + "/2", "/" + book + "/3"}));
      for (int i = 1; i <= 3; ++i) {
        site_.setPage("/" + book + "/" + std::to_string(i), chapterPage("第" + std::to_string(i) + "章", {"正文"}));
      }
    }
    books_.appendRow({Text(site_.origin() + "/b/"), {}, utf8ToText("书"), {}});
    books_.appendRow({Text(site_.origin() + "/c/"), {}, utf8ToText("另一本"), {}});
  }

  DownloadSummary download(ThreadMode mode, DownloadObserver* observer = nullptr) {
    DispatcherOptions options;
    options.site.origin = site_.origin();
    options.site.retry.pause = 1ms;
    options.observer = observer;
    DownloadDispatcher dispatcher(books_, pool_, options);
    DownloadRequest request;
    request.directory = downloads_;
    request.mode = mode;
    const Status started = dispatcher.start(request);
    EXPECT_TRUE(started.isOk()) << started.reason();
    EXPECT_TRUE(dispatcher.waitFinished(kWait));
    return dispatcher.lastSummary().value_or(DownloadSummary{});
  }

  std::set<std::string> outsideEntries() const { return entriesBelow(scratch_.path(), downloads_); }
  fs::path library() const { return downloads_ / ".novel-library.sqlite"; }

  testing::TempDir scratch_;
  fs::path downloads_;
  testing::FakeSite site_;
  BookList books_;
  ThreadPool pool_;
};

TEST_F(TamperedLibraryTest, NamesThatLeadOutOfTheDirectoryAreRefusedByTheDownloadAndTheExport) {
  download(ThreadMode::single);
  const std::set<std::string> before = outsideEntries();
  ASSERT_TRUE(executeSql(library(),
                         "UPDATE books SET directory_name = '../escaped' WHERE title = '书';"
                         "UPDATE chapters SET state = 3 WHERE position = 1;"
                         "UPDATE chapters SET file_name = '../../outside-file', state = 3 WHERE position = 2;")
                  .isOk());

  BookEnds reasons;
  const DownloadSummary again = download(ThreadMode::single, &reasons);
  // The book whose directory name climbs out fails with that reason; the other book's chapter
  // named out of its directory is fetched again under a name of its own.
  EXPECT_EQ(again.chaptersFailed, 3u);
  EXPECT_EQ(again.chaptersWritten, 2u);
  ASSERT_EQ(reasons.failures.size(), 2u);
  EXPECT_NE(reasons.failures[0].find("not one plain name"), std::string::npos) << reasons.failures[0];
  EXPECT_EQ(listDirectory((downloads_ / "另一本").string()),
            (std::vector<std::string>{"第1章.txt", "第2章.txt", "第3章.txt"}));
  std::vector<LibraryBookExport> exports;
  ASSERT_TRUE(exportLibrary(downloads_, ExportFormat::epub, LibrarySelection{}, exports).isOk());
  ASSERT_EQ(exports.size(), 2u);
  for (const LibraryBookExport& exported : exports) {
    if (exported.book.title != "书") continue;
    EXPECT_FALSE(exported.status.isOk());
    EXPECT_NE(exported.status.reason().find("not one plain name"), std::string::npos) << exported.status.reason();
  }
  EXPECT_EQ(outsideEntries(), before);
  EXPECT_FALSE(fs::exists(downloads_.parent_path() / "escaped"));
  EXPECT_FALSE(fs::exists(downloads_.parent_path() / "escaped.epub"));
}

TEST_F(TamperedLibraryTest, ABookDirectorySwappedForALinkMidDownloadIsRefusedNotFollowed) {
  const fs::path outside = fs::path(scratch_.path()) / "outside";
  SwapAfterFirstChapter swap(downloads_ / "书", outside);
  const DownloadSummary summary = download(ThreadMode::single, &swap);
  EXPECT_TRUE(listDirectory(outside.string()).empty());
  EXPECT_EQ(listDirectory((downloads_ / "书.moved").string()), std::vector<std::string>{"第1章.txt"});
  EXPECT_EQ(summary.chaptersWritten, 4u);  // the first chapter of 书 and the whole of the other book
  EXPECT_EQ(summary.chaptersFailed, 2u);
}

// Random rows of a library (names, states, positions) handed to the download, the reading of
// the library (what status shows) and the export: nothing is ever created outside the directory.
TEST_F(TamperedLibraryTest, RandomLibraryContentsNeverWriteOutsideTheDirectory) {
  const std::vector<std::string> names = {"../x",
                                          "..",
                                          ".",
                                          "",
                                          "/tmp/nc-escape",
                                          "a/b",
                                          "书",
                                          "另一本",
                                          "书 (2)",
                                          ".nc-part-1-1",
                                          ".novel-library",
                                          "x\n",
                                          "\\..\\y",
                                          "../../z",
                                          std::string(300, 'n'),
                                          "../下载/书"};
  std::mt19937 random(20261213);
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  auto quoted = [](const std::string& text) {
    std::string sql = "'";
    for (char c : text) sql += c == '\'' ? std::string("''") : std::string(1, c);
    return sql + "'";
  };
  download(ThreadMode::pooled);
  const std::set<std::string> before = outsideEntries();
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string sql = "UPDATE books SET directory_name = " + quoted(pick(names)) + " WHERE id = 1;";
    sql += "UPDATE books SET directory_name = " + quoted(pick(names) + std::to_string(round)) + " WHERE id = 2;";
    for (int position = 1; position <= 3; ++position) {
      const std::string fileName = random() % 4 == 0 ? "NULL" : quoted(pick(names));
      sql += "UPDATE OR IGNORE chapters SET file_name = " + fileName +
             ", state = " + std::to_string(static_cast<int>(random() % 6) - 1) +
             " WHERE position = " + std::to_string(position) + " AND book_id = " + std::to_string(1 + random() % 2) +
             ";";
    }
    ASSERT_TRUE(executeSql(library(), sql).isOk());

    download(round % 2 == 0 ? ThreadMode::pooled : ThreadMode::single);
    const Result<std::unique_ptr<BookLibrary>> read = BookLibrary::openForReading(downloads_);
    ASSERT_TRUE(read.isOk()) << read.reason();
    std::vector<BookTally> tallies;
    (void)(*read)->tallies(tallies);
    std::vector<LibraryBookExport> exports;
    (void)exportLibrary(downloads_, round % 2 == 0 ? ExportFormat::epub : ExportFormat::txtUtf8, LibrarySelection{},
                        exports);
    ASSERT_EQ(outsideEntries(), before);
    ASSERT_FALSE(fs::exists("/tmp/nc-escape"));
  }
}

}  // namespace
}  // namespace nc
