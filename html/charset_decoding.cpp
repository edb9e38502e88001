/*
 * Maps a character set label to a converter and decodes bytes to UTF-8. findCharset trims padding
 * and quotes, lower-cases the label, and looks it up in three families' sorted label lists. When
 * none matches, it falls back to any name iconv accepts as a source. decodeToUtf8 repairs UTF-8
 * directly; other charsets run through iconv in fixed-size chunks, with each unreadable byte
 * replaced. decodeCharset chains the two.
 */
#include "html/charset_decoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>

#include "html/text_scan.h"
#include "text/iconv_handle.h"
#include "text/valid_utf8.h"

namespace nc {
namespace {

constexpr std::string_view kUtf8Name = "UTF-8";
constexpr const char* kUtf8Converter = "UTF-8";  // iconv's name of the target
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::size_t kChunkBytes = 16 * 1024;

constexpr std::array<std::string_view, 5> kUtf8Labels = {"unicode-1-1-utf-8", "unicode20utf8", "utf-8", "utf8",
                                                         "x-unicode20utf8"};
constexpr std::array<std::string_view, 14> kGbLabels = {
    "chinese", "cp936",      "csgb2312", "csiso58gb231280", "euc-cn", "gb18030",     "gb2312",
    "gb_2312", "gb_2312-80", "gbk",      "iso-ir-58",       "ms936",  "windows-936", "x-gbk"};
constexpr std::array<std::string_view, 6> kBig5Labels = {"big5",  "big5-hkscs", "cn-big5",
                                                         "cp950", "csbig5",     "x-x-big5"};

// binary_search below needs every label list sorted; adding a label out of order stops the build
// here.
static_assert(std::ranges::is_sorted(kUtf8Labels) && std::ranges::is_sorted(kGbLabels) &&
              std::ranges::is_sorted(kBig5Labels));

struct CharsetFamily {
  std::string_view name;
  std::string_view converterName;
  std::span<const std::string_view> labels;
};

// Every GB label converts with GB18030 and every Big5 label with BIG5-HKSCS; name is what callers
// are given, converterName what iconv opens.
const std::array<CharsetFamily, 3> kFamilies = {{
    {kUtf8Name, kUtf8Name, kUtf8Labels},
    {"GB18030", "GB18030", kGbLabels},
    {"BIG5", "BIG5-HKSCS", kBig5Labels},
}};

// Converts all of `bytes`; a sequence iconv cannot read gives U+FFFD for its first byte, and the
// conversion goes on from the next.
std::string convert(const IconvHandle& handle, std::string_view bytes) {
  std::string out;
  // Only a starting guess; the string still grows as needed.
  out.reserve(bytes.size() + bytes.size() / 2);
  std::array<char, kChunkBytes> buffer;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  bool flushing = false;
  while (true) {
    char* outAt = buffer.data();
    std::size_t outLeft = buffer.size();
    // With no input left, one call more writes out what a stateful decoder still holds.
    std::size_t converted = iconv(handle.get(), flushing ? nullptr : &in, &inLeft, &outAt, &outLeft);
    int error = errno;
    out.append(buffer.data(), static_cast<std::size_t>(outAt - buffer.data()));
    if (converted != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      // After the input is used up, the loop makes one more pass in flushing mode and stops when
      // that call succeeds.
      flushing = inLeft == 0;
      continue;
    }
    // E2BIG only means the chunk buffer is full; its output is already appended and the input
    // pointer already advanced, so the loop goes on with an empty buffer.
    if (error == E2BIG) continue;
    if (flushing || inLeft == 0) break;
    // For an unreadable or incomplete sequence only its first byte is replaced and skipped; for
    // example, if the second of three bytes cannot start a character, the output holds the first
    // character, U+FFFD, then whatever conversion from the third byte gives.
    out += kReplacementCharacter;
    ++in;
    --inLeft;
    handle.reset();
  }
  return out;
}

}  // namespace

KnownCharset utf8Charset() {
  return KnownCharset{std::string(kUtf8Name), std::string(kUtf8Name)};
}

Result<KnownCharset> findCharset(std::string_view label) {
  // Labels come from headers and attributes, sometimes still quoted.
  constexpr std::string_view kPadding = " \t\n\r\f\"'";
  std::size_t start = label.find_first_not_of(kPadding);
  std::size_t end = label.find_last_not_of(kPadding);
  // A label of nothing but padding becomes empty, which matches no list and is refused by the
  // fallback as well.
  std::string lower =
      start == std::string_view::npos ? std::string() : asciiLowered(label.substr(start, end - start + 1));
  for (const CharsetFamily& family : kFamilies) {
    if (std::binary_search(family.labels.begin(), family.labels.end(), lower)) {
      return KnownCharset{std::string(family.name), std::string(family.converterName)};
    }
  }
  // iconv reads suffixes such as "//IGNORE" as options, not names.
  if (!lower.empty() && lower.find('/') == std::string::npos && IconvHandle(kUtf8Converter, lower.c_str()).valid()) {
    return KnownCharset{asciiUppered(lower), lower};
  }
  return Status::failure("unknown character set \"" + std::string(label) + "\"");
}

std::string decodeToUtf8(std::string_view bytes, const KnownCharset& charset) {
  // UTF-8 never goes through iconv; invalid sequences are replaced directly.
  if (charset.converterName == kUtf8Name) return replaceInvalidUtf8(bytes);
  IconvHandle handle(kUtf8Converter, charset.converterName.c_str());
  // If iconv cannot open the converter, the bytes are read as UTF-8 instead.
  return handle.valid() ? convert(handle, bytes) : replaceInvalidUtf8(bytes);
}

Result<std::string> decodeCharset(std::string_view bytes, std::string_view label) {
  Result<KnownCharset> charset = findCharset(label);
  if (!charset.isOk()) return charset.status();
  return decodeToUtf8(bytes, *charset);
}

}  // namespace nc
