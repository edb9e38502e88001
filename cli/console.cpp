/*
 * Writes a command's lines under one mutex, so lines from different threads never interleave:
 * results go to the output stream, and reports and one redrawn progress line go to the error
 * stream. progress records the column count of the line it draws. clearProgress uses that count
 * with the current width to erase every row the line wraps onto. report erases the progress line
 * before writing, and endProgress keeps it by ending it with a newline.
 */
#include "cli/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace nc::cli {
namespace {

constexpr std::size_t kDefaultColumns = 80;
constexpr const char* kClearLine = "\r\x1b[K";

// Columns a line takes: one for each character (UTF-8 lead byte).
std::size_t columnsOf(const std::string& line) {
  std::size_t columns = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so "武侠" is six
  // bytes and two columns.
  for (unsigned char c : line) columns += (c & 0xC0) != 0x80 ? 1 : 0;
  return columns;
}

}  // namespace

std::unique_ptr<Console> Console::ofProcess(const std::atomic<bool>& interrupted) {
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  Width width = [terminal]() -> std::size_t {
    winsize size{};
    // A failed ioctl or a reported width of zero falls back to 80 columns.
    if (terminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultColumns;
  };
  return std::make_unique<Console>(stdout, stderr, terminal, std::move(width), interrupted);
}

std::size_t Console::columns() const {
  const std::size_t width = columns_ ? columns_() : 0;
  return width > 0 ? width : kDefaultColumns;
}

void Console::clearProgress() {
  if (!progressShown_) return;
  // A line wider than the terminal is now (it was narrowed) wraps onto more rows: from its first.
  const std::size_t width = columns();
  // Ceiling division: a 100-column line at width 80 takes 2 rows, so the cursor goes up 1 row to
  // the line's start and clears to the end of the screen.
  const std::size_t rows = shownColumns_ == 0 ? 1 : (shownColumns_ + width - 1) / width;
  if (rows > 1) {
    std::fputs(("\x1b[" + std::to_string(rows - 1) + "A\r\x1b[J").c_str(), err_);
  } else {
    std::fputs(kClearLine, err_);
  }
  progressShown_ = false;
}

void Console::print(const std::string& text) {
  MutexLock lock(mutex_);
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

void Console::report(const std::string& line) {
  MutexLock lock(mutex_);
  clearProgress();
  std::fputs((line + "\n").c_str(), err_);
  std::fflush(err_);
}

void Console::progress(const std::string& line) {
  MutexLock lock(mutex_);
  if (!errIsTerminal_) return;
  if (progressShown_) {
    clearProgress();
  } else {
    std::fputs(kClearLine, err_);
  }
  std::fputs(line.c_str(), err_);
  std::fflush(err_);
  progressShown_ = true;
  shownColumns_ = columnsOf(line);
}

void Console::endProgress() {
  MutexLock lock(mutex_);
  if (!progressShown_) return;
  std::fputs("\n", err_);
  std::fflush(err_);
  progressShown_ = false;
}

}  // namespace nc::cli
