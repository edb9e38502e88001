// A site profile's politeness applied to the settings a crawl or a download speaks to its site
// with: the profile's least delay between requests and its connection limit, where they ask for
// more care than the settings do (a user may slow a site down, never speed it past what its
// profile asks). Pure; any thread.
#pragma once

#include "site/site_profile.h"
#include "site/site_settings.h"

namespace nc {

SiteSettings withPoliteness(SiteSettings settings, const Politeness& politeness);

}  // namespace nc
