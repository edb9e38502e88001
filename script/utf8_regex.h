// Utf8Regex: one regular expression compiled once and run over UTF-8 subjects as they are, where
// RegexObject converts a code-page-936 subject to UTF-8 and back for every run.
//
// The pattern rules are RegexObject's defaults: PCRE2 in UTF mode, case ignored, ^ and $ at
// line breaks, every match found, "." not matching a line feed, the same limits on the work
// one match may take (a match that exceeds them ends the search; the matches before it stay).
// Subjects are ValidUtf8, so any bytes can be searched once they have been through it.
//
// Immutable after construction: one object (and its copies, which share the compiled pattern)
// may be used from any number of threads at once.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "text/valid_utf8.h"

namespace nc {

class Utf8Regex {
 public:
  // Compiles `patternUtf8`; an invalid pattern (or invalid UTF-8 in it) gives an object that is
  // not valid() and finds nothing.
  explicit Utf8Regex(std::string_view patternUtf8);

  bool valid() const { return code_ != nullptr; }

  // Capture group 1 of every match, in subject order, as views into subject.view(): one entry
  // per match, empty when the pattern has no group 1 or the group took no part in that match.
  std::vector<std::string_view> firstGroups(const ValidUtf8& subject) const;

 private:
  struct Compiled;
  std::shared_ptr<const Compiled> code_;
};

}  // namespace nc
