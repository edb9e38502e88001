#include "html/utf8_repair.h"

#include "text/utf8_decoder.h"

namespace nc {

std::string repairedUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Runs of ASCII, the bulk of any page's markup, are copied whole.
    std::size_t ascii = done;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    out.append(bytes.substr(done, ascii - done));
    std::size_t wide = ascii;
    while (wide < bytes.size() && static_cast<unsigned char>(bytes[wide]) >= 0x80) ++wide;
    utf8::decode(bytes.substr(ascii, wide - ascii), [&out](char32_t codePoint) { utf8::append(out, codePoint); });
    done = wide;
  }
  return out;
}

}  // namespace nc
