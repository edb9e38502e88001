#include "cli/console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace nc::cli {
namespace {

// Everything written to `file` so far.
std::string contentOf(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(static_cast<char>(c));
  return text;
}

// A terminal narrowed under a progress line: the next line first goes up over every row the old
// one wraps onto, so that no stale rows pile up; the width is read at each line.
TEST(ConsoleTest, AProgressLineOnANarrowedTerminalIsRedrawnFromItsFirstRow) {
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  std::size_t width = 120;
  const std::atomic<bool> interrupted{false};
  Console console(
      stdout, err, true, [&width] { return width; }, interrupted);
  const std::string wide(100, '#');
  const std::string narrow = "书" + std::string(29, '-');  // 30 columns

  console.progress(wide);
  EXPECT_EQ(console.columns(), 120u);
  width = 40;  // the 100 columns now wrap onto 3 rows
  EXPECT_EQ(console.columns(), 40u);
  console.progress(narrow);
  console.report("failed: x");
  console.progress(narrow);
  console.endProgress();
  EXPECT_EQ(contentOf(err),
            "\r\x1b[K" + wide + "\x1b[2A\r\x1b[J" + narrow + "\r\x1b[Kfailed: x\n\r\x1b[K" + narrow + "\n");
  std::fclose(err);
}

}  // namespace
}  // namespace nc::cli
