// The regular expressions and selectors of site profiles, compiled once per text and shared: a
// profile reads every page of its site with the same few patterns, and compiling one costs more
// than running it over a chapter.
//
// Each cache keeps kMostCompiledPatterns texts and starts again when full (the learner tries
// many candidates; a profile uses a few dozen at most). Safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.h"
#include "html/css_selector.h"
#include "script/utf8_regex.h"

namespace nc {

inline constexpr std::size_t kMostCompiledPatterns = 1024;

// Utf8Regex(pattern), compiled at its first use; an invalid pattern gives an object that is not
// valid(), as the constructor does.
Utf8Regex compiledRegex(std::string_view pattern);

// CssSelector::compile(text), compiled at its first use; a text that is no selector fails each
// time, with the compiler's reason.
Result<CssSelector> compiledSelector(std::string_view text);

}  // namespace nc
