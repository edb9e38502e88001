// The command line run again over a download directory: after the site published more
// chapters only those are fetched, and chapter files deleted or edited since come back byte for
// byte, in both thread modes and with the merged file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#include "tests/e2e/cli_process.h"
#include "tests/e2e/demo_fixture.h"

namespace nc {
namespace {

using testing::CliRun;
using testing::runCli;

constexpr int kSortId = 1;
constexpr std::size_t kBooks = 3;
constexpr int kChaptersPerBook = 6;

struct RerunMode {
  const char* name;
  std::vector<std::string> arguments;
  bool merged;
};

// Test names and failure messages show the mode by its name.
void PrintTo(const RerunMode& mode, std::ostream* out) {
  *out << mode.name;
}

class RerunE2eTest : public ::testing::TestWithParam<RerunMode> {
 protected:
  static demo::SiteOptions siteOptions() {
    demo::SiteOptions options = testing::smallSite();
    options.content.hostileTitles = false;
    options.content.chaptersPerBook = kChaptersPerBook;
    return options;
  }

  void SetUp() override {
    site_ = testing::startDemoSite(siteOptions());
    BookList books;
    testing::appendListing(books, *site_, kSortId, kBooks);
    list_ = testing::writeBookList(books, temp_.path() + "/list.tsv");
    const CliRun first = download();
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    ASSERT_EQ(testing::filesBelow(dir_), expected());
  }

  CliRun download() { return run({"--list", list_}); }

  // The download command over the directory with `books` (a list, or none for an update).
  CliRun run(std::vector<std::string> books) {
    std::vector<std::string> arguments{"download", "--dir", dir_, "--retry-pause", "1"};
    arguments.insert(arguments.end(), books.begin(), books.end());
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    return runCli(site_->origin(), arguments);
  }

  // The site again on its port, every book with `added` more chapters.
  void growSite(int added, std::map<int, int> grownBooks = {}) {
    const int port = site_->port();
    site_->stop();
    demo::SiteOptions grown = siteOptions();
    grown.content.addedChapters = added;
    grown.content.grownBooks = std::move(grownBooks);
    site_ = testing::restartDemoSite(grown, port);
    ASSERT_TRUE(site_);
  }

  std::uint64_t indexRequests() const { return site_->stats().requests[static_cast<int>(demo::RequestKind::index)]; }

  std::map<std::string, std::string> expected() const {
    return testing::expectedFiles(*site_, kSortId, kBooks, GetParam().merged);
  }

  std::uint64_t chapterRequests() const {
    return site_->stats().requests[static_cast<int>(demo::RequestKind::chapter)];
  }

