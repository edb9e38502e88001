// The export of one book of a library, and the service that runs it off the window thread.
#include "app/export_service.h"

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "download/directory_lock.h"
#include "library/book_library.h"
#include "tests/app/app_test_support.h"
#include "tests/support/library_seed.h"

namespace nc::testing {
namespace {

// The first two URLs are seeded into the library in SetUp; the third is never added.
constexpr char kDownloadedUrl[] = "https://site/b/1/";
constexpr char kNothingFetchedUrl[] = "https://site/b/2/";
constexpr char kUnknownUrl[] = "https://site/b/9/";

// A download directory whose library holds a book with a fetched and a failed chapter, and a
// book whose only chapter failed.
class ExportLibraryBookTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary directory. SetUp opens its library and seeds two books; a
  // failed open ends the test before seeding.
  void SetUp() override {
    const std::unique_ptr<BookLibrary> library = libraryOf(BookLibrary::open(dir_.path()));
    ASSERT_TRUE(library);
    BookSetup downloaded;
    downloaded.url = kDownloadedUrl;
    downloaded.title = "书";
    // One fetched chapter and one that failed with "HTTP 500": an export writes one chapter and
    // reports one left out, with that reason.
    downloaded.chapters = {fetched("一", chapterText({"甲"})), failed("HTTP 500")};
    addBook(*library, downloaded);
    BookSetup nothingFetched;
    nothingFetched.url = kNothingFetchedUrl;
    nothingFetched.title = "空";
    nothingFetched.chapters = {failed("HTTP 404")};
    addBook(*library, nothingFetched);
  }

  TempDir dir_;
};

// Both formats must write <dir>/<title>/<title><extension>, for EPUB e.g. <dir>/书/书.epub, with one
// chapter written and the failed one reported.
TEST_F(ExportLibraryBookTest, WritesTheBookAndNamesTheChaptersLeftOut) {
  for (const ExportFormat format : {ExportFormat::txtUtf8, ExportFormat::epub}) {
    const Result<BookExport> exported = exportLibraryBook({dir_.path(), kDownloadedUrl, format});
    ASSERT_TRUE(exported.isOk()) << exported.reason();
    EXPECT_EQ(exported->file,
              std::filesystem::path(dir_.path()) / "书" / ("书" + std::string(exportFormatInfo(format).extension)));
    EXPECT_TRUE(std::filesystem::is_regular_file(exported->file));
    EXPECT_EQ(exported->chapters, 1u);
    ASSERT_EQ(exported->leftOut.size(), 1u);
    EXPECT_EQ(exported->leftOut[0].reason, "HTTP 500");
  }
}

TEST_F(ExportLibraryBookTest, SaysWhyNothingWasWritten) {
  const TempDir withoutLibrary;
  const struct Case {
    const char* what;
    std::string directory;
    std::string url;
    std::string reasonStart;  // empty: any reason
  } cases[] = {
      {"a book the library does not know", dir_.path(), kUnknownUrl,
       "the book is not in the library of " + dir_.path()},
      {"a book without a fetched chapter", dir_.path(), kNothingFetchedUrl, "nothing to export of 空"},
      {"a directory without a library", withoutLibrary.path(), kDownloadedUrl, ""},
  };
  for (const Case& c : cases) {
    const Result<BookExport> exported = exportLibraryBook({c.directory, c.url, ExportFormat::epub});
    ASSERT_FALSE(exported.isOk()) << c.what;
    EXPECT_FALSE(exported.reason().empty()) << c.what;
    // rfind(prefix, 0) is 0 only when the reason starts with the prefix. An empty prefix always
    // matches, so the case without a library only needs some non-empty reason.
    EXPECT_EQ(exported.reason().rfind(c.reasonStart, 0), 0u) << c.what << ": " << exported.reason();
  }
  // The book with nothing fetched must leave no file behind.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.path()) / "空" / "空.epub"));
}

TEST_F(ExportLibraryBookTest, RefusedWhileADownloadWrites) {
  // Holding the directory lock, as a running download does, makes the export refuse at once
  // instead of waiting; the lock is held until `download` leaves scope.
  const Result<DirectoryLock> download = DirectoryLock::tryTake(dir_.path());
  ASSERT_TRUE(download.isOk()) << download.reason();
  const Result<BookExport> exported = exportLibraryBook({dir_.path(), kDownloadedUrl, ExportFormat::epub});
  ASSERT_FALSE(exported.isOk());
  EXPECT_EQ(exported.reason().rfind("a download is writing", 0), 0u) << exported.reason();
}

// An export that waits until the test lets it end.
class HeldExport {
 public:
  // Reports the source URL, then blocks until release(); the file is the request directory plus
  // "held.epub", e.g. "/books/held.epub". Each object serves one call: a second would set the same
  // promise twice, which throws.
  Result<BookExport> operator()(const ExportRequest& request) {
    requests_.set_value(request.sourceUrl);
    release_.wait();
    BookExport exported;
    exported.file = request.directory / "held.epub";
    return exported;
  }
  std::shared_future<std::string> started() const { return started_; }
  void release() { releaser_.set_value(); }

