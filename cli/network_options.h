// The command line's network settings as the site settings the crawl and the download are handed:
// the request time limit, retry pause, transfer bounds, traffic spacing and proxy. Settings left
// unset keep the core's defaults; without --proxy the environment's proxies apply, as they do
// for curl. Pure function.
#pragma once

#include "cli/command_line.h"
#include "site/site_settings.h"

namespace nc::cli {

// The settings for the site at `origin` (UTF-8).
SiteSettings siteSettings(const NetworkSettings& settings, std::string origin);

}  // namespace nc::cli
