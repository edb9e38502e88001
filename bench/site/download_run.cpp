/*
 * Builds a "download" command line for the CLI, runs it as a child process and reduces the result
 * to a DownloadRun: exit code and CPU and wall seconds from runChild, the written chapter count
 * parsed from the summary line, and on failure the last line of its messages. bookFileBytes
 * separately sums the sizes of the files inside each subdirectory of a download directory.
 */
#include "bench/site/download_run.h"

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

#include "bench/site/child_process.h"

namespace nc::bench {
namespace {

// The chapters the summary line ("1 book, 100 chapters written, ...") counts as written; -1 without one.
long writtenChapters(const std::string& output) {
  // Anchored at the line start; the first line that matches wins, e.g. "1 book, 100 chapters
  // written, ..." gives 100.
  static const std::regex summary(R"(^\d+ books?, (\d+) chapters? written, )");
  std::istringstream lines(output);
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, match, summary)) return std::stol(match[1]);
  }
  return -1;
}

// Drops trailing newlines, then keeps what follows the last remaining one, e.g. "a\nb\n\n" gives
// "b"; text without a newline is returned whole.
std::string lastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t newline = text.rfind('\n');
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

}  // namespace

std::vector<std::string> downloadArguments(const DownloadCall& call) {
  std::vector<std::string> arguments{call.cli, "download"};
  arguments.insert(arguments.end(), call.books.begin(), call.books.end());
  // The order is program, "download", the book arguments, then --dir and --threads.
  arguments.insert(arguments.end(), {"--dir", call.directory, "--threads", call.threads});
  if (!call.profilePath.empty()) arguments.insert(arguments.end(), {"--site", call.profilePath});
  return arguments;
}

DownloadRun runDownload(const DownloadCall& call, const std::string& scratchDir,
                        const std::vector<std::string>& wrapper) {
  // The wrapper comes first, so it is the program spawned and its own CPU is counted along with
  // the command line's.
  std::vector<std::string> arguments = wrapper;
  const std::vector<std::string> download = downloadArguments(call);
  arguments.insert(arguments.end(), download.begin(), download.end());
  const ChildRun child = runChild(arguments, call.origin, scratchDir);
  DownloadRun run;
  run.exitCode = child.exitCode;
  run.cpuSeconds = child.cpuSeconds;
  run.wallSeconds = child.wallSeconds;
  run.written = writtenChapters(child.output);
  // Standard error is preferred, and standard output is used only when nothing was written to
  // standard error.
  if (child.exitCode != 0) run.lastError = lastLine(child.errors.empty() ? child.output : child.errors);
  return run;
}

std::uintmax_t bookFileBytes(const std::string& directory) {
  namespace fs = std::filesystem;
  std::uintmax_t bytes = 0;
  std::error_code error;
  // Only subdirectories are counted, so plain files lying directly in `directory` add nothing.
  for (const fs::directory_entry& book : fs::directory_iterator(directory, error)) {
    if (!book.is_directory()) continue;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(book.path(), error)) {
      if (file.is_regular_file()) bytes += file.file_size();
    }
  }
  return bytes;
}

}  // namespace nc::bench
