// The site command's actions on site profiles: show prints the built-in profile (and needs no
// site); learn learns a profile from one book page (and a listing page), checks it and writes it; check reads a book
// with a profile and says what still works. Results go to the console's standard output, why an
// action could not be done to its standard error. One thread.
#pragma once

#include "cli/commands.h"
#include "cli/console.h"

namespace nc::cli {

// show: the built-in profile, at the novel site's origin (NOVEL_SITE_ORIGIN or the build's), as
// TOML; exit 0. learn: what was found, then the profile written to the command's file (through a
// temporary file renamed into place) when its check passed; exit 0, or 1 with the reason and
// nothing written. check: the profile file read, then key by key what works and what broke; exit 0
// when the profile still reads the book, 1 when not or the file is no profile.
int runSiteProfile(const SiteProfileCommand& command, Console& console);

}  // namespace nc::cli
