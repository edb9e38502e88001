// Well-formed UTF-8 from bytes that should be UTF-8 but may not be: every maximal invalid
// subsequence becomes one U+FFFD, as browsers read such a page. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace nc {

// `bytes` unchanged when they are well-formed UTF-8, else with each invalid sequence replaced.
std::string repairedUtf8(std::string_view bytes);

}  // namespace nc
