#include "cli/network_options.h"

#include <functional>

#include "cli/option_values.h"
#include "web/transfer_bounds.h"
#include "web/web_request.h"

namespace nc::cli {
namespace {

constexpr long kLongestSeconds = 86400;         // a day: any longer bound is no bound
constexpr long kLongestPauseMs = 600000;        // ten minutes between two requests
constexpr long kMostBytesPerSecond = 1L << 30;  // a least rate no link could keep
constexpr double kMostRequestsPerSecond = 1000;
constexpr long kMillisecondsPerSecond = 1000;
constexpr const char* kGroup = "Network";

// An option that takes a whole number, and where its value goes in the site settings.
struct WholeNumberOption {
  const char* name;
  const std::string& text;
  long least;
  long most;
  const char* unit;
  std::function<void(long)> store;
};

}  // namespace

NetworkOptions::NetworkOptions(CLI::App* command, SingleValueOptions& single) {
  const auto add = [&](const std::string& name, std::string& value, const std::string& description,
                       const std::string& type) {
    return single.add(command, name, value, description)->type_name(type)->group(kGroup);
  };
  add("--timeout", timeout_,
      "Longest silence of a request, in seconds (1-" + std::to_string(kLongestSeconds) + "; default " +
          std::to_string(kDefaultTimeoutSeconds) + ")",
      "S");
  add("--retry-pause", retryPause_,
      "Pause before a failed request is tried again, in milliseconds (0-" + std::to_string(kLongestPauseMs) +
          "; default 300, doubled on each try)",
      "MS");
  add("--least-rate", leastRate_,
      "Least transfer rate of an answer, in bytes a second over " +
          std::to_string(kDefaultRateWindowMs / kMillisecondsPerSecond) + " s (0 = none; default " +
          std::to_string(kDefaultMinBytesPerSecond) + ")",
      "BYTES");
  add("--deadline", deadline_,
      "Longest time of a whole request, in seconds (1-" + std::to_string(kLongestSeconds) + "; default " +
          std::to_string(kDefaultDeadlineMs / kMillisecondsPerSecond) + ")",
      "S");
  add("--delay", delay_,
      "Least time between two request starts, in milliseconds (0-" + std::to_string(kLongestPauseMs) + "; default 0)",
      "MS");
  add("--max-rate", maxRate_, "Most requests a second, \"N\" or \"N/s\" (default: no limit)", "N/s");
  proxyOption_ = add("--proxy", proxy_,
                     "Proxy for every request, e.g. http://host:3128 (\"\" = none; default: the environment's "
                     "http_proxy, https_proxy, all_proxy, no_proxy)",
                     "URL");
}

Result<SiteSettings> NetworkOptions::read() const {
  SiteSettings site;
  const WholeNumberOption numbers[] = {
      {"--timeout", timeout_, 1, kLongestSeconds, "seconds",
       [&site](long value) { site.timeoutSeconds = static_cast<int>(value); }},
      {"--retry-pause", retryPause_, 0, kLongestPauseMs, "milliseconds",
       [&site](long value) { site.retry.pause = std::chrono::milliseconds(value); }},
      {"--least-rate", leastRate_, 0, kMostBytesPerSecond, "bytes a second",
       [&site](long value) { site.bounds.minBytesPerSecond = value; }},
      {"--deadline", deadline_, 1, kLongestSeconds, "seconds",
       [&site](long value) { site.bounds.deadlineMs = value * kMillisecondsPerSecond; }},
      {"--delay", delay_, 0, kLongestPauseMs, "milliseconds",
       [&site](long value) { site.traffic.delay = std::chrono::milliseconds(value); }},
  };
  for (const WholeNumberOption& number : numbers) {
    if (number.text.empty()) continue;
    const Result<long> value = readWholeNumber(number.text, number.least, number.most, number.unit);
    if (!value.isOk()) return optionFailure(number.name, value.status());
    number.store(*value);
  }
  if (!maxRate_.empty()) {
    const Result<double> rate = readRequestRate(maxRate_, kMostRequestsPerSecond);
    if (!rate.isOk()) return optionFailure("--max-rate", rate.status());
    site.traffic.maxRequestsPerSecond = *rate;
  }
  site.proxy = proxyOption_->count() > 0 ? ProxyConfig::everywhere(proxy_) : ProxyConfig::fromEnvironment();
  return site;
}

}  // namespace nc::cli
