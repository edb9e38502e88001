// Downloads as separate processes sharing one directory: a second writer refused while the
// first runs (status reading meanwhile), and writers killed with SIGKILL at random moments of a
// download, then run again, leaving exactly what one uninterrupted run leaves. The site holds
// chapter answers at its gate, so that a run is known to be mid-download without timing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <thread>

#include "library/book_library.h"
#include "library/sqlite_database.h"
#include "tests/e2e/cli_process.h"
#include "tests/e2e/demo_fixture.h"

namespace nc {
namespace {

using namespace std::chrono_literals;
using testing::CliProcess;
using testing::CliRun;
using testing::runCli;

constexpr int kSortId = 1;

// Chapters the library of `dir` holds as written (0 while it has none).
std::size_t writtenInLibrary(const std::string& dir) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::path(dir) / BookLibrary::kFileName, error)) return 0;
  const Result<std::unique_ptr<BookLibrary>> library = BookLibrary::openForReading(dir);
  std::vector<BookTally> tallies;
  if (!library.isOk() || !(*library)->tallies(tallies).isOk()) return 0;
  std::size_t written = 0;
  for (const BookTally& tally : tallies) written += tally.written;
  return written;
}

std::vector<std::string> downloadArguments(const std::string& list, const std::string& dir,
                                           const std::vector<std::string>& mode) {
  std::vector<std::string> arguments{"download", "--list", list, "--dir", dir, "--retry-pause", "1"};
  arguments.insert(arguments.end(), mode.begin(), mode.end());
  return arguments;
}

// Waits until the site's held chapter requests reach `ready` while `run` runs; false when the run
// ended first or the wait went past kCliWait.
bool waitAtGate(demo::AnswerGate& gate, CliProcess& run,
                const std::function<bool(const demo::AnswerGate::Counts&)>& ready) {
  constexpr auto kSlice = 10ms;  // how often the run is looked at while nothing changes at the gate
  const auto deadline = std::chrono::steady_clock::now() + testing::kCliWait;
  while (run.running() && std::chrono::steady_clock::now() < deadline) {
    if (gate.waitUntil(ready, std::chrono::steady_clock::now() + kSlice)) return true;
  }
  return false;
}

