/*
 * Runs "site learn" for one book URL as a child process and reports what it cost: the site
 * requests the server's own counter saw during the run, the wall seconds, and the confidence and
 * request count parsed from the learner's output. A failure carries the exit code and the first
 * line of standard error.
 */
#include "bench/site/learn_run.h"

#include <regex>

#include "bench/site/child_process.h"

namespace nc::bench {
namespace {

// The learner's last line of figures: "Confidence: high (100%); 7 requests in all".
const std::regex kConfidenceLine(R"(Confidence: ([^;\n]*); (\d+) requests in all)");

// Returns the whole text when it has no newline, since find then gives npos.
std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

LearnRun learnProfile(const std::string& cli, const demo::NovelSiteServer& site, const std::string& bookUrl,
                      const std::string& profilePath, const std::string& scratchDir) {
  // A difference of the server's cumulative counter, so any other traffic to the site during the
  // run is counted too.
  const std::uint64_t before = site.stats().totalRequests();
  const ChildRun child = runChild({cli, "site", "learn", bookUrl, "--out", profilePath}, site.origin(), scratchDir);
  LearnRun run;
  run.siteRequests = site.stats().totalRequests() - before;
  run.seconds = child.wallSeconds;
  run.learned = child.exitCode == 0;
  std::smatch figures;
  // Without a matching line, confidence and learnerRequests keep their defaults; e.g. "Confidence:
  // high (100%); 7 requests in all" gives "high (100%)" and 7.
  if (std::regex_search(child.output, figures, kConfidenceLine)) {
    run.confidence = figures[1];
    run.learnerRequests = std::stoi(figures[2]);
  }
  if (!run.learned) {
    run.failure = "exit " + std::to_string(child.exitCode) + ": " + firstLine(child.errors);
  }
  return run;
}

}  // namespace nc::bench
