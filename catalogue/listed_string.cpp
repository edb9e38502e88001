/*
 * Returns valid UTF-8 as it is; otherwise counts one mend, lets replaceInvalidUtf8 repair the
 * text, then turns each kReplacementCharacter in the result into "?".
 */
#include "catalogue/listed_string.h"

#include <string_view>

#include "text/valid_utf8.h"

namespace nc {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

std::string listedString(std::string text, std::size_t& mended) {
  if (isValidUtf8(text)) return text;
  ++mended;
  const std::string repaired = replaceInvalidUtf8(text);
  std::string kept;
  kept.reserve(repaired.size());
  std::size_t from = 0;
  // Each pass copies the run before the match and resumes the search just past the match's bytes.
  for (std::size_t at = repaired.find(kReplacementCharacter); at != std::string::npos;
       at = repaired.find(kReplacementCharacter, from)) {
    kept.append(repaired, from, at - from).push_back('?');
    from = at + kReplacementCharacter.size();
  }
  return kept.append(repaired, from);
}

}  // namespace nc
