// What the site command's learn and check actions print on standard output: what was found and
// how sure the learning is, and key by key what a profile still reads and what broke. Pure
// functions; any thread.
#pragma once

#include <string>

#include "site/profile_checker.h"
#include "site/profile_learner.h"

namespace nc::cli {

// The report of a profile learned from `bookUrl`: the pieces found, the chapters, the check and
// its confidence, the requests asked.
std::string learnReportText(const LearnedProfile& learned, const std::string& bookUrl);

// A check's report: one line per key ("works   chapter.content  3 chapters read"), then the
// counts, the failures and the verdict.
std::string checkReportText(const CheckReport& report);

}  // namespace nc::cli
