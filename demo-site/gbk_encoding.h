// Page bytes in GBK for the fixture sites that serve it: pages are made in UTF-8 and turned into
// GBK as they are sent, the way an old site's templates store them.
//
// A free function without state; any thread.
#pragma once

#include <string>
#include <string_view>

namespace nc::demo {

// `utf8` in GBK; a character GBK lacks (or a broken sequence) becomes a decimal reference "&#N;".
std::string utf8ToGbk(std::string_view utf8);

}  // namespace nc::demo
