// Finding the link to "the next page" of a walk over pages (the chapter list's further pages, a
// chapter's further parts) and writing it as a profile key. A link reads as one by its text (下一页,
// 下页, next, ›, »), its rel="next" or an id or class naming "next"; the caller says which of those
// lead where the walk goes. The key is a CSS selector of the link when one picks it first, else an
// XPath expression by its text, and it must give each page's next page exactly (none on the last).
// Pure; the same thread rules as the pages.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site/profile_page.h"
#include "site/site_profile.h"

namespace nc {

// Whether a link (absolute URL) leads where the walk goes.
using NextLinkFilter = std::function<bool(const std::string& url)>;

// The URL of the first link on `page` that reads as "next page" and that `accept` takes; empty
// when there is none.
std::string findNextLink(const ProfilePage& page, const NextLinkFilter& accept);

// A key that gives `wanted[i]` as the next page of `pages[i]` on every page ("" = none), read as
// the profile's readers read it; nothing when no key does.
std::optional<Extractor> nextLinkExtractor(const SiteProfile& site, const std::vector<const ProfilePage*>& pages,
                                           const std::vector<std::string>& wanted, const NextLinkFilter& accept,
                                           std::string_view key);

// A key for a "next" link that `page` shows but disables (its link is "javascript:;"): the page is
// the walk's last, and the key finds the link on pages where it leads on. Nothing when the page has
// no such link.
std::optional<Extractor> disabledNextLinkExtractor(const ProfilePage& page, std::string_view key);

}  // namespace nc
