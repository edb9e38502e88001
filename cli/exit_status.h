// The exit statuses of novel-crawler-cli, the same for every command (listed in --help).
#pragma once

namespace nc::cli {

enum ExitStatus : int {
  kExitOk = 0,             // everything asked for was done: every chapter written, every book exported
  kExitFailures = 1,       // done, but some chapters, books or exports failed (or no library to read)
  kExitUsage = 2,          // the command line was wrong: nothing was done
  kExitUnreachable = 3,    // the site could not be crawled or reached at all
  kExitInterrupted = 130,  // stopped by Ctrl+C (SIGINT) or SIGTERM; what was done is kept
};

}  // namespace nc::cli