  testing::TempDir temp_;
  const std::string dir_ = temp_.path() + "/books";
  std::string list_;
  std::unique_ptr<demo::NovelSiteServer> site_;
};

TEST_P(RerunE2eTest, AfterTheSiteGrewOnlyTheNewChaptersAreFetched) {
  constexpr int kAdded = 2;  // every book
  constexpr int kGrown = 3;  // the second book, more again
  const int grownBook = site_->content().listing(kSortId, 1)[1].bookId;
  growSite(kAdded, {{grownBook, kGrown}});
  if (HasFatalFailure()) return;

  const CliRun update = download();
  EXPECT_EQ(update.exitCode, 0) << update.errors;
  const long added = static_cast<long>(kBooks) * kAdded + kGrown;
  EXPECT_EQ(chapterRequests(), static_cast<std::uint64_t>(added));
  EXPECT_EQ(site_->stats().requests[static_cast<int>(demo::RequestKind::index)], kBooks);
  const testing::DownloadCounts counts = testing::summaryCounts(update.output);
  EXPECT_EQ(counts.written, added);
  EXPECT_EQ(counts.alreadyThere, static_cast<long>(kBooks) * kChaptersPerBook);
  EXPECT_EQ(testing::filesBelow(dir_), expected());

  const CliRun status = runCli(site_->origin(), {"status", "--dir", dir_});
  EXPECT_EQ(status.exitCode, 0);
  const testing::StatusReport report = testing::parseStatus(status.output);
  ASSERT_EQ(report.books.size(), kBooks) << status.output;
  EXPECT_EQ(report.books[0].counts, "8/0/8");
  EXPECT_EQ(report.books[1].counts, "11/0/11");
  EXPECT_EQ(report.books[2].counts, "8/0/8");
}

// Without a list the library's books are updated: with --book only those, then all the rest.
TEST_P(RerunE2eTest, AnUpdateWithoutAListFetchesTheNewChaptersOfTheLibrarysBooks) {
  constexpr int kAdded = 2;
  const demo::ListingEntry second = site_->content().listing(kSortId, 1)[1];
  growSite(kAdded);
  if (HasFatalFailure()) return;

  const CliRun one = run({"--book", second.title});
  EXPECT_EQ(one.exitCode, 0) << one.errors;
  EXPECT_EQ(indexRequests(), 1u);
  EXPECT_EQ(chapterRequests(), static_cast<std::uint64_t>(kAdded));
  EXPECT_EQ(testing::summaryCounts(one.output).written, kAdded);
  EXPECT_EQ(one.output.rfind(second.title + "\t", 0), 0u) << one.output;

  const CliRun all = run({});
  EXPECT_EQ(all.exitCode, 0) << all.errors;
  EXPECT_EQ(indexRequests(), 1u + kBooks);
  EXPECT_EQ(chapterRequests(), static_cast<std::uint64_t>(kAdded) * kBooks);
  const testing::DownloadCounts counts = testing::summaryCounts(all.output);
  EXPECT_EQ(counts.written, static_cast<long>(kAdded) * (kBooks - 1));
  EXPECT_EQ(counts.alreadyThere, static_cast<long>(kChaptersPerBook) * kBooks + kAdded);
  EXPECT_EQ(testing::filesBelow(dir_), expected());

  const CliRun unknown = run({"--book", "no such book"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.errors.find("no book titled no such book in the library of " + dir_), std::string::npos)
      << unknown.errors;
}

// --first and --last take part of each book: an update of the newest chapters only, then an
// export of them beside the whole book.
TEST_P(RerunE2eTest, AChapterRangeUpdatesAndExportsOnlyItsChapters) {
  constexpr int kAdded = 3;  // chapters 7-9 of every book
  growSite(kAdded);
  if (HasFatalFailure()) return;

  const CliRun update = run({"--first", "8"});
  EXPECT_EQ(update.exitCode, 0) << update.errors;
  EXPECT_EQ(chapterRequests(), 2u * kBooks);
  EXPECT_EQ(testing::summaryCounts(update.output).written, 2L * kBooks);

  const CliRun exported = runCli(site_->origin(), {"export", "--dir", dir_, "--format", "txt-utf8", "--first", "8"});
  EXPECT_EQ(exported.exitCode, 0) << exported.errors;
  const demo::ListingEntry first = site_->content().listing(kSortId, 1)[0];
  const std::string part = testing::readFile(dir_ + "/" + first.title + "/" + first.title + ".8-9.utf8.txt");
  EXPECT_FALSE(part.empty());
  EXPECT_EQ(exported.output.find("\t7\t"), std::string::npos) << exported.output;  // chapter 7 is not in it, not missed

  const CliRun rest = run({});
  EXPECT_EQ(rest.exitCode, 0) << rest.errors;
  EXPECT_EQ(chapterRequests(), 3u * kBooks);
  EXPECT_EQ(testing::filesBelow(dir_).size(),
            testing::expectedFiles(*site_, kSortId, kBooks, GetParam().merged).size() + kBooks);
}

// What a user (or a bad disk) may do to a file between two runs.
struct Damage {
  const char* what;
  std::function<void(const std::string& path)> apply;
};

// A deleted chapter file comes back byte for byte; one the reader edited is kept and reported,
// until --refetch-edited asks for the site's text. A merged file is made again from the library.
TEST_P(RerunE2eTest, DeletedFilesComeBackAndEditedOnesAreKeptUnlessAsked) {
  const Damage damages[] = {
      {"deleted", [](const std::string& path) { std::filesystem::remove(path); }},
      {"one byte changed, same size",
       [](const std::string& path) {
         std::string bytes = testing::readFile(path);
         bytes[bytes.size() / 2] ^= 0x01;
         std::ofstream(path, std::ios::binary) << bytes;
       }},
      {"a byte appended",
       [](const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::app) << "x"; }},
      {"emptied", [](const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::trunc); }},
  };
  // Chapter files spread over the books, or each book's merged file.
  std::vector<std::string> targets;
  for (const auto& [path, content] : expected()) targets.push_back(path);
  if (!GetParam().merged) targets = {targets[0], targets[3], targets[7], targets[kBooks * kChaptersPerBook - 1]};
  std::size_t damaged = 0;
  for (; damaged < std::size(damages) && damaged < targets.size(); ++damaged) {
    SCOPED_TRACE(damages[damaged].what);
    const std::string path = dir_ + "/" + targets[damaged];
    damages[damaged].apply(path);
    ASSERT_NE(testing::readFile(path), expected().at(targets[damaged]));
  }
  std::map<std::string, std::string> afterDamage = testing::filesBelow(dir_);

  const std::uint64_t requestsBefore = chapterRequests();
  const CliRun rerun = download();
  EXPECT_EQ(rerun.exitCode, 0) << rerun.errors;
  const long all = static_cast<long>(kBooks) * kChaptersPerBook;
  if (GetParam().merged) {
    EXPECT_EQ(testing::filesBelow(dir_), expected());
    EXPECT_EQ(chapterRequests(), requestsBefore);
    EXPECT_EQ(testing::summaryCounts(rerun.output).alreadyThere, all);
    return;
  }
  // Only the deleted file was fetched; the edited ones are as the reader left them.
  afterDamage[targets[0]] = expected().at(targets[0]);
  EXPECT_EQ(testing::filesBelow(dir_), afterDamage);
  EXPECT_EQ(chapterRequests() - requestsBefore, 1u);
  for (std::size_t edited = 1; edited < damaged; ++edited) {
    const std::string file = targets[edited].substr(targets[edited].find('/') + 1);
    EXPECT_NE(rerun.errors.find(": " + file + ": edited since it was written (--refetch-edited"), std::string::npos)
        << file << "\n"
        << rerun.errors;
  }
  EXPECT_EQ(testing::summaryCounts(rerun.output).written, 1);

  const CliRun refetched = run({"--list", list_, "--refetch-edited"});
  EXPECT_EQ(refetched.exitCode, 0) << refetched.errors;
  EXPECT_EQ(testing::filesBelow(dir_), expected());
  EXPECT_EQ(chapterRequests() - requestsBefore, static_cast<std::uint64_t>(damaged));
  EXPECT_EQ(testing::summaryCounts(refetched.output).written, static_cast<long>(damaged) - 1);
  EXPECT_EQ(testing::summaryCounts(refetched.output).alreadyThere, all - static_cast<long>(damaged) + 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, RerunE2eTest,
                         ::testing::Values(RerunMode{"single", {"--single"}, false},
                                           RerunMode{"pooled", {"--threads", "3:6"}, false},
                                           RerunMode{"pooledMerged", {"--threads", "3:6", "--merge"}, true}),
                         [](const ::testing::TestParamInfo<RerunMode>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nc
