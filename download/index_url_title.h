// A book's title when nothing names it but its index URL.
#pragma once

#include <string>
#include <string_view>

namespace nc {

// The URL's last path component, without query or fragment: "https://site/book/12/" gives "12".
std::string titleFromIndexUrl(std::string_view url);

// Whether `title` is only what the URL gave (titleFromIndexUrl): no title from the list or the page.
bool isTitleFromIndexUrl(std::string_view title, std::string_view url);

}  // namespace nc
