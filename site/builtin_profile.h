// The built-in site profile: the bundled novel site as the program has always read it. Its
// catalogue is the JSON listing of the nine categories in the window's order (each listing URL
// with "**" for the page number, pages 1 to 100, ending at the first page without books, the
// category page as the referer); its book page yields the chapter total between content="第 and
// 章 and the chapter links by the pattern <a href ="(.*?)">; its chapter page the title between
// <span class="title"> and </span> and one paragraph per match of <br /><br />(.*?)<br /><br />.
//
// Its origin is the build's default origin of the novel site, the one novelSiteOrigin()
// (origins.h) gives when NOVEL_SITE_ORIGIN is not set; a caller that honours the environment
// variable takes builtinProfileAt(novelSiteOrigin()). Constant; safe from any thread.
#pragma once

#include <string>

#include "site/site_profile.h"

namespace nc {

// The built-in profile with the build's default origin; made on first use, never destroyed.
const SiteProfile& builtinProfile();

// The built-in profile with `origin` ("https://host[:port]"; a trailing slash is dropped) as its
// only origin: the same site served from elsewhere (a mirror, a test server).
SiteProfile builtinProfileAt(std::string origin);

}  // namespace nc