TEST(DownloadProcessE2eTest, ASecondDownloadIsRefusedWhileStatusReadsAlong) {
  constexpr std::size_t kAnsweredBeforeSecond = 3;
  demo::SiteOptions options = testing::smallSite();
  options.content.hostileTitles = false;
  options.content.chaptersPerBook = 12;
  options.heldAnswers = demo::RequestKind::chapter;  // the first download cannot end until let go
  auto site = testing::startDemoSite(options);
  demo::AnswerGate& gate = site->answerGate();
  testing::TempDir temp;
  const std::string dir = temp.path() + "/books";
  BookList first, second;
  testing::appendListing(first, *site, kSortId, 1);
  testing::appendListing(second, *site, kSortId, 1, 1);  // another book, so that anything it wrote would show
  const std::string firstList = testing::writeBookList(first, temp.path() + "/first.tsv");
  const std::string secondList = testing::writeBookList(second, temp.path() + "/second.tsv");

  CliProcess writer(site->origin(), downloadArguments(firstList, dir, {"--single"}));
  ASSERT_TRUE(writer.started());
  gate.release(kAnsweredBeforeSecond);
  ASSERT_TRUE(waitAtGate(gate, writer, [](const demo::AnswerGate::Counts& counts) {
    return counts.passed == kAnsweredBeforeSecond && counts.held >= 1;
  })) << writer.errors();

  // status reads the library while the writer holds it, and sees its progress.
  testing::StatusReport during;
  const auto deadline = std::chrono::steady_clock::now() + testing::kCliWait;
  while (writer.running() && std::chrono::steady_clock::now() < deadline) {
    const CliRun status = runCli(site->origin(), {"status", "--dir", dir});
    if (status.exitCode == 0) {
      during = testing::parseStatus(status.output);
      if (during.books.size() == 1 && !during.books[0].counts.starts_with("0/")) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(during.books.size(), 1u);
  EXPECT_TRUE(during.books[0].counts.ends_with("/0/12")) << during.books[0].counts;

  const CliRun refused = runCli(site->origin(), downloadArguments(secondList, dir, {"--threads", "2:4"}));
  ASSERT_TRUE(writer.running()) << writer.errors();
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.output, "");
  EXPECT_NE(refused.errors.find("another download is writing into " + dir), std::string::npos) << refused.errors;

  gate.open();
  EXPECT_EQ(writer.wait(), 0) << writer.errors();
  EXPECT_EQ(testing::summaryCounts(writer.output()).written, 12);
  // Only the first book is there: the second download wrote nothing, in the library neither.
  EXPECT_EQ(testing::filesBelow(dir), testing::expectedFiles(*site, kSortId, 1, false));
  const CliRun after = runCli(site->origin(), {"status", "--dir", dir});
  EXPECT_EQ(after.exitCode, 0);
  const testing::StatusReport report = testing::parseStatus(after.output);
  ASSERT_EQ(report.books.size(), 1u) << after.output;
  EXPECT_EQ(report.books[0].counts, "12/0/12");
  EXPECT_EQ(report.total, "1 book, 12 chapters: 12 written, 0 failed, 0 not fetched yet");
}

// A chapter whose file is written but whose library record cannot be kept (here a row the library
// refuses) fails the run, is named on standard error with the library's reason, and is fetched
// again by the next run.
TEST(DownloadProcessE2eTest, AChapterTheLibraryCannotKeepFailsTheRunAndComesBackNextTime) {
  demo::SiteOptions options = testing::smallSite();
  options.content.hostileTitles = false;
  auto site = testing::startDemoSite(options);
  testing::TempDir temp;
  const std::string dir = temp.path() + "/books";
  BookList books;
  testing::appendListing(books, *site, kSortId, 1);
  const std::string list = testing::writeBookList(books, temp.path() + "/list.tsv");
  std::filesystem::create_directory(dir);
  auto refuseChapter2 = [&dir](const char* sql) {
    const Result<std::unique_ptr<BookLibrary>> made = BookLibrary::open(dir);  // makes the library's tables
    ASSERT_TRUE(made.isOk()) << made.reason();
    SqliteDatabase other;
    ASSERT_TRUE(other.open(std::filesystem::path(dir) / BookLibrary::kFileName).isOk());
    ASSERT_TRUE(other.execute(sql).isOk());
  };
  refuseChapter2(
      "CREATE TRIGGER refuse_chapter_2 BEFORE UPDATE OF state ON chapters "
      "WHEN NEW.position = 2 AND NEW.state = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END;");

  const CliRun first = runCli(site->origin(), downloadArguments(list, dir, {"--threads", "2:4"}));
  EXPECT_EQ(first.exitCode, 1) << first.errors;
  const testing::DownloadCounts firstCounts = testing::summaryCounts(first.output);
  EXPECT_EQ(firstCounts.written, 5);
  EXPECT_EQ(firstCounts.failed, 1);
  EXPECT_NE(first.errors.find(": chapter 2 " + site->origin()), std::string::npos) << first.errors;
  EXPECT_NE(first.errors.find("cannot keep the record of chapter 2: refused"), std::string::npos) << first.errors;
  EXPECT_EQ(first.errors.find("merged file"), std::string::npos) << first.errors;

  refuseChapter2("DROP TRIGGER refuse_chapter_2;");
  const CliRun second = runCli(site->origin(), downloadArguments(list, dir, {"--threads", "2:4"}));
  EXPECT_EQ(second.exitCode, 0) << second.errors;
  const testing::DownloadCounts secondCounts = testing::summaryCounts(second.output);
  EXPECT_EQ(secondCounts.written, 1);
  EXPECT_EQ(secondCounts.alreadyThere, 5);
  EXPECT_EQ(testing::filesBelow(dir), testing::expectedFiles(*site, kSortId, 1, false));
}

struct KillMode {
  const char* name;
  std::vector<std::string> arguments;
  bool merged;
  std::uint32_t seed;  // of the kill moments
};

// Test names and failure messages show the mode by its name.
void PrintTo(const KillMode& mode, std::ostream* out) {
  *out << mode.name;
}

class KillLoopE2eTest : public ::testing::TestWithParam<KillMode> {};

TEST_P(KillLoopE2eTest, KilledAtRandomMomentsThenRunAgainGivesTheFilesOfOneRun) {
  constexpr int kKills = 10;
  constexpr std::size_t kBooks = 3;
  constexpr int kChaptersPerBook = 12;
  constexpr int kMostAnswersPerRun = 6;
  constexpr int kMostDelayUs = 20000;
  const KillMode& mode = GetParam();
  demo::SiteOptions options = testing::smallSite();
  options.content.hostileTitles = false;  // names do not depend on the order chapters arrive in
  options.content.chaptersPerBook = kChaptersPerBook;
  auto site = testing::startDemoSite(options);
  const int port = site->port();
  testing::TempDir temp;
  BookList books;
  testing::appendListing(books, *site, kSortId, kBooks);
  const std::string list = testing::writeBookList(books, temp.path() + "/list.tsv");
  const std::string reference = temp.path() + "/reference";
  const std::string dir = temp.path() + "/books";

  // One uninterrupted run gives the files to end with.
  const CliRun whole = runCli(site->origin(), downloadArguments(list, reference, mode.arguments));
  ASSERT_EQ(whole.exitCode, 0) << whole.errors;
  const auto expected = testing::expectedFiles(*site, kSortId, kBooks, mode.merged);
  ASSERT_EQ(testing::filesBelow(reference), expected);

  // Each run is killed while the site holds one of its chapter requests unanswered, so that it is
  // mid-download whatever the machine's speed: after the site has let a random number of chapter
  // answers through, and a random moment more (while those chapters are written or recorded, or
  // between them). A run told to die before any chapter answer dies at a random moment of its start
  // (lock, library, index pages) instead. Every answer let through writes at most one chapter, so
  // letting fewer through than there are chapters leaves every run work to do. The first run is
  // killed only once the library holds a chapter, so that some work of a killed run is there to keep.
  std::mt19937 random(mode.seed);
  std::uniform_int_distribution<int> answersBeforeKill(-1, kMostAnswersPerRun);
  std::uniform_int_distribution<int> delayUs(0, kMostDelayUs);
  std::size_t answersLeft = kBooks * kChaptersPerBook - 1;
  options.heldAnswers = demo::RequestKind::chapter;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int drawn = answersBeforeKill(random);
    const int answers = round == 0 ? std::max(drawn, 1) : drawn;
    const auto delay = std::chrono::microseconds(delayUs(random));
    // A site of its own for each run: requests of the killed run still on their way cannot be
    // taken for the next run's.
    site.reset();
    site = testing::restartDemoSite(options, port);
    ASSERT_NE(site, nullptr);
    demo::AnswerGate& gate = site->answerGate();
    CliProcess run(site->origin(), downloadArguments(list, dir, mode.arguments));
    ASSERT_TRUE(run.started());
    if (answers >= 0) {
      const std::size_t letThrough = std::min(static_cast<std::size_t>(answers), answersLeft);
      answersLeft -= letThrough;
      gate.release(letThrough);
      ASSERT_TRUE(waitAtGate(gate, run, [letThrough](const demo::AnswerGate::Counts& counts) {
        return counts.passed == letThrough && counts.held >= 1;
      })) << run.errors();
      const auto deadline = std::chrono::steady_clock::now() + testing::kCliWait;
      while (round == 0 && writtenInLibrary(dir) == 0 && run.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
      }
    }
    std::this_thread::sleep_for(delay);
    run.killNow();
    EXPECT_EQ(run.exitCode(), CliProcess::kKilled) << run.errors();
    if (!std::filesystem::exists(dir)) continue;
    // Whenever the kill came, a file under its own name is whole: the one it is meant to be.
    for (const auto& [path, content] : testing::filesBelow(dir)) {
      if (std::filesystem::path(path).filename().string().starts_with(kTemporaryFilePrefix)) continue;
      const auto meant = expected.find(path);
      ASSERT_NE(meant, expected.end()) << path;
      EXPECT_EQ(content, meant->second) << path;
    }
  }

  options.heldAnswers.reset();
  site.reset();
  site = testing::restartDemoSite(options, port);
  ASSERT_NE(site, nullptr);
  const CliRun last = runCli(site->origin(), downloadArguments(list, dir, mode.arguments));
  EXPECT_EQ(last.exitCode, 0) << last.errors;
  const testing::DownloadCounts counts = testing::summaryCounts(last.output);
  EXPECT_EQ(counts.failed, 0);
  EXPECT_GT(counts.alreadyThere, 0);  // what the killed runs had written, or kept, stayed
  EXPECT_EQ(counts.written + counts.alreadyThere, static_cast<long>(kBooks) * kChaptersPerBook);
  EXPECT_EQ(testing::filesBelow(dir), testing::filesBelow(reference));
  EXPECT_EQ(testing::temporariesBelow(dir), std::vector<std::string>{});
  const CliRun status = runCli(site->origin(), {"status", "--dir", dir});
  EXPECT_EQ(status.exitCode, 0);
  const testing::StatusReport report = testing::parseStatus(status.output);
  ASSERT_EQ(report.books.size(), kBooks) << status.output;
  const std::string chapters = std::to_string(kChaptersPerBook);
  for (const testing::StatusBook& book : report.books) {
    EXPECT_EQ(book.counts, chapters + "/0/" + chapters) << book.title;
  }
  EXPECT_EQ(report.total, "3 books, 36 chapters: 36 written, 0 failed, 0 not fetched yet");
}

INSTANTIATE_TEST_SUITE_P(Modes, KillLoopE2eTest,
                         ::testing::Values(KillMode{"pooled", {"--threads", "3:6"}, false, 11},
                                           KillMode{"single", {"--single"}, false, 12},
                                           KillMode{"pooledMerged", {"--threads", "3:6", "--merge"}, true, 13}),
                         [](const ::testing::TestParamInfo<KillMode>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nc
