#include "site/compiled_patterns.h"

#include <functional>
#include <map>
#include <string>

#include "base/mutex.h"

namespace nc {
namespace {

// Compiled values by their text, dropped all at once when the cache is full.
template <typename Compiled>
class CompiledCache {
 public:
  template <typename Compile>
  Result<Compiled> get(std::string_view text, Compile compile) {
    {
      MutexLock lock(mutex_);
      if (const auto found = compiled_.find(text); found != compiled_.end()) return found->second;
    }
    Result<Compiled> made = compile(text);  // outside the lock: other threads read on meanwhile
    if (!made.isOk()) return made;
    MutexLock lock(mutex_);
    if (compiled_.size() >= kMostCompiledPatterns) compiled_.clear();
    compiled_.insert_or_assign(std::string(text), *made);
    return made;
  }

 private:
  Mutex mutex_;
  std::map<std::string, Compiled, std::less<>> compiled_ GUARDED_BY(mutex_);
};

}  // namespace

Utf8Regex compiledRegex(std::string_view pattern) {
  static CompiledCache<Utf8Regex>& cache = *new CompiledCache<Utf8Regex>;
  // Invalid patterns are kept too: an object that finds nothing is the constructor's answer.
  return cache.get(pattern, [](std::string_view text) -> Result<Utf8Regex> { return Utf8Regex(text); }).value();
}

Result<CssSelector> compiledSelector(std::string_view text) {
  static CompiledCache<CssSelector>& cache = *new CompiledCache<CssSelector>;
  return cache.get(text, [](std::string_view selector) { return CssSelector::compile(selector); });
}

}  // namespace nc
