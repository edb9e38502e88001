// The URL patterns of the fixture sites' pages, one string each for the link a page writes and the
// route the site answers: "/sort{}/{}.html" stands for "/sort3/2.html", each "{}" a decimal number.
//
// Free functions without state; any thread.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nc::demo {

// The numbers standing in the "{}" of `pattern` when `path` is of that pattern; nothing otherwise.
std::optional<std::vector<int>> matchPath(std::string_view path, std::string_view pattern);
// `pattern` with its "{}" replaced by `numbers` in order.
std::string fillPath(std::string_view pattern, std::initializer_list<int> numbers);

}  // namespace nc::demo
