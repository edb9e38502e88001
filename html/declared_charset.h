// Where a page names its character set: the charset parameter of its Content-Type, and the
// <meta charset> or <meta http-equiv="Content-Type" content="...; charset=..."> tags in its first
// kMetaCharsetWindowBytes bytes, found by a prescan of the tags as browsers do it (comments
// skipped). Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nc {

inline constexpr std::size_t kMetaCharsetWindowBytes = 1024;

// The charset parameter of a Content-Type value ("text/html; charset=GBK" gives "GBK"); empty
// when there is none.
std::string contentTypeCharset(std::string_view contentType);

// The charset the page's first <meta> tag that names one declares; empty when none does.
std::string metaCharset(std::string_view page);

}  // namespace nc
