/*
 * Tests queryInstalledUpdates against a small dpkg status file written for each test, and against
 * the system's own database. It lists the names of packages whose status is "install ok
 * installed", each once and in file order, replacing whatever the list held, and returns that
 * count.
 */
#include "web/installed_updates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace nc {
namespace {

class InstalledUpdatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name in the path keep concurrent runs, and tests within one run,
    // from sharing a file.
    path_ = std::filesystem::temp_directory_path() / ("dpkg-status-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Records are separated by blank lines, but the last one has none, so a record must also end
    // at end of file. The two libc6 records differ only in architecture.
    std::ofstream(path_) << "Package: curl\nStatus: install ok installed\nVersion: 1\n\n"
                            "Package: removed-tool\nStatus: deinstall ok config-files\n\n"
                            "Package: half-done\nStatus: install ok half-installed\n\n"
                            "Package: libc6\nStatus: install ok installed\nArchitecture: amd64\n\n"
                            "Package: libc6\nStatus: install ok installed\nArchitecture: i386\n\n"
                            "Package: libssl3\nStatus: install ok installed\n";
  }
  void TearDown() override { std::filesystem::remove(path_); }

  std::filesystem::path path_;
};

TEST_F(InstalledUpdatesTest, ListsInstalledPackagesInOrder) {
  std::vector<Text> list = {Text("stale")};
  // The stale entry is gone, and libc6 appears once despite having two records. removed-tool and
  // half-done are left out because they are not fully installed.
  EXPECT_EQ(queryInstalledUpdates(list, Text(), false, path_), 3);
  EXPECT_EQ(list, (std::vector<Text>{Text("curl"), Text("libc6"), Text("libssl3")}));
}

TEST_F(InstalledUpdatesTest, FilterFindsOnlyTheNamedPackage) {
  std::vector<Text> list;
  EXPECT_EQ(queryInstalledUpdates(list, Text("libssl3"), true, path_), 1);
  EXPECT_EQ(list, std::vector<Text>{Text("libssl3")});
  EXPECT_EQ(queryInstalledUpdates(list, Text("libc6"), true, path_), 1);
  EXPECT_EQ(list, std::vector<Text>{Text("libc6")});
  // Names present with another status count as absent, and each miss leaves the list empty.
  for (const char* absent : {"removed-tool", "half-done", "nothing-like-it"}) {
    EXPECT_EQ(queryInstalledUpdates(list, Text(absent), true, path_), 0) << absent;
    EXPECT_TRUE(list.empty());
  }
}

// A missing file gives a count of 0 and an empty list rather than an error.
TEST_F(InstalledUpdatesTest, MissingDatabaseEmptiesTheList) {
  std::vector<Text> list = {Text("stale")};
  EXPECT_EQ(queryInstalledUpdates(list, Text("curl"), true, "/nonexistent/status"), 0);
  EXPECT_TRUE(list.empty());
}

TEST(InstalledUpdatesSystemTest, ThisSystemsDatabase) {
  if (!std::filesystem::exists(kDpkgStatusPath)) GTEST_SKIP() << "no dpkg status database here";
  std::vector<Text> all;
  int count = queryInstalledUpdates(all, Text(), false);
  EXPECT_GT(count, 0);
  EXPECT_EQ(static_cast<std::size_t>(count), all.size());
  std::vector<Text> dpkg;
  // The dpkg package is installed wherever its database exists, which makes it a name that must
  // match exactly once.
  EXPECT_EQ(queryInstalledUpdates(dpkg, Text("dpkg"), true), 1);  // the database's own keeper
}

}  // namespace
}  // namespace nc
