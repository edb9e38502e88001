// The bounds a TOML document is held to before a parser sees it: its size, how deeply arrays and
// inline tables nest, and how many dotted parts one key or table header has. The parser builds
// (and later frees) one nested table per dotted part by recursion, so a document of a hundred
// thousand parts would exhaust the stack; a profile needs a few levels. A light scan that skips
// strings and comments counts both. Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/status.h"

namespace nc {

inline constexpr std::size_t kMaxTomlBytes = 128 * 1024;
inline constexpr int kMaxTomlNesting = 16;  // arrays and inline tables inside one another
inline constexpr int kMaxTomlKeyParts = 8;  // parts of one dotted key or table header

// Ok, or the first bound broken: "the file is larger than ..." or "line N: ...".
Status checkTomlBounds(std::string_view text);

// The text of the TOML file at `path`, or why it cannot be read: only a regular file (a named
// pipe would block), and at most kMaxTomlBytes + 1 bytes of it, one past the bound being enough
// for checkTomlBounds to refuse it without reading a huge file whole.
Result<std::string> readBoundedTomlFile(const std::filesystem::path& path);

}  // namespace nc
