/*
 * Builds PCRE2 compile options, compiles patterns with an attempted JIT pass, and keeps one match
 * context per thread that carries the work limits and a JIT stack. forEachMatch takes that context
 * for every pcre2_match call.
 */
#include "script/pcre2_support.h"

namespace nc::pcre {
namespace {

// A match that exceeds either limit fails with an error rather than running on.
constexpr std::uint32_t kMatchLimit = 50'000'000;  // backtracking steps per match attempt
constexpr std::uint32_t kDepthLimit = 100'000;
// The JIT stack starts at 32 KiB and may grow to 1 MiB.
constexpr std::size_t kJitStackStartBytes = 32 * 1024;
constexpr std::size_t kJitStackBytes = 1024 * 1024;

}  // namespace

std::uint32_t patternOptions(bool caseSensitive, bool multiline) {
  // UTF mode is always set, whatever the flags.
  std::uint32_t options = PCRE2_UTF;
  if (!caseSensitive) options |= PCRE2_CASELESS;
  if (multiline) options |= PCRE2_MULTILINE;
  return options;
}

CodePtr compile(std::string_view patternUtf8, std::uint32_t options) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  const char* pattern = patternUtf8.empty() ? "" : patternUtf8.data();  // an empty view may hold no data
  // The error code and offset are not returned; an invalid pattern gives a null pointer.
  CodePtr code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), patternUtf8.size(), options, &errorCode,
                             &errorOffset, nullptr));
  if (code) pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);  // without JIT the interpreter runs
  return code;
}

pcre2_match_context* threadMatchContext() {
  struct Context {
    // Members are initialized before the constructor body, which configures them.
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    pcre2_jit_stack* jitStack = pcre2_jit_stack_create(kJitStackStartBytes, kJitStackBytes, nullptr);
    Context() {
      pcre2_set_match_limit(context, kMatchLimit);
      pcre2_set_depth_limit(context, kDepthLimit);
      // If the stack could not be made, JIT matches use the library's default stack.
      if (jitStack != nullptr) pcre2_jit_stack_assign(context, nullptr, jitStack);
    }
    ~Context() {
      pcre2_match_context_free(context);
      if (jitStack != nullptr) pcre2_jit_stack_free(jitStack);
    }
    // Copying is deleted so that each handle is freed exactly once.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
  };
  // Created on a thread's first call and freed when that thread exits, so threads never share a
  // context.
  thread_local Context holder;
  return holder.context;
}

}  // namespace nc::pcre
