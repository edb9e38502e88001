// A string of a JSON listing as the crawl keeps it: UTF-8 text, where each maximal invalid
// sequence (as replaceInvalidUtf8 finds them) reads as "?" and costs only its string. Characters
// of every plane are sound text (an emoji raw or from an escaped surrogate pair). Stateless; safe
// from any thread.
#pragma once

#include <cstddef>
#include <string>

namespace nc {

// `text` as the crawl keeps it; `mended` counts one more when the string held any bad bytes.
std::string listedString(std::string text, std::size_t& mended);

}  // namespace nc
