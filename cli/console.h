// Where a command's lines go and what it may know of the terminal: results to standard output,
// progress, failures and errors to standard error; progress only when standard error is a
// terminal, redrawn whole when the terminal was narrowed under it; the interrupt request that
// Ctrl+C (SIGINT) or SIGTERM sets. Safe from any thread: one line at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/mutex.h"

namespace nc::cli {

class Console {
 public:
  // The terminal's width now, in columns.
  using Width = std::function<std::size_t()>;

  // `interrupted` is set from a signal handler; it outlives the console.
  Console(std::FILE* out, std::FILE* err, bool errIsTerminal, Width columns, const std::atomic<bool>& interrupted)
      : out_(out), err_(err), errIsTerminal_(errIsTerminal), columns_(std::move(columns)), interrupted_(interrupted) {}

  // Standard output and error of this process, the width of the terminal standard error is.
  static std::unique_ptr<Console> ofProcess(const std::atomic<bool>& interrupted);

  bool interrupted() const { return interrupted_.load(); }
  bool showsProgress() const { return errIsTerminal_; }

  // Results: text as it is, flushed.
  void print(const std::string& text) EXCLUDES(mutex_);
  // A line on standard error (the progress line, if one shows, is cleared first).
  void report(const std::string& line) EXCLUDES(mutex_);
  // Replaces the progress line on a terminal; nothing otherwise.
  void progress(const std::string& line) EXCLUDES(mutex_);
  // Leaves the progress line where it is, ending it.
  void endProgress() EXCLUDES(mutex_);
  // The terminal's width, read anew on each call (the terminal may be resized while a run goes on).
  std::size_t columns() const;

 private:
  // Clears the progress line shown, every row it now takes.
  void clearProgress() REQUIRES(mutex_);

  std::FILE* out_;
  std::FILE* err_;
  bool errIsTerminal_;
  Width columns_;
  const std::atomic<bool>& interrupted_;
  Mutex mutex_;
  bool progressShown_ GUARDED_BY(mutex_) = false;
  std::size_t shownColumns_ GUARDED_BY(mutex_) = 0;  // of the progress line shown
};

}  // namespace nc::cli
