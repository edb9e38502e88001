// Bytes in a named character set to UTF-8, with the names browsers accept.
//
// Every label of GBK and GB2312 reads as GB18030, their superset, and every Big5 label as
// Big5-HKSCS, as browsers read them; UTF-8 is decoded here, anything else by the system's iconv.
// Invalid or cut-short sequences become U+FFFD: decoding never fails, only an unknown name does.
// Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace nc {

struct KnownCharset {
  std::string name;           // how the program names it: "UTF-8", "GB18030", "BIG5", ...
  std::string converterName;  // what iconv calls it
};

// UTF-8, as findCharset names it.
KnownCharset utf8Charset();

// The character set `label` names (any case, surrounding white space ignored), or a failure
// saying it is unknown.
Result<KnownCharset> findCharset(std::string_view label);

// `bytes` in `charset` as UTF-8.
std::string decodeToUtf8(std::string_view bytes, const KnownCharset& charset);

// `bytes` in the character set `label` names as UTF-8, or a failure when the name is unknown.
Result<std::string> decodeCharset(std::string_view bytes, std::string_view label);

}  // namespace nc
