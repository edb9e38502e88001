// The site-profile benchmark's options, read from its command line. Plain values.
#pragma once

#include <string>

#include "base/result.h"
#include "bench/site/bench_site.h"

namespace nc::bench {

// Which profile reads each fixture site in the CPU figures.
enum class FixtureProfile {
  learned,      // the one "site learn" wrote, unless it reads fewer chapters of a book than it has
  handWritten,  // the hand-written one of the tests
};

struct BenchOptions {
  std::string cli;  // the command line's path
  int rounds = 5;
  BookSizes sizes;
  std::string threads = "5:10";
  int learnLatencyMs = 0;  // of the sites the profiles are learned from
  FixtureProfile profile = FixtureProfile::learned;
  bool perf = false;  // after the rounds, one download of each variant sampled by perf
};

// What `--help` prints.
std::string benchUsage();

// The options of `arguments` (the program's name first), with `defaultCli` as the command line
// unless --cli names another; a failure names the option that is wrong.
Result<BenchOptions> parseBenchOptions(int count, char** arguments, const std::string& defaultCli);

}  // namespace nc::bench
