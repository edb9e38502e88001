#include "script/utf8_regex.h"

#include <cstdint>
#include <utility>

#include "script/pcre2_support.h"

namespace nc {

struct Utf8Regex::Compiled {
  pcre::CodePtr code;
  std::uint32_t captureCount = 0;
};

Utf8Regex::Utf8Regex(std::string_view patternUtf8) {
  // The pattern is the caller's bytes, so PCRE2 checks its UTF-8 while compiling.
  pcre::CodePtr code = pcre::compile(patternUtf8, pcre::patternOptions(/*caseSensitive=*/false, /*multiline=*/true));
  if (!code) return;
  auto compiled = std::make_shared<Compiled>();
  pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &compiled->captureCount);
  compiled->code = std::move(code);
  code_ = std::move(compiled);
}

std::vector<std::string_view> Utf8Regex::firstGroups(const ValidUtf8& subject) const {
  std::vector<std::string_view> groups;
  if (!code_) return groups;
  // Match data per call: the compiled pattern is shared between threads, this is not.
  pcre::MatchDataPtr matchData(pcre2_match_data_create_from_pattern(code_->code.get(), nullptr));
  if (!matchData) return groups;
  const std::string_view text = subject.view();
  const bool hasGroup = code_->captureCount >= 1;
  auto keepFirstGroup = [&](const PCRE2_SIZE* vector, int result) {
    const bool set = hasGroup && result > 1 && vector[2] != PCRE2_UNSET && vector[3] >= vector[2];
    groups.push_back(set ? text.substr(vector[2], vector[3] - vector[2]) : std::string_view());
  };
  pcre::forEachMatch(code_->code.get(), matchData.get(), text, true, keepFirstGroup);
  return groups;
}

}  // namespace nc
