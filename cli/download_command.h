// novel-crawler-cli download: the books of a list (or one URL) into a download directory, with a
// progress bar on standard error, each failure as it happens, and the end report (a line per
// book and the summary, or one JSON document) on standard output; then the exports asked for.
#pragma once

#include "cli/commands.h"
#include "cli/console.h"

namespace nc::cli {

// The exit status: 0 when every chapter was written (and every export whole), 1 when something
// failed, 2 when the list cannot be read, 3 when no book's index page could be loaded, 130
// when interrupted.
int runDownload(const DownloadCommand& command, Console& console);

}  // namespace nc::cli
