// A field of a line the command line prints: a site's text that can neither break the line nor
// reach the terminal as a control sequence.
#pragma once

#include <string>

namespace nc::cli {

// `field` with "\" and every ASCII control character written as "\\", "\t", "\n", "\r" or
// "\xHH" (UTF-8 sequences stay as they are).
std::string escapeField(const std::string& field);

}  // namespace nc::cli
