// A count with its noun, in the plural unless it is one: "1 book", "2 books".
#pragma once

#include <cstddef>
#include <string>

namespace nc::cli {

inline std::string counted(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace nc::cli
