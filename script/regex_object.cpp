#include "script/regex_object.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/mutex.h"
#include "script/cp936_decoder.h"
#include "script/pcre2_support.h"
#include "text/code_page.h"

namespace nc {
namespace {

constexpr std::size_t kCheckpointBytes = 4096;
constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);

constexpr std::size_t kCompiledPatternsKept = 8;

// The compiled (and JIT-compiled) form of a pattern; each thread keeps its most recent
// patterns, since the same few run over every page. Null for an invalid pattern.
std::shared_ptr<pcre2_code> compiledPattern(const std::string& patternUtf8, std::uint32_t options) {
  struct Entry {
    std::string pattern;
    std::uint32_t options;
    std::shared_ptr<pcre2_code> code;
  };
  thread_local std::vector<Entry> recent;
  for (std::size_t i = 0; i < recent.size(); ++i) {
    if (recent[i].options == options && recent[i].pattern == patternUtf8) {
      std::rotate(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(i),
                  recent.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return recent.front().code;
    }
  }
  pcre::CodePtr code = pcre::compile(patternUtf8, options);
  if (!code) return nullptr;
  std::shared_ptr<pcre2_code> shared(code.release(), pcre::CodeDeleter());
  if (recent.size() == kCompiledPatternsKept) recent.pop_back();
  recent.insert(recent.begin(), Entry{patternUtf8, options, shared});
  return shared;
}

Text replaceAll(std::string_view text, std::string_view what, std::string_view with) {
  std::string result;
  std::size_t start = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, start)) {
    result.append(text.substr(start, at - start));
    result.append(with);
    start = at + what.size();
  }
  result.append(text.substr(start));
  return Text(std::move(result));
}

}  // namespace

struct RegexObject::State {
  Text pattern;  // code page 936, after quote substitution
  Text subject;
  std::string subjectUtf8;
  std::shared_ptr<pcre2_code> code;
  bool global = true;
  std::size_t groupCount = 0;
  std::vector<std::size_t> offsets;  // (groupCount + 1) start/end pairs per match, UTF-8 bytes
  // The walk state of textOffset, which reading threads share.
  mutable Mutex offsetMutex;
  mutable Cp936Cursor cursor GUARDED_BY(offsetMutex);
  mutable std::vector<Cp936Cursor> checkpoints GUARDED_BY(offsetMutex);  // ascending
  mutable std::size_t nextCheckpoint GUARDED_BY(offsetMutex) = kCheckpointBytes;

  std::size_t matchCount() const { return offsets.size() / ((groupCount + 1) * 2); }

  // The UTF-8 span of group `group` (0 = whole match) of match `match` (0-based).
  std::pair<std::size_t, std::size_t> span(std::size_t match, std::size_t group) const {
    std::size_t base = (match * (groupCount + 1) + group) * 2;
    return {offsets[base], offsets[base + 1]};
  }

  // Byte offset in the code-page-936 subject of UTF-8 offset `utf8Offset`. Walks the subject
  // character by character from the last offset asked for, or, for an earlier one, from the
  // nearest checkpoint before it (one every kCheckpointBytes of the walk), so any order of
  // questions costs at most one pass plus a short walk each.
  std::size_t textOffset(std::size_t utf8Offset) const EXCLUDES(offsetMutex) {
    MutexLock lock(offsetMutex);
    if (utf8Offset < cursor.utf8Offset) {
      auto after =
          std::upper_bound(checkpoints.begin(), checkpoints.end(), utf8Offset,
                           [](std::size_t offset, const Cp936Cursor& point) { return offset < point.utf8Offset; });
      cursor = (after == checkpoints.begin()) ? Cp936Cursor() : *(after - 1);
    }
    while (cursor.utf8Offset < utf8Offset) {
      std::size_t before = cursor.textOffset;
      cp936Advance(subject, cursor, std::min(utf8Offset, nextCheckpoint));
      if (cursor.textOffset == before) break;  // the end of the subject
      if (cursor.utf8Offset >= nextCheckpoint) {
        checkpoints.push_back(cursor);
        nextCheckpoint = cursor.utf8Offset + kCheckpointBytes;
      }
    }
    return cursor.textOffset;
  }

  // The subject's own bytes for group `group` of match `match`.
  Text textOf(std::size_t match, std::size_t group, int* position) const {
    auto [start, end] = span(match, group);
    if (start == kNoOffset || end < start) return {};
    std::size_t textStart = textOffset(start);
    std::size_t textEnd = textOffset(end);
    if (position != nullptr) *position = static_cast<int>(textStart);
    return subject.substr(textStart, textEnd - textStart);
  }
};

RegexObject::RegexObject() = default;
RegexObject::~RegexObject() = default;
RegexObject::RegexObject(const RegexObject&) = default;
RegexObject& RegexObject::operator=(const RegexObject&) = default;