 private:
  std::promise<std::string> requests_;
  // Member order matters: each future is initialised from the promise declared just above it.
  // Sharing lets started() hand out copies.
  std::shared_future<std::string> started_ = requests_.get_future().share();
  std::promise<void> releaser_;
  std::shared_future<void> release_ = releaser_.get_future().share();
};

TEST(ExportServiceTest, OneExportAtATimeAndItsOutcomeArrivesOnTheExportThread) {
  HeldExport held;
  std::promise<std::string> outcome;
  std::thread::id finishedOn;
  bool runningWhenFinished = true;
  // The callback reads isRunning through this pointer; it is set only after construction, because
  // the lambda cannot name `exports` before it exists.
  ExportService* service = nullptr;
  ExportService exports(
      [&](const Result<BookExport>& exported) {
        finishedOn = std::this_thread::get_id();
        runningWhenFinished = service->isRunning();
        outcome.set_value(exported.isOk() ? exported->file.string() : exported.reason());
      },
      [&held](const ExportRequest& request) { return held(request); });
  service = &exports;

  EXPECT_FALSE(exports.isRunning());
  ASSERT_EQ(exports.start({"/books", kDownloadedUrl, ExportFormat::epub}), ExportStart::started);
  // started() returns at once. Waiting here until the export thread is inside the export makes
  // isRunning true, so the next start reports busy instead of queuing.
  EXPECT_EQ(held.started().get(), kDownloadedUrl);
  EXPECT_TRUE(exports.isRunning());
  EXPECT_EQ(exports.start({"/books", kUnknownUrl, ExportFormat::txtUtf8}), ExportStart::busy);
  held.release();
  // Waiting on the outcome orders the callback's writes to finishedOn and runningWhenFinished
  // before they are read here.
  EXPECT_EQ(outcome.get_future().get(), "/books/held.epub");
  EXPECT_NE(finishedOn, std::this_thread::get_id());
  EXPECT_FALSE(runningWhenFinished) << "the service is free for the next export once it says how one went";
}

TEST(ExportServiceTest, TakesTheNextExportOnceOneHasEnded) {
  std::promise<void> first;
  std::promise<void> second;
  int finished = 0;
  ExportService exports([&](const Result<BookExport>&) { (++finished == 1 ? first : second).set_value(); },
                        [](const ExportRequest&) -> Result<BookExport> { return Status::failure("no library"); });
  ASSERT_EQ(exports.start({"/books", kDownloadedUrl, ExportFormat::epub}), ExportStart::started);
  first.get_future().wait();
  // The second start comes only after the first outcome has arrived, so it must start, not be
  // busy.
  ASSERT_EQ(exports.start({"/books", kDownloadedUrl, ExportFormat::epub}), ExportStart::started);
  second.get_future().wait();
  // `finished` is written on the export thread; the two waits order both increments before this
  // read.
  EXPECT_EQ(finished, 2);
}

}  // namespace
}  // namespace nc::testing
