/*
 * Turns the site-profile benchmark's command line into BenchOptions. parseBenchOptions walks the
 * arguments left to right: --gzip and --perf take no value, and every other option takes the next
 * argument, which is tried first as a bounded integer through setNumber's table and then as text
 * through setText. The first bad option ends parsing with a failure naming it, and a repeated
 * option keeps its last value.
 */
#include "bench/site/bench_options.h"

#include <charconv>
#include <string_view>

namespace nc::bench {
namespace {

constexpr int kMaxRounds = 1000;
constexpr int kMaxBooks = 1000;
constexpr int kMaxLatencyMs = 10000;
constexpr int kMaxParagraphs = 1000;
constexpr int kMaxParagraphChars = 10000;

// The whole text must be a decimal integer within [least, most]: "12x", "", "+5" and values that
// overflow int all fail; e.g. "--rounds 0" fails with "--rounds: a number from 1 to 1000".
Result<int> numberIn(std::string_view text, int least, int most, const std::string& option) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
    return Status::failure(option + ": a number from " + std::to_string(least) + " to " + std::to_string(most));
  }
  return value;
}

// Sets the numeric option `name` of `options` to `text`; false when `name` is not one.
Result<bool> setNumber(BenchOptions& options, const std::string& name, std::string_view text) {
  // Each entry points at its field inside `options`, so a single loop parses and range-checks
  // every numeric option.
  struct NumberOption {
    const char* name;
    int* value;
    int least;
    int most;
  };
  const NumberOption numbers[] = {
      {"--rounds", &options.rounds, 1, kMaxRounds},
      {"--books", &options.sizes.books, 1, kMaxBooks},
      {"--chapters", &options.sizes.chapters, 1, demo::kMaxChaptersPerBook},
      {"--paragraphs", &options.sizes.paragraphs, 1, kMaxParagraphs},
      {"--paragraph-chars", &options.sizes.paragraphChars, 1, kMaxParagraphChars},
      {"--learn-latency", &options.learnLatencyMs, 0, kMaxLatencyMs},
  };
  for (const NumberOption& number : numbers) {
    // Names are compared whole, so a form such as "--rounds=5" matches no entry here.
    if (name != number.name) continue;
    Result<int> value = numberIn(text, number.least, number.most, name);
    if (!value.isOk()) return value.status();
    *number.value = *value;
    return true;
  }
  // False means `name` is not numeric, and the caller tries it as a text option next.
  return false;
}

Status setText(BenchOptions& options, const std::string& name, const std::string& text) {
  if (name == "--cli") {
    options.cli = text;
  } else if (name == "--threads") {
    options.threads = text;
  } else if (name == "--profile" && (text == "learned" || text == "hand-written")) {
    options.profile = text == "learned" ? FixtureProfile::learned : FixtureProfile::handWritten;
  } else {
    return Status::failure(name == "--profile" ? "--profile: learned or hand-written" : "unknown option " + name);
  }
  return Status::ok();
}

}  // namespace

std::string benchUsage() {
  return "Usage: site_profile_bench [--cli PATH] [--rounds N] [--books N] [--chapters N] [--paragraphs N]\n"
         "                          [--paragraph-chars N] [--threads MIN:MAX] [--gzip] [--learn-latency MS]\n"
         "                          [--profile learned|hand-written] [--perf]\n"
         "Defaults: the build's novel-crawler-cli, 5 rounds, 20 books x 100 chapters of 20 paragraphs x 100\n"
         "characters, --threads 5:10, pages uncompressed, learning at latency 0, the learned profiles, no\n"
         "perf breakdown.\n";
}

Result<BenchOptions> parseBenchOptions(int count, char** arguments, const std::string& defaultCli) {
  BenchOptions options;
  options.cli = defaultCli;
  for (int at = 1; at < count; ++at) {
    const std::string name = arguments[at];
    // --help ends parsing as a failure whose message is the usage text.
    if (name == "--help") return Status::failure(benchUsage());
    if (name == "--gzip" || name == "--perf") {
      (name == "--gzip" ? options.sizes.gzip : options.perf) = true;
      continue;
    }
    // A value-taking option given as the last argument fails here instead of reading past the
    // array.
    if (at + 1 >= count) return Status::failure(name + " needs a value\n" + benchUsage());
    const std::string value = arguments[++at];
    Result<bool> number = setNumber(options, name, value);
    if (!number.isOk()) return number.status();
    // True means a numeric option took the value; otherwise the text options are tried.
    if (*number) continue;
    if (Status text = setText(options, name, value); !text.isOk()) return text;
  }
  return options;
}

}  // namespace nc::bench
