// The INI reader and writer on code page 936 bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/ini_file.h"
#include "text/code_page.h"

namespace nc {
namespace {

const Text kSection("Config");
const Text kKey = utf8ToText("路径");

// The file image holding `lines` (code page 936, as the file holds them).
ByteSet image(const Text& lines) {
  return ByteSet(lines.view());
}

TEST(IniFileTest, ReadsTheKeyOfItsSectionOnly) {
  struct Case {
    const char* name;
    ByteSet file;
    Text expected;
  } cases[] = {
      {"missing file", ByteSet(""), Text("")},
      {"missing section", ByteSet("[Other]\r\nx=1\r\n"), Text("")},
      {"missing key", ByteSet("[Config]\r\nx=1\r\n"), Text("")},
      {"plain", image("[Config]\r\n" + kKey + "=/a/b\r\n"), Text("/a/b")},
      {"LF lines, blanks", image("[ config ]\n  " + kKey + " =  /a b  \n"), Text("/a b")},
      {"key in another section", image("[Other]\n" + kKey + "=/x\n[Config]\n" + kKey + "=/y\n"), Text("/y")},
      {"first key wins", image("[Config]\n" + kKey + "=/1\n" + kKey + "=/2\n"), Text("/1")},
      {"no final line break", image("[Config]\r\n" + kKey + "=/end"), Text("/end")},
      {"empty value", image("[Config]\r\n" + kKey + "=\r\n"), Text("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readIniValue(c.file, kSection, kKey), c.expected);
  }
}

TEST(IniFileTest, LongValuesAreCutWithoutSplittingACharacter) {
  const Text ascii(kMaxIniValueBytes + 50, 'a');
  EXPECT_EQ(readIniValue(image("[Config]\n" + kKey + "=" + ascii), kSection, kKey), Text(kMaxIniValueBytes, 'a'));
  // 10,238 ASCII bytes and then a double-byte character: the character does not fit.
  const Text wide = Text(kMaxIniValueBytes - 1, 'a') + utf8ToText("中");
  EXPECT_EQ(readIniValue(image("[Config]\n" + kKey + "=" + wide), kSection, kKey), Text(kMaxIniValueBytes - 1, 'a'));
  const Text exact = Text(kMaxIniValueBytes - 2, 'a') + utf8ToText("中");
  EXPECT_EQ(readIniValue(image("[Config]\n" + kKey + "=" + exact), kSection, kKey), exact);
}

TEST(IniFileTest, WritesNewFileSectionAndKey) {
  const Text path = utf8ToText("/home/用户/小说");
  EXPECT_EQ(writeIniValue(ByteSet(""), kSection, kKey, path), image("[Config]\r\n" + kKey + "=" + path + "\r\n"));
  EXPECT_EQ(writeIniValue(ByteSet("[Other]\r\na=1"), kSection, kKey, Text("/x")),
            image("[Other]\r\na=1\r\n[Config]\r\n" + kKey + "=/x\r\n"));
  EXPECT_EQ(writeIniValue(ByteSet("[Config]\r\na=1\r\n\r\n[Next]\r\nb=2\r\n"), kSection, kKey, Text("/x")),
            image("[Config]\r\na=1\r\n" + kKey + "=/x\r\n\r\n[Next]\r\nb=2\r\n"));
  EXPECT_EQ(writeIniValue(image("[Config]\r\n" + kKey + "=/old\r\nz=9\r\n"), kSection, kKey, Text("/new")),
            image("[Config]\r\n" + kKey + "=/new\r\nz=9\r\n"));
  // A line break cannot be stored: the value ends before it.
  EXPECT_EQ(writeIniValue(ByteSet(""), kSection, kKey, Text("/a\r\n[Evil]")), image("[Config]\r\n" + kKey + "=/a\r\n"));
}

TEST(IniFileTest, WhatIsWrittenReadsBack) {
  ByteSet file;
  for (const char* value : {"/a", "/b/c", "", "/末尾"}) {
    const Text text = utf8ToText(value);
    file = writeIniValue(file, kSection, kKey, text);
    EXPECT_EQ(readIniValue(file, kSection, kKey), text);
  }
  EXPECT_EQ(file, image("[Config]\r\n" + kKey + "=" + utf8ToText("/末尾") + "\r\n"));
}

// config.ini holds a path or two: a file past the bound is refused by its size, without being read
// (a sparse gigabyte once took seconds and gigabytes of memory), and reads as no file at all.
TEST(IniFileTest, AFileLargerThanTheBoundIsNotRead) {
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / ("ini-file-bound-" + std::to_string(::getpid()) + ".ini");
  const ByteSet head = image("[Config]\r\n" + kKey + "=/a\r\n");
  const struct {
    const char* name;
    std::uintmax_t size;  // the file's size: `head`, then zero bytes
    bool read;
  } cases[] = {
      {"at the bound", kMaxIniFileBytes, true},
      {"one byte past it", kMaxIniFileBytes + 1, false},
      {"a sparse gigabyte", std::uintmax_t{1} << 30, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path, std::ios::binary) << head.str();
    std::filesystem::resize_file(path, c.size);
    const Result<ByteSet> loaded = loadIniFile(path.string());
    ASSERT_EQ(loaded.isOk(), c.read) << loaded.reason();
    if (c.read) {
      EXPECT_EQ(loaded->size(), c.size);
      EXPECT_EQ(readIniValue(readIniFile(path.string()), kSection, kKey), Text("/a"));
    } else {
      EXPECT_EQ(loaded.reason(),
                path.string() + ": larger than " + std::to_string(kMaxIniFileBytes) + " bytes, not read as config.ini");
      EXPECT_TRUE(readIniFile(path.string()).empty());
    }
  }
  std::filesystem::remove(path);
  // No file is no failure of its own: nothing is stored yet.
  EXPECT_TRUE(loadIniFile(path.string()).isOk());
  EXPECT_TRUE(loadIniFile(path.string())->empty());
}

}  // namespace
}  // namespace nc
