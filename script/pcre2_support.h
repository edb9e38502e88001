// What the regular-expression types of this folder share about PCRE2: compiling a pattern with
// the house options, the per-thread match context that carries the work limits and JIT stack,
// and the walk over every match of a subject. Internal to script/; include it from .cpp files.
//
// Compiled patterns are immutable and may be matched from any number of threads at once, each
// with its own match data; threadMatchContext() belongs to the calling thread.
#pragma once

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace nc::pcre {

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// UTF mode, plus case-insensitive and multi-line as asked. The caller adds PCRE2_NO_UTF_CHECK
// when it knows the pattern to be valid UTF-8.
std::uint32_t patternOptions(bool caseSensitive, bool multiline);

// `patternUtf8` compiled, and JIT-compiled when the library can; null for an invalid pattern.
CodePtr compile(std::string_view patternUtf8, std::uint32_t options);

// The calling thread's match context: the match and depth limits, and a JIT stack.
pcre2_match_context* threadMatchContext();

// The length of the UTF-8 sequence that `lead` starts (1 for anything but a lead byte).
inline std::size_t utf8CharLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Runs `code` over `subjectUtf8` (valid UTF-8, not checked again) from its start, calling
// `onMatch(ovector, result)` with pcre2_match's output for each match: all of them when
// `global`, else the first. After an empty match the next attempt starts one character later.
// Stops quietly at the first failure, so a match that hits a limit ends the walk and keeps the
// matches before it.
template <typename OnMatch>
void forEachMatch(const pcre2_code* code, pcre2_match_data* matchData, std::string_view subjectUtf8, bool global,
                  OnMatch onMatch) {
  pcre2_match_context* context = threadMatchContext();
  // An empty view may have no data at all; PCRE2 wants a pointer all the same.
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(subjectUtf8.empty() ? "" : subjectUtf8.data());
  const std::size_t length = subjectUtf8.size();
  std::size_t start = 0;
  while (start <= length) {
    int result = pcre2_match(code, subject, length, start, PCRE2_NO_UTF_CHECK, matchData, context);
    if (result < 0) break;  // no further match, or a limit was hit
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(matchData);
    onMatch(vector, result);
    if (!global) break;
    std::size_t end = vector[1];
    if (end > vector[0]) {
      start = end;
    } else if (end < length) {
      start = end + utf8CharLength(static_cast<unsigned char>(subjectUtf8[end]));
    } else {
      break;
    }
  }
}

}  // namespace nc::pcre
