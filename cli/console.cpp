#include "cli/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace nc::cli {
namespace {

constexpr std::size_t kDefaultColumns = 80;
constexpr const char* kClearLine = "\r\x1b[K";

}  // namespace

std::unique_ptr<Console> Console::ofProcess(const std::atomic<bool>& interrupted) {
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  std::size_t columns = kDefaultColumns;
  winsize size{};
  if (terminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns = size.ws_col;
  return std::make_unique<Console>(stdout, stderr, terminal, columns, interrupted);
}

void Console::print(const std::string& text) {
  MutexLock lock(mutex_);
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

void Console::report(const std::string& line) {
  MutexLock lock(mutex_);
  if (progressShown_) std::fputs(kClearLine, err_);
  progressShown_ = false;
  std::fputs((line + "\n").c_str(), err_);
  std::fflush(err_);
}

void Console::progress(const std::string& line) {
  MutexLock lock(mutex_);
  if (!errIsTerminal_) return;
  std::fputs((kClearLine + line).c_str(), err_);
  std::fflush(err_);
  progressShown_ = true;
}

void Console::endProgress() {
  MutexLock lock(mutex_);
  if (!progressShown_) return;
  std::fputs("\n", err_);
  std::fflush(err_);
  progressShown_ = false;
}

}  // namespace nc::cli
