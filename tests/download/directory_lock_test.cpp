#include "download/directory_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/download/temp_dir.h"

namespace nc {
namespace {

constexpr int kChildFoundItInUse = 3;

// Whether another process finds the directory locked.
bool lockedForAnotherProcess(const std::string& directory) {
  const pid_t child = ::fork();
  if (child == 0) {
    bool inUse = false;
    Status failure;
    const auto lock = DirectoryLock::tryTake(directory, inUse, failure);
    ::_exit(inUse ? kChildFoundItInUse : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == kChildFoundItInUse;
}

TEST(DirectoryLockTest, OneWriterAtATimeInThisProcessAndOthers) {
  testing::TempDir dir;
  bool inUse = false;
  Status failure;
  {
    auto first = DirectoryLock::tryTake(dir.path(), inUse, failure);
    ASSERT_TRUE(first.has_value()) << failure.reason();
    EXPECT_FALSE(DirectoryLock::tryTake(dir.path(), inUse, failure).has_value());
    EXPECT_TRUE(inUse);
    EXPECT_TRUE(lockedForAnotherProcess(dir.path()));
  }
  EXPECT_FALSE(lockedForAnotherProcess(dir.path()));  // released with its holder
  EXPECT_TRUE(DirectoryLock::tryTake(dir.path(), inUse, failure).has_value());
  EXPECT_FALSE(inUse);
}

TEST(DirectoryLockTest, LeftoverTemporariesAreRemovedAndNothingElse) {
  testing::TempDir dir;
  const std::string book = dir.path() + "/书";
  std::filesystem::create_directory(book);
  for (const std::string& path : {dir.path() + "/.nc-part-1-0", book + "/.nc-part-99-7", book + "/一.txt",
                                  dir.path() + "/.novel-library.sqlite"}) {
    std::ofstream(path) << "x";
  }
  EXPECT_EQ(removeLeftoverTemporaries(dir.path()), 2u);
  EXPECT_EQ(testing::listDirectory(dir.path()), (std::vector<std::string>{".novel-library.sqlite", "书"}));
  EXPECT_EQ(testing::listDirectory(book), std::vector<std::string>{"一.txt"});
}

}  // namespace
}  // namespace nc
