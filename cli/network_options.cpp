#include "cli/network_options.h"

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

}  // namespace

NetworkOptions::NetworkOptions(CLI::App* command) {
  add(command, "--timeout", timeout_,
      "Longest silence of a request, in seconds (1-" + std::to_string(kLongestSeconds) + "; default " +
          std::to_string(kDefaultTimeoutSeconds) + ")",
      "S");
  add(command, "--retry-pause", retryPause_,
      "Pause before a failed request is tried again, in milliseconds (0-" + std::to_string(kLongestPauseMs) +
          "; default 300, doubled on each try)",
      "MS");
  add(command, "--least-rate", leastRate_,
      "Least transfer rate of an answer, in bytes a second over " +
          std::to_string(kDefaultRateWindowMs / kMillisecondsPerSecond) + " s (0 = none; default " +
          std::to_string(kDefaultMinBytesPerSecond) + ")",
      "BYTES");
  add(command, "--deadline", deadline_,
      "Longest time of a whole request, in seconds (1-" + std::to_string(kLongestSeconds) + "; default " +
          std::to_string(kDefaultDeadlineMs / kMillisecondsPerSecond) + ")",
      "S");
  add(command, "--delay", delay_,
      "Least time between two request starts, in milliseconds (0-" + std::to_string(kLongestPauseMs) + "; default 0)",
      "MS");
  add(command, "--max-rate", maxRate_, "Most requests a second, \"N\" or \"N/s\" (default: no limit)", "N/s");
  proxyOption_ = add(command, "--proxy", proxy_,
                     "Proxy for every request, e.g. http://host:3128 (\"\" = none; default: the environment's "
                     "http_proxy, https_proxy, all_proxy, no_proxy)",
                     "URL");
}

CLI::Option* NetworkOptions::add(CLI::App* command, const std::string& name, std::string& value,
                                 const std::string& description, const std::string& type) {
  CLI::Option* option = command->add_option(name, value, description)
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
                            ->type_name(type)
                            ->group("Network");
  declared_.push_back(option);
  return option;
}

std::optional<SiteSettings> NetworkOptions::read(std::string& error) const {
  SiteSettings site;
  bool valid = true;
  // The value of `text` when given and in range; a value out of range spoils the whole read.
  auto number = [&](const std::string& option, const std::string& text, long least, long most,
                    const std::string& unit) -> std::optional<long> {
    if (text.empty() || !valid) return std::nullopt;
    std::string why;
    const std::optional<long> value = readWholeNumber(text, least, most, unit, why);
    if (!value) {
      error = option + ": " + why;
      valid = false;
    }
    return value;
  };
  if (const auto value = number("--timeout", timeout_, 1, kLongestSeconds, "seconds")) {
    site.timeoutSeconds = static_cast<int>(*value);
  }
  if (const auto value = number("--retry-pause", retryPause_, 0, kLongestPauseMs, "milliseconds")) {
    site.retry.pause = std::chrono::milliseconds(*value);
  }
  if (const auto value = number("--least-rate", leastRate_, 0, kMostBytesPerSecond, "bytes a second")) {
    site.bounds.minBytesPerSecond = *value;
  }
  if (const auto value = number("--deadline", deadline_, 1, kLongestSeconds, "seconds")) {
    site.bounds.deadlineMs = *value * kMillisecondsPerSecond;
  }
  if (const auto value = number("--delay", delay_, 0, kLongestPauseMs, "milliseconds")) {
    site.traffic.delay = std::chrono::milliseconds(*value);
  }
  if (valid && !maxRate_.empty()) {
    std::string why;
    const std::optional<double> rate = readRequestRate(maxRate_, kMostRequestsPerSecond, why);
    if (rate) {
      site.traffic.maxRequestsPerSecond = *rate;
    } else {
      error = "--max-rate: " + why;
      valid = false;
    }
  }
  if (!valid) return std::nullopt;
  site.proxy = proxyOption_->count() > 0 ? ProxyConfig::everywhere(proxy_) : ProxyConfig::fromEnvironment();
  return site;
}

}  // namespace nc::cli
