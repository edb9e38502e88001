/*
 * Tests that AnchoredFileSystem, opened on one directory, writes, reads, stamps, renames, makes
 * and removes entries only below that directory. It must refuse paths that climb out with "..",
 * absolute paths elsewhere, relative paths, and directories swapped for symbolic links. The
 * fixture makes a non-ASCII root and a sibling "outside" in a scratch directory, then opens the
 * file system on the root. Each test checks real disk contents afterwards, so that a refused call
 * provably left nothing behind.
 */
#include "download/anchored_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "download/directory_creation.h"
#include "tests/download/temp_dir.h"

namespace nc {
namespace {

namespace fs = std::filesystem;
using testing::listDirectory;

class AnchoredFileSystemTest : public ::testing::Test {
 protected:
  // The root's name is multibyte UTF-8, so every path handed over carries non-ASCII components.
  // The sibling "outside" is where the escaping paths point.
  AnchoredFileSystemTest() : root_(fs::path(dir_.path()) / "下载"), outside_(fs::path(dir_.path()) / "outside") {
    fs::create_directory(root_);
    fs::create_directory(outside_);
    // If opening fails, files_ stays empty and the reason is printed with the failed expectation.
    Result<std::unique_ptr<AnchoredFileSystem>> opened = AnchoredFileSystem::open(root_);
    EXPECT_TRUE(opened.isOk()) << opened.reason();
    if (opened.isOk()) files_ = std::move(opened).value();
  }

  // dir_ must stay declared first: members initialise in declaration order, and root_ and outside_
  // are built from dir_.path().
  testing::TempDir dir_;
  fs::path root_;
  fs::path outside_;
  std::unique_ptr<AnchoredFileSystem> files_;
};

TEST_F(AnchoredFileSystemTest, WritesReadsAndRenamesBelowItsDirectory) {
  ASSERT_TRUE(createDirectories(root_ / "书" / "卷一", *files_).isOk());
  ASSERT_TRUE(files_->writeWholeFile(root_ / "书" / "1.txt", "一").isOk());
  // The second write replaces the file rather than appending, so the read below sees only the
  // later content.
  ASSERT_TRUE(files_->writeWholeFile(root_ / "书" / "1.txt", "一二").isOk());  // replaced whole
  std::string bytes;
  ASSERT_TRUE(files_->readWholeFile(root_ / "书" / "1.txt", bytes).isOk());
  EXPECT_EQ(bytes, "一二");
  FileStamp stamp;
  ASSERT_TRUE(files_->stampOf(root_ / "书" / "1.txt", stamp).isOk());
  // Six bytes, because each of the two characters takes three bytes in UTF-8.
  EXPECT_EQ(stamp.size, 6);
  ASSERT_TRUE(files_->renameFile(root_ / "书" / "1.txt", root_ / "书" / "卷一" / "2.txt").isOk());
  ASSERT_TRUE(files_->renameDirectory(root_ / "书", root_ / "新书").isOk());
  // Moving 卷一 onto its existing parent reports EEXIST instead of replacing it.
  EXPECT_EQ(files_->renameDirectory(root_ / "新书" / "卷一", root_ / "新书").errorNumber(), EEXIST);
  EXPECT_EQ(testing::readFile((root_ / "新书" / "卷一" / "2.txt").string()), "一二");
  // The directory itself and those above it exist; a walk from the file system's root makes
  // only what lies below.
  EXPECT_TRUE(files_->isDirectory(root_));
  EXPECT_TRUE(files_->isDirectory(root_.parent_path()));
  EXPECT_EQ(files_->makeDirectory(root_).errorNumber(), EEXIST);
  EXPECT_EQ(files_->makeDirectory(root_.parent_path()).errorNumber(), EEXIST);
  // Removal fails because 新书 still holds 卷一 and its file.
  EXPECT_FALSE(files_->removeEmptyDirectory(root_ / "新书").isOk());  // it holds something
  ASSERT_TRUE(createDirectories(root_ / "空", *files_).isOk());
  EXPECT_TRUE(files_->removeEmptyDirectory(root_ / "空").isOk());
  // Only 新书 is left; 空 was made and then removed.
  EXPECT_EQ(listDirectory(root_.string()), std::vector<std::string>{"新书"});
}

TEST_F(AnchoredFileSystemTest, RefusesEveryPathThatLeavesItsDirectory) {
  fs::create_directory(root_ / "书");
  { std::ofstream(root_ / "书" / "1.txt") << "x"; }
  // Five escapes: one climb from the root, two climbs from a subdirectory, an absolute path beside
  // the root, a relative path, and the root's own parent.
  const fs::path paths[] = {root_ / ".." / "outside" / "a.txt", root_ / "书" / ".." / ".." / "outside" / "a.txt",
                            outside_ / "a.txt", fs::path("relative-a.txt"), root_ / ".."};
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path.string());
    EXPECT_FALSE(files_->writeWholeFile(path, "escaped").isOk());
    EXPECT_FALSE(files_->makeDirectory(path / "sub").isOk());
    // The source is valid and only the destination escapes, so the refusal has to come from
    // checking the destination too.
    EXPECT_FALSE(files_->renameFile(root_ / "书" / "1.txt", path).isOk());
    EXPECT_FALSE(files_->renameDirectory(root_ / "书", path).isOk());
    std::string bytes;
    EXPECT_FALSE(files_->readWholeFile(path, bytes).isOk());
    EXPECT_FALSE(files_->removeEmptyDirectory(path).isOk());
  }
  const Status refused = files_->writeWholeFile(outside_ / "a.txt", "escaped");
  EXPECT_NE(refused.reason().find("outside the download directory"), std::string::npos) << refused.reason();
  EXPECT_TRUE(listDirectory(outside_.string()).empty());
  // A relative path would resolve against the process's working directory, not the root, so that
  // location is checked separately.
  EXPECT_FALSE(fs::exists("relative-a.txt"));
  // Every refused rename left the source file where it was.
  EXPECT_EQ(listDirectory((root_ / "书").string()), std::vector<std::string>{"1.txt"});
}

