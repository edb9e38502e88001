// novel-crawler-cli crawl: one category's listing into a book list on standard output, the
// progress (pages, books) on standard error, and how the crawl ended.
#pragma once

#include "cli/commands.h"
#include "cli/console.h"

namespace nc::cli {

// The exit status: 0 when the listing was read (or the page limit reached), 3 when a page could
// not be loaded, 130 when interrupted (the books read so far are printed all the same).
int runCrawl(const CrawlCommand& command, Console& console);

}  // namespace nc::cli
