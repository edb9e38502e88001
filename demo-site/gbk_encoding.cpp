#include "demo-site/gbk_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "text/iconv_handle.h"

namespace nc::demo {
namespace {

// The code point of the UTF-8 character at the start of `utf8` (not empty), and its length in bytes.
std::pair<char32_t, std::size_t> firstCharacter(std::string_view utf8) {
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const std::size_t length = std::min<std::size_t>(lead >= 0xF0   ? 4
                                                   : lead >= 0xE0 ? 3
                                                   : lead >= 0xC0 ? 2
                                                                  : 1,
                                                   utf8.size());
  char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) codePoint = codePoint << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return {codePoint, length};
}

constexpr std::size_t kFailed = static_cast<std::size_t>(-1);  // what iconv answers when it stops early

}  // namespace

std::string utf8ToGbk(std::string_view utf8) {
  const IconvHandle converter("GBK", "UTF-8");
  const bool converts = converter.valid();  // else every character is "lacking"
  std::string out;
  out.reserve(utf8.size());
  std::string buffer(utf8.size() + 16, '\0');  // GBK never takes more bytes than UTF-8
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char* outAt = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t converted = converts ? iconv(converter.get(), &in, &inLeft, &outAt, &outLeft) : kFailed;
    out.append(buffer.data(), buffer.size() - outLeft);
    if (converted != kFailed || (converts && errno == E2BIG)) continue;
    // A character GBK lacks: its reference, then on past it.
    const auto [codePoint, length] = firstCharacter(std::string_view(in, inLeft));
    out += codePoint < 0x80 ? std::string(1, *in) : "&#" + std::to_string(static_cast<std::uint32_t>(codePoint)) + ";";
    in += length;
    inLeft -= length;
  }
  return out;
}

}  // namespace nc::demo
