// novel-crawler-cli as a child process of the test: started with its arguments and the site's
// origin in its environment, its standard output and error kept in files, waited for within a
// bound, or killed at any moment.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/download/temp_dir.h"

extern char** environ;

namespace nc::testing {

// How long a command line run may take before the test gives up on it (and kills it).
inline constexpr std::chrono::seconds kCliWait{60};
inline constexpr std::chrono::milliseconds kCliPoll{2};
inline constexpr mode_t kOutputFileMode = 0644;

class CliProcess {
 public:
  static constexpr int kKilled = -1;  // exitCode() of a process ended by a signal

  // Starts the program; `workDir` empty = the test's working directory.
  CliProcess(const std::string& origin, const std::vector<std::string>& arguments, const std::string& workDir = "") {
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> argumentStrings{NC_CLI_PATH};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    // The tester's own defaults file never reaches the program: its configuration directory is one
    // that does not exist.
    std::vector<std::string> environmentStrings{"NOVEL_SITE_ORIGIN=" + origin,
                                                "XDG_CONFIG_HOME=/nonexistent/novel-crawler-tests"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      const std::string text(*variable);
      if (!text.starts_with("NOVEL_SITE_ORIGIN=") && !text.starts_with("XDG_CONFIG_HOME=")) {
        environmentStrings.push_back(text);
      }
    }
    std::vector<char*> argv, envp;
    for (std::string& argument : argumentStrings) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : environmentStrings) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string out = outputPath(), err = errorPath();
    pid_ = ::fork();
    if (pid_ == 0) {
      const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, kOutputFileMode);
      const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, kOutputFileMode);
      if (outFd < 0 || errFd < 0 || ::dup2(outFd, STDOUT_FILENO) < 0 || ::dup2(errFd, STDERR_FILENO) < 0 ||
          (!workDir.empty() && ::chdir(workDir.c_str()) != 0)) {
        ::_exit(127);
      }
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }

  ~CliProcess() {
    if (!ended_ && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // True while the process has not ended (it is reaped as soon as it has).
  bool running() {
    if (ended_ || pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    record(status);
    return false;
  }

  // Asks it to stop, as Ctrl+C does.
  void interrupt() {
    if (!ended_ && pid_ > 0) ::kill(pid_, SIGINT);
  }

  // Ends it at once, as a power cut or the OOM killer would, and reaps it.
  void killNow() {
    if (ended_ || pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) record(status);
  }

  // Waits for the end, at most kCliWait (then kills it): its exit code, or kKilled.
  int wait() {
    const auto deadline = std::chrono::steady_clock::now() + kCliWait;
    while (running()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "the command line did not end within " << kCliWait.count() << " s";
        killNow();
        break;
      }
      std::this_thread::sleep_for(kCliPoll);
    }
    return exitCode_;
  }

  int exitCode() const { return exitCode_; }
  std::string output() const { return readFile(outputPath()); }
  std::string errors() const { return readFile(errorPath()); }

 private:
  std::string outputPath() const { return files_.path() + "/stdout"; }
  std::string errorPath() const { return files_.path() + "/stderr"; }
  void record(int status) {
    ended_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : kKilled;
  }

  TempDir files_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int exitCode_ = kKilled;
};

struct CliRun {
  int exitCode = CliProcess::kKilled;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Runs the program to its end.
inline CliRun runCli(const std::string& origin, const std::vector<std::string>& arguments,
                     const std::string& workDir = "") {
  CliProcess process(origin, arguments, workDir);
  CliRun run;
  run.exitCode = process.wait();
  run.output = process.output();
  run.errors = process.errors();
  return run;
}

// The counts of a download's summary line (standard output); all -1 when there is none.
struct DownloadCounts {
  long written = -1;
  long alreadyThere = -1;
  long failed = -1;
};

// "N book(s), N chapter(s) written, N already there, N failed..." (std::regex is left out: GCC 12
// warns inside it in sanitizer builds).
inline DownloadCounts summaryCounts(const std::string& output) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    DownloadCounts counts;
    char books[8] = {};
    char chapters[10] = {};
    int used = 0;
    if (std::sscanf(line.c_str(), "%*d %7[a-z], %ld %9[a-z] written, %ld already there, %ld failed%n", books,
                    &counts.written, chapters, &counts.alreadyThere, &counts.failed, &used) == 5 &&
        used > 0 && (std::string(books) == "book" || std::string(books) == "books") &&
        (std::string(chapters) == "chapter" || std::string(chapters) == "chapters")) {
      return counts;
    }
  }
  return DownloadCounts();
}

// One book's line of `status`, and the failed chapters listed below it.
struct StatusBook {
  std::string title;
  std::string counts;  // "WRITTEN/FAILED/TOTAL"
  std::string directory;
  std::vector<std::string> failedChapters;  // "POSITION<tab>URL<tab>REASON"
};

struct StatusReport {
  std::vector<StatusBook> books;
  std::string total;  // the last line
};

inline StatusReport parseStatus(const std::string& output) {
  StatusReport report;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("\t") && !report.books.empty()) {
      report.books.back().failedChapters.push_back(line.substr(1));
      continue;
    }
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) {
      report.total = line;
      continue;
    }
    report.books.push_back(
        {line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1), {}});
  }
  return report;
}

}  // namespace nc::testing
