/*
 * Hashes the 16 namespace bytes followed by the URL with SHA-1 through OpenSSL's EVP interface and
 * keeps the first 16 digest bytes. It overwrites the version and variant bits and writes the bytes
 * as lower-case hex.
 */
#include "formats/name_uuid.h"

#include <openssl/evp.h>

#include <array>
#include <string>

namespace nc {
namespace {

// 6ba7b811-9dad-11d1-80b4-00c04fd430c8, the namespace RFC 4122 gives URLs.
constexpr std::string_view kUrlNamespace{"\x6b\xa7\xb8\x11\x9d\xad\x11\xd1\x80\xb4\x00\xc0\x4f\xd4\x30\xc8", 16};

}  // namespace

std::optional<std::string> urlUuid(std::string_view url) {
  std::string name(kUrlNamespace);
  name += url;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(name.data(), name.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 || length < 16) {
    return std::nullopt;
  }
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);  // version 5
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);  // the RFC 4122 variant

  constexpr std::string_view kHex = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping of 36 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 0x0F]);
  }
  return text;
}

}  // namespace nc
