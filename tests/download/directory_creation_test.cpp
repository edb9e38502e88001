/*
 * Exercises createDirectories and isDirectory inside a temporary root. Missing parents are
 * created, names outside code page 936 are used byte for byte, and paths that already exist
 * (including a trailing separator and "/") succeed. A relative path resolves against the working
 * directory. A regular file in the path fails with a reason that names the path and the system's
 * message.
 */
#include "download/directory_creation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/download/temp_dir.h"

namespace nc {
namespace {

namespace fs = std::filesystem;

class DirectoryCreationTest : public ::testing::Test {
 protected:
  testing::TempDir temp_;
  // Initialised from temp_, which is declared first and so already exists.
  const std::string root_ = temp_.path();
};

TEST_F(DirectoryCreationTest, CreatesEveryMissingDirectoryAlongThePath) {
  const std::string path = root_ + "/books/某书";
  EXPECT_TRUE(createDirectories(path).isOk());
  EXPECT_TRUE(fs::is_directory(root_ + "/books"));
  EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(DirectoryCreationTest, NamesOutsideCodePage936AreCreatedAsTheyAre) {
  const std::string path = root_ + "/小说📚/한국어/\xF0\xA0\x80\x80";  // CJK extension B
  EXPECT_TRUE(createDirectories(path).isOk());
  EXPECT_TRUE(fs::is_directory(path));
  // Only the first component appears at the root, spelled exactly as given, so nothing was
  // transcoded on the way.
  EXPECT_EQ(testing::listDirectory(root_), std::vector<std::string>{"小说📚"});
}

TEST_F(DirectoryCreationTest, ExistingPathIsLeftAsItIs) {
  fs::create_directories(root_ + "/a/b");
  EXPECT_TRUE(createDirectories(root_ + "/a/b").isOk());
  EXPECT_TRUE(createDirectories(root_ + "/a/b/").isOk());  // trailing separator
  EXPECT_TRUE(createDirectories("/").isOk());              // the root is never created, only tested
  EXPECT_TRUE(fs::is_directory(root_ + "/a/b"));
}

TEST_F(DirectoryCreationTest, ARelativePathIsTakenAgainstTheWorkingDirectory) {
  const fs::path previous = fs::current_path();
  fs::current_path(root_);
  const Status made = createDirectories("rel/sub");
  // The previous working directory is restored before any check, so a failure cannot leave the
  // process inside root_.
  fs::current_path(previous);
  EXPECT_TRUE(made.isOk()) << made.reason();
  EXPECT_TRUE(fs::is_directory(root_ + "/rel/sub"));
}

TEST_F(DirectoryCreationTest, AFileInTheWayFailsWithItsReason) {
  { std::ofstream(root_ + "/file") << "x"; }
  const Status made = createDirectories(root_ + "/file/sub");
  EXPECT_FALSE(made.isOk());
  EXPECT_NE(made.reason().find(root_ + "/file/sub"), std::string::npos) << made.reason();
  EXPECT_NE(made.reason().find("Not a directory"), std::string::npos) << made.reason();
  EXPECT_FALSE(isDirectory(root_ + "/file"));
  // An empty path is not a directory.
  EXPECT_FALSE(isDirectory(""));
  EXPECT_TRUE(isDirectory(root_));
}

}  // namespace
}  // namespace nc
