/*
 * Tests DownloadDispatcher against a fake site serving one three-chapter book. start either
 * refuses, with a Status that startOutcome maps to a reason, or begins a download in the
 * background. waitFinished waits for it with a bound, and lastSummary then holds its counts. stop
 * cancels a running download and is harmless when nothing runs. The tests cover refusals that
 * happen before any thread or request, pool sizing in pooled mode, reruns that find chapters on
 * disk, pushback lowering concurrency, and chapter links off the site. parseThreadCount is checked
 * separately.
 */
#include "download/download_dispatcher.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "download/directory_lock.h"
#include "pool/thread_pool.h"
#include "tests/download/fake_site.h"
#include "tests/download/temp_dir.h"
#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::chrono_literals;
using testing::chapterPage;
using testing::indexPage;
using testing::listDirectory;

// Upper bound for each waitFinished, so a hung download fails the test instead of blocking it.
constexpr auto kWait = 20s;

TEST(ParseThreadCountTest, ReadsDecimalTextLikeAnEditBox) {
  // Leading spaces and a sign are accepted, and digits stop at the first other character, so
  // "12abc" gives 12 and "0x10" gives 0. Text with no digits gives 0, and values beyond int are
  // clamped to INT_MAX or INT_MIN.
  const std::pair<const char*, int> cases[] = {{"5", 5},
                                               {"10", 10},
                                               {"", 0},
                                               {"abc", 0},
                                               {" 7", 7},
                                               {"-3", -3},
                                               {"12abc", 12},
                                               {"+4", 4},
                                               {"0x10", 0},
                                               {"99999999999", 2147483647},
                                               {"-99999999999", -2147483647 - 1}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseThreadCount(Text(text)), expected) << text;
}

class DownloadDispatcherTest : public ::testing::Test {
 protected:
  DownloadDispatcherTest() {
    // The index page declares 3 chapters and links three pages, each holding one line, "x".
    site_.setPage("/b/", indexPage("3", {"/b/1", "/b/2", "/b/3"}));
    for (int i = 1; i <= 3; ++i) site_.setPage("/b/" + std::to_string(i), chapterPage(std::to_string(i), {"x"}));
    books_.appendRow({Text(site_.origin() + "/b/"), {}, utf8ToText("书"), {}});
  }
  DispatcherOptions options() {
    DispatcherOptions options;
    options.site.origin = site_.origin();
    // Keeps the pause between retries short, so the retried pages in the pushback test do not slow
    // the suite.
    options.site.retry.pause = 1ms;
    return options;
  }
  DownloadRequest request(ThreadMode mode) {
    DownloadRequest request;
    request.directory = dir_.path();
    request.mode = mode;
    return request;
  }

  testing::FakeSite site_;
  testing::TempDir dir_;
  ThreadPool pool_;
  BookList books_;
};

TEST_F(DownloadDispatcherTest, RefusesWithoutAThreadModeOrADirectory) {
  DownloadDispatcher dispatcher(books_, pool_, options());
  EXPECT_EQ(startOutcome(dispatcher.start(request(ThreadMode::none))), DownloadStart::noThreadMode);
  DownloadRequest noDirectory = request(ThreadMode::pooled);
  noDirectory.directory.clear();
  EXPECT_EQ(startOutcome(dispatcher.start(noDirectory)), DownloadStart::noDirectory);
  // Both refusals happen before a pool is created or the site is contacted.
  EXPECT_EQ(pool_.threadCount(), 0);
  EXPECT_TRUE(site_.log().empty());
}

TEST_F(DownloadDispatcherTest, AnotherWriterOfTheDirectoryIsRefusedAndAKilledOnesLeftoversRemoved) {
  DownloadDispatcher dispatcher(books_, pool_, options());
  {
    // Holding the lock here plays the other writer; leaving the block releases it before the
    // second start.
    const Result<DirectoryLock> otherWriter = DirectoryLock::tryTake(dir_.path());
    ASSERT_TRUE(otherWriter.isOk()) << otherWriter.reason();
    EXPECT_EQ(startOutcome(dispatcher.start(request(ThreadMode::single))), DownloadStart::directoryInUse);
    EXPECT_TRUE(site_.log().empty());
  }
  std::filesystem::create_directory(dir_.path() + "/书");
  { std::ofstream(dir_.path() + "/书/.nc-part-4242-0") << "half a chapter"; }
  ASSERT_EQ(startOutcome(dispatcher.start(request(ThreadMode::single))), DownloadStart::started);
  ASSERT_TRUE(dispatcher.waitFinished(kWait));
  EXPECT_EQ(listDirectory(dir_.path() + "/书"), (std::vector<std::string>{"1.txt", "2.txt", "3.txt"}));
}