TEST_F(AnchoredFileSystemTest, ADirectorySwappedForALinkIsRefusedNotFollowed) {
  ASSERT_TRUE(createDirectories(root_ / "书", *files_).isOk());
  ASSERT_TRUE(files_->writeWholeFile(root_ / "书" / "1.txt", "one").isOk());
  // The swap happens after the file system is open and has already written through 书, so it cannot
  // rely on checks made at open time.
  fs::rename(root_ / "书", root_ / "书.moved");
  fs::create_directory_symlink(outside_, root_ / "书");

  const Status refused = files_->writeWholeFile(root_ / "书" / "2.txt", "two");
  EXPECT_FALSE(refused.isOk());
  EXPECT_NE(refused.reason().find("书 is not a directory of its own"), std::string::npos) << refused.reason();
  std::string bytes;
  FileStamp stamp;
  EXPECT_FALSE(files_->readWholeFile(root_ / "书" / "1.txt", bytes).isOk());
  EXPECT_FALSE(files_->stampOf(root_ / "书" / "1.txt", stamp).isOk());
  EXPECT_FALSE(files_->makeDirectory(root_ / "书" / "sub").isOk());
  EXPECT_FALSE(files_->renameFile(root_ / "书.moved" / "1.txt", root_ / "书" / "1.txt").isOk());
  // prepareBookDirectory, built on the same file system, is refused as well.
  EXPECT_FALSE(prepareBookDirectory(root_ / "书", *files_).isOk());
  EXPECT_FALSE(files_->removeEmptyDirectory(root_ / "书").isOk());  // the link is no directory
  // The link is reported as a link and not as a directory, so neither query follows it to outside.
  EXPECT_TRUE(files_->isSymbolicLink(root_ / "书"));
  EXPECT_FALSE(files_->isDirectory(root_ / "书"));
  EXPECT_TRUE(listDirectory(outside_.string()).empty());
  EXPECT_EQ(listDirectory((root_ / "书.moved").string()), std::vector<std::string>{"1.txt"});
}

}  // namespace
}  // namespace nc
