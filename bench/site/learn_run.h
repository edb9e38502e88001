// One "site learn BOOK_URL --out FILE" of the command line against a site of this process: its
// wall time, the requests the site counted while it ran and the ones the learner reports, and how
// sure it was. Call from the benchmark's thread; the site answers on its own threads.
#pragma once

#include <cstdint>
#include <string>

#include "demo-site/novel_site_server.h"

namespace nc::bench {

struct LearnRun {
  bool learned = false;  // the profile was written
  double seconds = 0;    // wall clock, start to end of the command line
  std::uint64_t siteRequests = 0;
  int learnerRequests = -1;  // as its report says; -1 = it says none
  std::string confidence;    // "high (100%)"
  std::string failure;       // why nothing was learned
};

// Learns the site of `bookUrl` (on `site`) into `profilePath`, running `cli`.
LearnRun learnProfile(const std::string& cli, const demo::NovelSiteServer& site, const std::string& bookUrl,
                      const std::string& profilePath, const std::string& scratchDir);

}  // namespace nc::bench