TEST_F(DownloadDispatcherTest, ALibraryThatCannotBeOpenedRefusesTheDownloadAndIsLeftAlone) {
  const std::string file = dir_.path() + "/.novel-library.sqlite";
  { std::ofstream(file) << "not a database"; }
  DownloadDispatcher dispatcher(books_, pool_, options());
  const Status refused = dispatcher.start(request(ThreadMode::single));
  EXPECT_EQ(startOutcome(refused), DownloadStart::libraryUnavailable);
  EXPECT_NE(refused.reason().find("not a database"), std::string::npos) << refused.reason();
  EXPECT_TRUE(site_.log().empty());
  EXPECT_EQ(testing::readFile(file), "not a database");
}

TEST_F(DownloadDispatcherTest, ARerunOfTheSameDirectoryFetchesNothingAgain) {
  DownloadDispatcher dispatcher(books_, pool_, options());
  // The second run finds every chapter on disk, so /b/1 is requested only once and the last
  // summary counts all 3 as already there.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(startOutcome(dispatcher.start(request(ThreadMode::pooled))), DownloadStart::started);
    ASSERT_TRUE(dispatcher.waitFinished(kWait));
  }
  EXPECT_EQ(site_.hits("/b/1"), 1u);
  EXPECT_EQ(dispatcher.lastSummary()->chaptersAlreadyThere, 3u);
}

TEST_F(DownloadDispatcherTest, SingleThreadModeDownloadsInTheBackground) {
  DownloadDispatcher dispatcher(books_, pool_, options());
  ASSERT_EQ(startOutcome(dispatcher.start(request(ThreadMode::single))), DownloadStart::started);
  ASSERT_TRUE(dispatcher.waitFinished(kWait));
  EXPECT_EQ(listDirectory(dir_.path() + "/书").size(), 3u);
  ASSERT_TRUE(dispatcher.lastSummary().has_value());
  EXPECT_EQ(dispatcher.lastSummary()->chaptersWritten, 3u);
  // Single mode downloads without the pool, so no pool thread is ever created.
  EXPECT_EQ(pool_.threadCount(), 0);
}

TEST_F(DownloadDispatcherTest, PooledModeCreatesThePoolFromTheRequest) {
  DownloadRequest pooled = request(ThreadMode::pooled);
  // A maximum below the minimum: the pool is created with 5 as both bounds.
  pooled.minThreads = 5;
  pooled.maxThreads = 3;
  DownloadDispatcher dispatcher(books_, pool_, options());
  ASSERT_EQ(startOutcome(dispatcher.start(pooled)), DownloadStart::started);
  ASSERT_TRUE(dispatcher.waitFinished(kWait));
  EXPECT_EQ(pool_.maxThreads(), 5);  // a maximum below the minimum is raised
  EXPECT_GE(pool_.threadCount(), 5);
  EXPECT_EQ(listDirectory(dir_.path() + "/书").size(), 3u);
}

TEST_F(DownloadDispatcherTest, OneDownloadAtATimeAndStopAbortsIt) {
  // Chapter 2 is delayed, and the loop below waits until it has been requested, so the download is
  // certainly running when the second start is refused.
  site_.setDelay("/b/2", 10s);
  DownloadDispatcher dispatcher(books_, pool_, options());
  ASSERT_EQ(startOutcome(dispatcher.start(request(ThreadMode::single))), DownloadStart::started);
  while (site_.hits("/b/2") == 0) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(startOutcome(dispatcher.start(request(ThreadMode::single))), DownloadStart::alreadyRunning);
  dispatcher.stop();
  EXPECT_FALSE(dispatcher.isRunning());
  ASSERT_TRUE(dispatcher.lastSummary().has_value());
  EXPECT_TRUE(dispatcher.lastSummary()->stopped);
  // Chapter 2 was still being fetched when stopped, so only chapter 1's file exists, and single
  // mode never reached chapter 3.
  EXPECT_EQ(listDirectory(dir_.path() + "/书"), std::vector<std::string>{"1.txt"});  // nothing partial
  EXPECT_EQ(site_.hits("/b/3"), 0u);
  dispatcher.stop();  // nothing running: nothing happens
  EXPECT_FALSE(dispatcher.isRunning());
}

TEST_F(DownloadDispatcherTest, StopInPooledMode) {
  // All three chapters are delayed. Once /b/3 has been requested all three are in flight, so a
  // stop must leave the book directory empty.
  for (int i = 1; i <= 3; ++i) site_.setDelay("/b/" + std::to_string(i), 10s);
  DownloadDispatcher dispatcher(books_, pool_, options());
  ASSERT_EQ(startOutcome(dispatcher.start(request(ThreadMode::pooled))), DownloadStart::started);
  while (site_.hits("/b/3") == 0) std::this_thread::sleep_for(5ms);
  dispatcher.stop();
  EXPECT_FALSE(dispatcher.isRunning());
  EXPECT_TRUE(dispatcher.lastSummary()->stopped);
  EXPECT_TRUE(listDirectory(dir_.path() + "/书").empty());
}

