// The --first N and --last N options of the commands that take part of each book (download and
// export): declared on a command's parser and read into a ChapterRange. One thread; lives as
// long as the parser, which holds references into it.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "base/result.h"
#include "cli/single_value_options.h"
#include "download/chapter_range.h"

namespace nc::cli {

class ChapterRangeOptions {
 public:
  // The highest position either option takes: far beyond any book.
  static constexpr long kMaxPosition = 10'000'000;

  // `what` says what the command does with the chapters ("Download", "Export").
  ChapterRangeOptions(CLI::App* command, SingleValueOptions& single, const std::string& what);
  ChapterRangeOptions(const ChapterRangeOptions&) = delete;
  ChapterRangeOptions& operator=(const ChapterRangeOptions&) = delete;

  // After the parse: the range given (the whole book when neither is), or the usage error.
  Result<ChapterRange> read() const;

 private:
  std::string first_;
  std::string last_;
};

}  // namespace nc::cli