bool RegexObject::execute(TextRef pattern, const Text& subject, bool caseSensitive, bool multiline, bool global,
                          bool substituteQuotes) {
  state_.reset();
  auto state = std::make_shared<State>();
  state->pattern = substituteQuotes ? replaceAll(pattern, utf8ToText("#引号"), "\"") : Text(pattern);
  state->global = global;
  state->subject = textUpToZero(subject);
  state->subjectUtf8 = textToUtf8(state->subject);
  std::string patternUtf8 = textToUtf8(state->pattern);

  const std::uint32_t options = pcre::patternOptions(caseSensitive, multiline) | PCRE2_NO_UTF_CHECK;
  state->code = compiledPattern(patternUtf8, options);
  if (!state->code) {
    state_ = std::move(state);  // the pattern text stays readable; there are no matches
    return false;
  }
  std::uint32_t captureCount = 0;
  pcre2_pattern_info(state->code.get(), PCRE2_INFO_CAPTURECOUNT, &captureCount);
  state->groupCount = captureCount;

  pcre::MatchDataPtr matchData(pcre2_match_data_create_from_pattern(state->code.get(), nullptr));
  if (!matchData) return false;
  auto keepOffsets = [&state](const PCRE2_SIZE* vector, int result) {
    for (std::size_t group = 0; group <= state->groupCount; ++group) {
      bool set = group < static_cast<std::size_t>(result) && vector[2 * group] != PCRE2_UNSET;
      state->offsets.push_back(set ? vector[2 * group] : kNoOffset);
      state->offsets.push_back(set ? vector[2 * group + 1] : kNoOffset);
    }
  };
  pcre::forEachMatch(state->code.get(), matchData.get(), state->subjectUtf8, global, keepOffsets);
  state_ = std::move(state);
  return true;
}

Text RegexObject::pattern() const {
  return state_ ? state_->pattern : Text();
}

Text RegexObject::replace(const Text& replacement) const {
  if (!state_ || !state_->code) return {};
  const std::string with = textToUtf8(replacement);
  const std::string& subject = state_->subjectUtf8;
  const std::size_t groups = state_->groupCount;
  std::string output;
  output.reserve(subject.size());
  std::size_t copied = 0;  // the subject up to here is in the output
  for (std::size_t match = 0; match < state_->matchCount(); ++match) {
    const auto [start, end] = state_->span(match, 0);
    output.append(subject, copied, start - copied);
    // The replacement's references, as a script's replace reads them: $$ a dollar sign, $& the
    // match, $` the text before it, $' the text after it, $n and $nn a group (empty when it took
    // no part). Anything else, a group number beyond the pattern's included, stays as written.
    for (std::size_t at = 0; at < with.size(); ++at) {
      const char c = with[at];
      const char next = at + 1 < with.size() ? with[at + 1] : '\0';
      if (c != '$' || next == '\0') {
        output += c;
        continue;
      }
      auto isDigit = [](char d) { return d >= '0' && d <= '9'; };
      if (next == '$') {
        output += '$';
      } else if (next == '&') {
        output.append(subject, start, end - start);
      } else if (next == '`') {
        output.append(subject, 0, start);
      } else if (next == '\'') {
        output.append(subject, end, std::string::npos);
      } else if (isDigit(next)) {
        std::size_t group = static_cast<std::size_t>(next - '0');
        std::size_t used = 2;
        const char third = at + 2 < with.size() ? with[at + 2] : '\0';
        if (isDigit(third)) {
          const std::size_t twoDigits = group * 10 + static_cast<std::size_t>(third - '0');
          if (twoDigits >= 1 && twoDigits <= groups) {
            group = twoDigits;
            used = 3;
          }
        }
        if (group < 1 || group > groups) {
          output += c;
          continue;
        }
        const auto [groupStart, groupEnd] = state_->span(match, group);
        if (groupStart != kNoOffset && groupEnd >= groupStart)
          output.append(subject, groupStart, groupEnd - groupStart);
        at += used - 1;
        continue;
      } else {
        output += c;
        continue;
      }
      ++at;
    }
    copied = end;
  }
  output.append(subject, copied, std::string::npos);
  return utf8ToText(output);
}

int RegexObject::matchCount() const {
  return state_ ? static_cast<int>(state_->matchCount()) : 0;
}

Text RegexObject::matchText(int matchIndex, int* position) const {
  if (!state_ || matchIndex < 1 || static_cast<std::size_t>(matchIndex) > state_->matchCount()) return {};
  return state_->textOf(static_cast<std::size_t>(matchIndex) - 1, 0, position);
}

Text RegexObject::subMatchText(int matchIndex, int groupIndex, int* position) const {
  if (!state_ || matchIndex < 1 || static_cast<std::size_t>(matchIndex) > state_->matchCount()) return {};
  if (groupIndex < 1 || static_cast<std::size_t>(groupIndex) > state_->groupCount) return {};
  return state_->textOf(static_cast<std::size_t>(matchIndex) - 1, static_cast<std::size_t>(groupIndex), position);
}

int RegexObject::subMatchCount() const {
  return (state_ && state_->matchCount() > 0) ? static_cast<int>(state_->groupCount) : 0;
}

}  // namespace nc
