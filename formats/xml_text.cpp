#include "formats/xml_text.h"

#include "text/utf8_decoder.h"

namespace nc {

bool isDocumentCharacter(char32_t codePoint) {
  if (codePoint < 0x20) return codePoint == '\t' || codePoint == '\n' || codePoint == '\r';
  if (codePoint >= 0x7F && codePoint <= 0x9F) return false;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
  if (codePoint >= 0xFDD0 && codePoint <= 0xFDEF) return false;
  if ((codePoint & 0xFFFE) == 0xFFFE) return false;  // U+FFFE and U+FFFF of every plane
  return codePoint <= 0x10FFFF;
}

std::string documentText(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  bool afterCarriageReturn = false;
  utf8::decode(text, [&safe, &afterCarriageReturn](char32_t codePoint) {
    // A CR LF pair, or a CR alone, is one line feed, as every XML parser reads it.
    const bool lineFeedAfterReturn = afterCarriageReturn && codePoint == '\n';
    afterCarriageReturn = codePoint == '\r';
    if (lineFeedAfterReturn) return;
    if (codePoint == '\r') codePoint = '\n';
    utf8::append(safe, isDocumentCharacter(codePoint) ? codePoint : utf8::kReplacementCharacter);
  });
  return safe;
}

}  // namespace nc
