#include "html/page_charset.h"

#include <uchardet.h>

#include <memory>
#include <type_traits>
#include <utility>

#include "html/declared_charset.h"
#include "text/valid_utf8.h"

namespace nc {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

struct FreeDetector {
  void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};

// `sample` without a character that the sample's end may have cut (the last one is dropped when
// it is multibyte, whole or not).
std::string_view withoutCutCharacter(std::string_view sample) {
  constexpr unsigned char kContinuationMask = 0xC0;
  constexpr unsigned char kContinuation = 0x80;
  std::size_t end = sample.size();
  while (end > 0 && (static_cast<unsigned char>(sample[end - 1]) & kContinuationMask) == kContinuation) --end;
  if (end > 0 && static_cast<unsigned char>(sample[end - 1]) >= kContinuationMask) --end;
  return sample.substr(0, end);
}

// UTF-8 when the start of `bytes` reads as UTF-8 (a legacy encoding of Chinese text seldom
// does, while uchardet misjudges short samples); else uchardet's guess; UTF-8 when it has none,
// or calls the bytes ASCII (which UTF-8 reads the same), or names a set iconv does not know.
KnownCharset detectedCharset(std::string_view bytes) {
  KnownCharset utf8 = utf8Charset();
  std::string_view sample = bytes.substr(0, kDetectionSampleBytes);
  if (isValidUtf8(sample.size() < bytes.size() ? withoutCutCharacter(sample) : sample)) return utf8;
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, FreeDetector> detector(uchardet_new());
  if (!detector) return utf8;
  if (uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0) return utf8;
  uchardet_data_end(detector.get());
  std::string_view guess = uchardet_get_charset(detector.get());
  if (guess.empty() || guess == "ASCII") return utf8;
  Result<KnownCharset> known = findCharset(guess);
  return known.isOk() ? std::move(known).value() : utf8;
}

DecodedPage decodedWith(std::string_view bytes, KnownCharset charset, CharsetSource source) {
  return DecodedPage{decodeToUtf8(bytes, charset), std::move(charset.name), source};
}

}  // namespace

Result<DecodedPage> decodePage(std::string_view bytes, std::string_view contentType) {
  if (bytes.starts_with(kUtf8ByteOrderMark)) {
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
    return decodedWith(bytes, utf8Charset(), CharsetSource::byteOrderMark);
  }
  if (std::string named = contentTypeCharset(contentType); !named.empty()) {
    Result<KnownCharset> charset = findCharset(named);
    if (!charset.isOk()) {
      return Status::failure(charset.reason() + " in the Content-Type \"" + std::string(contentType) + "\"");
    }
    return decodedWith(bytes, std::move(charset).value(), CharsetSource::contentType);
  }
  if (std::string declared = metaCharset(bytes); !declared.empty()) {
    Result<KnownCharset> charset = findCharset(declared);
    // A page that has a <meta> tag to read is not UTF-16, whatever the tag says.
    if (charset.isOk() && charset->name.starts_with("UTF-16")) charset = utf8Charset();
    if (charset.isOk()) return decodedWith(bytes, std::move(charset).value(), CharsetSource::metaTag);
  }
  return decodedWith(bytes, detectedCharset(bytes), CharsetSource::detected);
}

}  // namespace nc
