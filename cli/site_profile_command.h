// The site command's actions on site profiles; show prints the built-in profile. Needs no site.
#pragma once

#include "cli/commands.h"
#include "cli/console.h"

namespace nc::cli {

// show: the built-in profile, at the novel site's origin (NOVEL_SITE_ORIGIN or the build's), as
// TOML on the console's standard output. Exit 0.
int runSiteProfile(const SiteProfileCommand& command, Console& console);

}  // namespace nc::cli
