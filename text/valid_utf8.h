// ValidUtf8: bytes known to be valid UTF-8, as the regular expressions over UTF-8 subjects and the
// HTML parser need them (they do not check their subjects again). Built from any bytes: when those are valid
// already it is only a view of them; otherwise it holds a repaired copy in which each maximal
// invalid subsequence has become one U+FFFD, the rule of utf8::decode (text/utf8_decoder.h),
// so the repaired bytes convert with utf8ToText exactly as the original ones do. Zero bytes are
// valid UTF-8 and stay.
//
// A value, safe to read from any thread. The view form refers to the bytes it was built from,
// which must outlive it.
#pragma once

#include <string>
#include <string_view>

namespace nc {

class ValidUtf8 {
 public:
  explicit ValidUtf8(std::string_view bytes);

  std::string_view view() const { return repaired_ ? std::string_view(copy_) : original_; }

  // True when the bytes it was built from were not valid and view() is the repaired copy.
  bool repaired() const { return repaired_; }

 private:
  std::string_view original_;
  std::string copy_;
  bool repaired_ = false;
};

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF, no truncated sequence).
bool isValidUtf8(std::string_view bytes);

// `bytes` with each maximal invalid subsequence replaced by U+FFFD; valid bytes come back as
// they are.
std::string replaceInvalidUtf8(std::string_view bytes);

}  // namespace nc
