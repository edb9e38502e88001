// The command line's network settings put into the core's crawl and download options: the
// request time limit, retry pause, transfer bounds, traffic spacing and proxy. Settings left
// unset keep the core's defaults; without --proxy the environment's proxies apply, as they do
// for curl. Pure functions.
#pragma once

#include "catalogue/catalogue_crawler.h"
#include "cli/command_line.h"
#include "download/download_dispatcher.h"

namespace nc::cli {

void applyNetwork(const NetworkSettings& settings, CrawlerOptions& options);
void applyNetwork(const NetworkSettings& settings, DispatcherOptions& options);

}  // namespace nc::cli
