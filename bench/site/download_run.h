// One "download" of the command line into a directory, measured from outside: the CPU of the
// command line (user + system, all its threads), its wall time and the chapters its summary says
// it wrote. Plain functions; call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nc::bench {

struct DownloadRun {
  int exitCode = -1;
  double cpuSeconds = 0;
  double wallSeconds = 0;
  long written = -1;      // chapters written, as the summary line says; -1 = no summary
  std::string lastError;  // the last line of standard error, when it failed
};

struct DownloadCall {
  std::string cli;                 // the command line's path
  std::string origin;              // the site's, for NOVEL_SITE_ORIGIN
  std::vector<std::string> books;  // {"--list", FILE} or {"--url", URL}
  std::string directory;           // the download directory
  std::string threads;             // "MIN:MAX"
  std::string profilePath;         // for --site; empty = the built-in readers
};

// The command line of `call`, the program first.
std::vector<std::string> downloadArguments(const DownloadCall& call);

// Runs `call`, or `call` behind `wrapper` (a program and its options that run the command line
// after them, such as a profiler).
DownloadRun runDownload(const DownloadCall& call, const std::string& scratchDir,
                        const std::vector<std::string>& wrapper = {});

// The bytes of every file in the book directories below `directory` (not the library's files
// beside them).
std::uintmax_t bookFileBytes(const std::string& directory);

}  // namespace nc::bench
