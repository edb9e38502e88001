// A cover is a picture the bytes prove to be one, of bounded size.
#include "library/cover_image.h"

#include <gtest/gtest.h>

#include <string>

namespace nc {
namespace {

using namespace std::string_literals;

// Each case pairs some bytes with the expected media type, or, when that is empty, the exact
// refusal reason. The last case is a valid header followed by kMaxCoverBytes more bytes, so it
// exceeds the bound by the header's length.
TEST(CoverImageTest, TheBytesSayWhatPictureItIsOrWhyItIsNone) {
  const struct {
    std::string bytes;
    std::string mediaType;  // empty: refused
    std::string reason;
  } cases[] = {
      {"\x89PNG\r\n\x1a\n..."s, "image/png", ""},
      {"\xff\xd8\xff\xe0..."s, "image/jpeg", ""},
      {"GIF89a..."s, "image/gif", ""},
      {"GIF87a..."s, "image/gif", ""},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "image/webp", ""},
      {"RIFF\x10\0\0\0WAVEfmt "s, "", "not a picture (PNG, JPEG, GIF or WebP)"},
      {"<!DOCTYPE html><title>404</title>"s, "", "not a picture (PNG, JPEG, GIF or WebP)"},
      {"\x89PN"s, "", "not a picture (PNG, JPEG, GIF or WebP)"},
      {"", "", "empty"},
      {"\x89PNG\r\n\x1a\n"s + std::string(kMaxCoverBytes, 'x'), "", "larger than 2097152 bytes"},
  };
  for (const auto& c : cases) {
    // The first 12 bytes are enough to tell the cases apart in a failure message.
    SCOPED_TRACE(c.bytes.substr(0, 12));
    const Result<CoverImage> cover = coverImageOf(c.bytes);
    if (c.mediaType.empty()) {
      ASSERT_FALSE(cover.isOk());
      EXPECT_EQ(cover.reason(), c.reason);
    } else {
      // Prints the refusal reason, so an unexpected refusal shows why it happened.
      ASSERT_TRUE(cover.isOk()) << cover.reason();
      EXPECT_EQ(cover->mediaType, c.mediaType);
      // An accepted cover keeps every input byte, not just the header that identified it.
      EXPECT_EQ(cover->bytes, c.bytes);
    }
  }
}

}  // namespace
}  // namespace nc
