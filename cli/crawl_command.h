// novel-crawler-cli crawl: one category's listing (of the bundled site, or with --site of the site
// a profile describes) into a book list on standard output, the progress (pages, books) on
// standard error, and how the crawl ended.
#pragma once

#include "cli/commands.h"
#include "cli/console.h"

namespace nc::cli {

// The exit status: 0 when the listing was read (or the page limit reached), 2 when the profile
// file cannot be used, 3 when a page could not be loaded or read, 130 when interrupted (the books
// read so far are printed all the same).
int runCrawl(const CrawlCommand& command, Console& console);

}  // namespace nc::cli
