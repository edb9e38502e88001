// A book's cover picture as the library keeps it and the EPUB carries it: its bytes and their
// media type, which the bytes themselves must prove (a page's "cover" that is an HTML error page,
// or a picture far too large for a cover, is no cover). Plain values; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace nc {

// A cover beyond this size is refused: covers are tens of kilobytes.
inline constexpr std::size_t kMaxCoverBytes = 2u * 1024u * 1024u;

struct CoverImage {
  std::string bytes;
  std::string mediaType;  // "image/png", "image/jpeg", "image/gif" or "image/webp"
};

// `bytes` as a cover, its media type read from its first bytes; or why it is none ("not a
// picture (PNG, JPEG, GIF or WebP)", "larger than 2097152 bytes", "empty").
Result<CoverImage> coverImageOf(std::string bytes);

// The file name extension for the media type of a cover ("png", "jpg", "gif", "webp").
std::string_view coverExtension(std::string_view mediaType);

}  // namespace nc
