/*
 * Recognises a cover picture by the signature bytes it holds at a fixed offset. One table gives
 * each kind its signature, media type and extension: coverImageOf reads it from bytes to media
 * type, and coverExtension from media type to extension.
 */
#include "library/cover_image.h"

#include <array>
#include <utility>

namespace nc {
namespace {

struct ImageKind {
  std::string_view magic;
  std::size_t offset;  // where the magic stands
  std::string_view mediaType;
  std::string_view extension;
};

// WebP is a RIFF file whose form type, at offset 8, says WEBP.
constexpr std::array<ImageKind, 5> kKinds = {{
    {"\x89PNG\r\n\x1a\n", 0, "image/png", "png"},
    {"\xff\xd8\xff", 0, "image/jpeg", "jpg"},
    {"GIF87a", 0, "image/gif", "gif"},
    {"GIF89a", 0, "image/gif", "gif"},
    {"WEBP", 8, "image/webp", "webp"},
}};

// A buffer too short for the signature never matches, so substr never runs past the end. WebP
// alone needs a second test, "RIFF" at offset 0 as well as "WEBP" at offset 8, so a WebP cover has
// at least 12 bytes.
bool hasMagic(std::string_view bytes, const ImageKind& kind) {
  if (bytes.size() < kind.offset + kind.magic.size()) return false;
  if (kind.mediaType == "image/webp" && !bytes.starts_with("RIFF")) return false;
  return bytes.substr(kind.offset, kind.magic.size()) == kind.magic;
}

}  // namespace

Result<CoverImage> coverImageOf(std::string bytes) {
  if (bytes.empty()) return Status::failure("empty");
  // The size is checked before any signature, so an oversized real picture fails with the size
  // reason.
  if (bytes.size() > kMaxCoverBytes) return Status::failure("larger than " + std::to_string(kMaxCoverBytes) + " bytes");
  for (const ImageKind& kind : kKinds) {
    if (hasMagic(bytes, kind)) return CoverImage{std::move(bytes), std::string(kind.mediaType)};
  }
  return Status::failure("not a picture (PNG, JPEG, GIF or WebP)");
}

// Both GIF rows share one media type, and the first match gives the extension. A type not in the
// table gets "img".
std::string_view coverExtension(std::string_view mediaType) {
  for (const ImageKind& kind : kKinds) {
    if (kind.mediaType == mediaType) return kind.extension;
  }
  return "img";
}

}  // namespace nc
