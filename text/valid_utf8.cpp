#include "text/valid_utf8.h"

#include <cstdint>
#include <cstring>

namespace nc {
namespace {

// ASCII is checked a machine word at a time: a word without any high bit holds nothing else.
constexpr std::size_t kWordBytes = sizeof(std::uint64_t);
constexpr std::uint64_t kHighBits = 0x8080808080808080;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct Sequence {
  std::size_t length;  // a valid character's bytes, or those of one maximal invalid subsequence
  bool valid;
};

// The sequence at `at` (with `left` bytes left, at least one), judged as utf8::decode judges it:
// the second byte's range depends on the lead byte, and an invalid subsequence ends at the first
// byte that cannot continue it.
Sequence sequenceAt(const unsigned char* at, std::size_t left) {
  const unsigned char lead = at[0];
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t consumed = 1; consumed < length; ++consumed) {
    if (consumed >= left || at[consumed] < low || at[consumed] > high) return {consumed, false};
    low = 0x80;
    high = 0xBF;
  }
  return {length, true};
}

// The number of bytes before the first invalid sequence (all of them when there is none).
std::size_t validPrefixLength(std::string_view bytes) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = begin + bytes.size();
  const auto* at = begin;
  while (at < end) {
    if (static_cast<std::size_t>(end - at) >= kWordBytes) {
      std::uint64_t word = 0;
      std::memcpy(&word, at, kWordBytes);
      if ((word & kHighBits) == 0) {
        at += kWordBytes;
        continue;
      }
    }
    // The common case, a three-byte character whose second byte may take any continuation
    // value (every CJK character), without the general rule.
    const unsigned char lead = *at;
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && end - at >= 3 && (at[1] & 0xC0) == 0x80 &&
        (at[2] & 0xC0) == 0x80) {
      at += 3;
      continue;
    }
    const Sequence sequence = sequenceAt(at, static_cast<std::size_t>(end - at));
    if (!sequence.valid) break;
    at += sequence.length;
  }
  return static_cast<std::size_t>(at - begin);
}

}  // namespace

ValidUtf8::ValidUtf8(std::string_view bytes) : original_(bytes) {
  if (!isValidUtf8(bytes)) {
    copy_ = replaceInvalidUtf8(bytes);
    repaired_ = true;
  }
}

bool isValidUtf8(std::string_view bytes) {
  return validPrefixLength(bytes) == bytes.size();
}

std::string replaceInvalidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + kReplacement.size());
  while (!bytes.empty()) {
    const std::size_t valid = validPrefixLength(bytes);
    out.append(bytes.substr(0, valid));
    if (valid == bytes.size()) break;
    const Sequence invalid =
        sequenceAt(reinterpret_cast<const unsigned char*>(bytes.data()) + valid, bytes.size() - valid);
    out.append(kReplacement);
    bytes.remove_prefix(valid + invalid.length);
  }
  return out;
}

}  // namespace nc
