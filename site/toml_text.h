// Pieces of TOML text for a writer that lays out its own file (comments, order): strings quoted
// so that any UTF-8 text reads back the same, and arrays of them. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nc {

// `text` as a TOML string: a literal string ('...') when it holds no quote and no control
// character, which keeps patterns and HTML markers readable; otherwise a basic string ("...")
// with escapes.
std::string tomlString(std::string_view text);

// ['a', 'b'] on one line; [] when empty.
std::string tomlStringArray(const std::vector<std::string>& texts);

}  // namespace nc