TEST_F(DownloadDispatcherTest, ThreadCountsAreBoundedAndBothFollowTheRequestOnALaterDownload) {
  DownloadDispatcher dispatcher(books_, pool_, options());
  // Both requests are refused as too many threads before any pool is created or request sent.
  for (const auto& [minimum, maximum] : {std::pair{2000, 2000}, std::pair{5, INT_MAX}}) {
    DownloadRequest tooMany = request(ThreadMode::pooled);
    tooMany.minThreads = minimum;
    tooMany.maxThreads = maximum;
    EXPECT_EQ(startOutcome(dispatcher.start(tooMany)), DownloadStart::tooManyThreads);
  }
  EXPECT_EQ(pool_.threadCount(), 0);
  EXPECT_TRUE(site_.log().empty());
  // A later request with both bounds 4 and then 2 sets the pool to that size each time, lowering
  // it as well as raising it.
  for (const int threads : {4, 2}) {
    DownloadRequest pooled = request(ThreadMode::pooled);
    pooled.minThreads = threads;
    pooled.maxThreads = threads;
    ASSERT_EQ(startOutcome(dispatcher.start(pooled)), DownloadStart::started);
    ASSERT_TRUE(dispatcher.waitFinished(kWait));
    EXPECT_EQ(pool_.threadCount(), threads);
    EXPECT_EQ(pool_.maxThreads(), threads);
  }
}

TEST_F(DownloadDispatcherTest, PushbackIsCountedAndLowersThePooledConcurrency) {
  // Each chapter fails twice before succeeding, so 3 chapters give 6 pushbacks. Concurrency must
  // drop at least once, to somewhere between 1 and 3.
  for (int i = 1; i <= 3; ++i) site_.failFirst("/b/" + std::to_string(i), 2);  // 503 twice each
  DownloadRequest pooled = request(ThreadMode::pooled);
  pooled.minThreads = 4;
  pooled.maxThreads = 4;
  DownloadDispatcher dispatcher(books_, pool_, options());
  ASSERT_EQ(startOutcome(dispatcher.start(pooled)), DownloadStart::started);
  ASSERT_TRUE(dispatcher.waitFinished(kWait));
  const DownloadSummary summary = *dispatcher.lastSummary();
  EXPECT_EQ(summary.chaptersWritten, 3u);
  EXPECT_EQ(summary.pushbacks, 6u);
  EXPECT_GE(summary.concurrencyDecreases, 1u);
  EXPECT_LT(summary.lowestConcurrency, 4);
  EXPECT_GE(summary.lowestConcurrency, 1);
}

TEST_F(DownloadDispatcherTest, ChapterLinksOffTheSiteAreSkippedCountedAndReported) {
  testing::FakeSite elsewhere;
  // Takes the second server's port from the text after the last ':' of its origin.
  const std::string otherPort = elsewhere.origin().substr(elsewhere.origin().rfind(':') + 1);
  elsewhere.setPage("/x", chapterPage("not the site's", {"planted"}));
  // The middle link is made to point at the second server; the test checks that server never
  // receives a request.
  site_.setPage("/b/", indexPage("3", {"/b/1", "@127.0.0.1:" + otherPort + "/x", "/b/3"}));
  // Keeps the last BookStartedEvent, which reports the chapters accepted and the links refused.
  struct Observer : DownloadObserver {
    void bookStarted(const BookStartedEvent& event) override { started = event; }
    BookStartedEvent started;
  } observer;
  DispatcherOptions withObserver = options();
  withObserver.observer = &observer;
  DownloadDispatcher dispatcher(books_, pool_, withObserver);
  ASSERT_EQ(startOutcome(dispatcher.start(request(ThreadMode::single))), DownloadStart::started);
  ASSERT_TRUE(dispatcher.waitFinished(kWait));
  EXPECT_TRUE(elsewhere.log().empty());
  EXPECT_EQ(listDirectory(dir_.path() + "/书"), (std::vector<std::string>{"1.txt", "3.txt"}));
  EXPECT_EQ(observer.started.chapters, 2u);
  EXPECT_EQ(observer.started.linksRefused, 1u);
  EXPECT_NE(observer.started.refusal.find("@127.0.0.1:" + otherPort + "/x"), std::string::npos);
  EXPECT_EQ(dispatcher.lastSummary()->linksRefused, 1u);
  // A refused link is counted and reported, but it does not make the summary a failure.
  EXPECT_FALSE(dispatcher.lastSummary()->anyFailure());
}

}  // namespace
}  // namespace nc
