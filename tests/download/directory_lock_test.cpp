/*
 * Tests DirectoryLock. tryTake allows one holder per directory, whether the second taker is in the
 * same process or in a forked child. The lock is freed when the Result holding it is destroyed. A
 * missing directory fails with a status that isHeldByAnother does not treat as contention.
 * removeLeftoverTemporaries deletes only ".nc-part-" files directly inside the given directory and
 * returns how many it removed.
 */
#include "download/directory_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/download/temp_dir.h"

namespace nc {
namespace {

// The child's exit code is the only channel back; any other code, or an abnormal exit, reads as
// not locked.
constexpr int kChildFoundItInUse = 3;

// Whether another process finds the directory locked.
bool lockedForAnotherProcess(const std::string& directory) {
  // The forked child tries the lock from a separate process, which is how a second program would
  // meet it.
  const pid_t child = ::fork();
  if (child == 0) {
    const Result<DirectoryLock> lock = DirectoryLock::tryTake(directory);
    ::_exit(!lock.isOk() && DirectoryLock::isHeldByAnother(lock.status()) ? kChildFoundItInUse : 0);
  }
  // _exit ends the child without running atexit handlers, so the child's copy of the test state is
  // not torn down a second time.
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == kChildFoundItInUse;
}

TEST(DirectoryLockTest, OneWriterAtATimeInThisProcessAndOthers) {
  testing::TempDir dir;
  {
    const Result<DirectoryLock> first = DirectoryLock::tryTake(dir.path());
    ASSERT_TRUE(first.isOk()) << first.reason();
    const Result<DirectoryLock> second = DirectoryLock::tryTake(dir.path());
    ASSERT_FALSE(second.isOk());
    EXPECT_TRUE(DirectoryLock::isHeldByAnother(second.status())) << second.reason();
    EXPECT_TRUE(lockedForAnotherProcess(dir.path()));
  }
  // first and second went out of scope with the block, which releases the lock.
  EXPECT_FALSE(lockedForAnotherProcess(dir.path()));  // released with its holder
  EXPECT_TRUE(DirectoryLock::tryTake(dir.path()).isOk());
  const Result<DirectoryLock> missing = DirectoryLock::tryTake(dir.path() + "/missing");
  ASSERT_FALSE(missing.isOk());
  // A missing directory fails too, but callers can tell it apart from a directory in use.
  EXPECT_FALSE(DirectoryLock::isHeldByAnother(missing.status())) << missing.reason();
}

// Only the directory itself: a book's directory is cleared when that book starts.
TEST(DirectoryLockTest, LeftoverTemporariesAreRemovedAndNothingElse) {
  testing::TempDir dir;
  const std::string book = dir.path() + "/书";
  std::filesystem::create_directory(book);
  for (const std::string& path : {dir.path() + "/.nc-part-1-0", book + "/.nc-part-99-7", book + "/一.txt",
                                  dir.path() + "/.novel-library.sqlite"}) {
    std::ofstream(path) << "x";
  }
  // Only the temporary at the top level goes. The book's own temporary, its chapter and the
  // library file stay.
  EXPECT_EQ(removeLeftoverTemporaries(dir.path()), 1u);
  EXPECT_EQ(testing::listDirectory(dir.path()), (std::vector<std::string>{".novel-library.sqlite", "书"}));
  EXPECT_EQ(testing::listDirectory(book), (std::vector<std::string>{".nc-part-99-7", "一.txt"}));
  EXPECT_EQ(removeLeftoverTemporaries(book), 1u);
  EXPECT_EQ(testing::listDirectory(book), std::vector<std::string>{"一.txt"});
}

}  // namespace
}  // namespace nc
