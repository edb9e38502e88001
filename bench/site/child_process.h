// One run of a program as a child process, measured from outside: the CPU it used (user + system
// of all its threads, from wait4), the wall time from start to end, its exit code, and what it
// wrote to standard output and error. Plain functions; call from any thread.
#pragma once

#include <string>
#include <vector>

namespace nc::bench {

struct ChildRun {
  static constexpr int kNotRun = -1;  // exitCode of a program that did not start or ended by a signal

  int exitCode = kNotRun;
  double cpuSeconds = 0;  // user + system
  double wallSeconds = 0;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs `arguments` (the program's path, or a name looked up in PATH, first) to its end with NOVEL_SITE_ORIGIN=`origin`
// in place of the inherited one; its output goes through files in `scratchDir`.
ChildRun runChild(const std::vector<std::string>& arguments, const std::string& origin, const std::string& scratchDir);

}  // namespace nc::bench
