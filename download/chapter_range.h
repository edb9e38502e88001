// Which chapters of a book a download or an export takes: a span of reading-order positions
// (from 1, as the library numbers them and `status` shows them). A value type; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace nc {

struct ChapterRange {
  std::int64_t first = 1;
  std::int64_t last = 0;  // 0: to the book's end

  bool takes(std::int64_t position) const { return position >= first && (last == 0 || position <= last); }
  bool whole() const { return first <= 1 && last == 0; }
  // "10-20", "10-" (to the end), "1-20".
  std::string label() const { return std::to_string(first) + "-" + (last == 0 ? "" : std::to_string(last)); }
};

}  // namespace nc
