// A zip archive made in memory, entry by entry, as the EPUB container wants it: entries in the
// given order, each stored or deflated, no extra fields, every entry dated with one given time,
// so that the same entries always give the same bytes.
//
// Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace nc {

struct ZipEntry {
  std::string name;        // the path inside the archive, "/"-separated, UTF-8
  std::string_view bytes;  // must stay valid until the archive is written
  bool deflate = true;     // false: stored as it is
};

// Replaces `archive` with the zip archive of `entries`. `modified` (seconds since 1970, UTC)
// dates every entry; times before 1980, the format's first year, become 1980-01-01.
Status writeZipArchive(const std::vector<ZipEntry>& entries, std::int64_t modified, std::string& archive);

}  // namespace nc
