// A fetched page's bytes as UTF-8 text, with the character set that was used and where it came
// from, in the order browsers take them: a UTF-8 byte-order mark; the charset of the HTTP
// Content-Type; a <meta> declaration in the first 1024 bytes; else what uchardet makes of the
// bytes (UTF-8 when it cannot tell). GBK and GB2312 are read as GB18030; invalid sequences become
// U+FFFD. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "html/charset_decoding.h"

namespace nc {

enum class CharsetSource { byteOrderMark, contentType, metaTag, detected };

struct DecodedPage {
  std::string text;     // UTF-8, without a byte-order mark
  std::string charset;  // the set used, as findCharset names it ("GB18030", "BIG5", "UTF-8", ...)
  CharsetSource source = CharsetSource::detected;
};

// How many bytes uchardet reads at most; the start of a page tells its character set.
inline constexpr std::size_t kDetectionSampleBytes = 64 * 1024;

// `bytes` as UTF-8. `contentType` is the response's Content-Type value (empty when unknown). Fails
// only when the Content-Type names a character set nobody knows; an unknown name in a <meta> tag
// is passed over, as browsers do.
Result<DecodedPage> decodePage(std::string_view bytes, std::string_view contentType = {});

}  // namespace nc
