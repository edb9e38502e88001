/*
 * Checks writeWholeFile on a temporary directory. It must write bytes exactly, replace a longer
 * file with a shorter one, and create an empty file. A write into a missing directory must fail
 * with ENOENT, name the path in its reason, and leave nothing behind.
 */
#include "download/file_writer.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/download/temp_dir.h"

namespace nc {
namespace {

TEST(FileWriterTest, WritesAndReplacesWholeFilesLeavingNoTemporaryFile) {
  testing::TempDir temp;
  const std::string path = temp.path() + "/章.txt";
  // The explicit length of 8 keeps the embedded NUL and the byte after it, which a C-string
  // constructor would drop. The CR LF pairs and high bytes show nothing is translated on the way
  // to disk.
  const std::string bytes("\r\n\r\n\xD5\xC2\0x", 8);
  ASSERT_TRUE(writeWholeFile(path, bytes).isOk());
  EXPECT_EQ(testing::readFile(path), bytes);
  ASSERT_TRUE(writeWholeFile(path, "short").isOk());
  EXPECT_EQ(testing::readFile(path), "short");
  ASSERT_TRUE(writeWholeFile(temp.path() + "/empty.txt", "").isOk());
  EXPECT_EQ(testing::readFile(temp.path() + "/empty.txt"), "");
  // Only the two targets are listed, so no temporary file outlived any write, including the one
  // that replaced the file.
  EXPECT_EQ(testing::listDirectory(temp.path()), (std::vector<std::string>{"empty.txt", "章.txt"}));
}

TEST(FileWriterTest, MissingDirectoryFailsWithoutLeavingAnything) {
  testing::TempDir temp;
  const Status written = writeWholeFile(temp.path() + "/missing/x.txt", "x");
  EXPECT_FALSE(written.isOk());
  EXPECT_EQ(written.errorNumber(), ENOENT);
  EXPECT_NE(written.reason().find("/missing/x.txt"), std::string::npos) << written.reason();
  EXPECT_TRUE(testing::listDirectory(temp.path()).empty());
}

}  // namespace
}  // namespace nc
