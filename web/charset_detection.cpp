/*
 * Re-decodes a page's body in the charset its meta tag declares, keeping the already decoded page
 * text when no tag is found, the charset is gbk or gb2312, or conversion fails.
 */
#include "web/charset_detection.h"

#include <utility>

#include "script/regex_object.h"
#include "text/code_page.h"

namespace nc {

Text decodeDeclaredCharset(const Text& pageText, const ByteSet& body) {
  static constexpr AsciiLiteral kMetaCharsetPattern{"<meta.+?charset=[^\\w]?([-\\w]+)"};
  RegexObject regex;
  if (!regex.execute(kMetaCharsetPattern, pageText.substr(0, kCharsetWindowBytes))) return pageText;
  Text charset = regex.subMatchText(1, 1);
  if (charset.empty() || charset == "gbk" || charset == "gb2312") return pageText;
  Result<Text> decoded = charsetToText(body, charset);
  return decoded.isOk() ? std::move(decoded).value() : pageText;
}

}  // namespace nc
