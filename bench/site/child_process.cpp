/*
 * Runs a program as a child with posix_spawnp, sending its standard output and error into two
 * files in the scratch directory, waits for it with wait4 to collect its resource usage, then
 * reads both files back. The child's environment is rebuilt so NOVEL_SITE_ORIGIN holds the given
 * origin. Every call truncates the same two file names, so calls sharing a scratch directory must
 * not run at the same time.
 */
#include "bench/site/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>

// The parent's environment, which the child's is copied from.
extern char** environ;

namespace nc::bench {
namespace {

constexpr mode_t kOutputFileMode = 0644;
constexpr const char* kOriginVariable = "NOVEL_SITE_ORIGIN=";

// Converts a timeval to seconds, e.g. 2 s and 500000 us give 2.5.
double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
}

std::string readWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The inherited environment with the site's origin in place of any other.
std::vector<std::string> childEnvironment(const std::string& origin) {
  // The given origin comes first, then every inherited variable except any earlier
  // NOVEL_SITE_ORIGIN, so the child sees exactly one.
  std::vector<std::string> variables{kOriginVariable + origin};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!std::string(*variable).starts_with(kOriginVariable)) variables.emplace_back(*variable);
  }
  return variables;
}

// The pointers lead into `strings`, so they stay valid only while that vector is alive and
// unchanged; the trailing null is the end marker argv and envp need.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& string : strings) pointers.push_back(string.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& arguments, const std::string& origin, const std::string& scratchDir) {
  // Copied because string.data() needs non-const strings to give the char* the spawn call takes.
  std::vector<std::string> argumentStrings = arguments;
  std::vector<std::string> environmentStrings = childEnvironment(origin);
  std::vector<char*> argv = pointersTo(argumentStrings);
  std::vector<char*> envp = pointersTo(environmentStrings);
  const std::string outPath = scratchDir + "/child.out";
  const std::string errPath = scratchDir + "/child.err";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   kOutputFileMode);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   kOutputFileMode);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  // posix_spawnp searches PATH when argv[0] contains no slash.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn returns exitCode kNotRun, zero times and only this message in `errors`.
  if (spawned != 0) {
    run.errors = "could not start " + arguments.front();
    return run;
  }
  int status = 0;
  rusage usage{};
  // If wait4 fails, the run is returned with exitCode kNotRun and no output read.
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  // A child ended by a signal reports kNotRun instead of an exit status.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : ChildRun::kNotRun;
  run.output = readWholeFile(outPath);
  run.errors = readWholeFile(errPath);
  return run;
}

}  // namespace nc::bench
