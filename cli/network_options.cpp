/*
 * Declares the network options on a command's parser and, after the parse, reads their text into
 * SiteSettings. The six whole-number options share one table, which is walked in the same order
 * both to declare them and to read them. The constructor keeps each option's raw text in given_
 * under its name. read() range-checks each given value and stores it through its row's function.
 * --max-rate and --proxy are read apart: the rate by its own bounded parser, and the proxy from
 * the option when given or from the environment otherwise. Empty text means the option was not
 * given, so the SiteSettings default stays.
 */
#include "cli/network_options.h"

#include <chrono>
#include <string>
#include <vector>

#include "cli/option_values.h"
#include "web/transfer_bounds.h"
#include "web/web_request.h"

namespace nc::cli {
namespace {

constexpr long kLongestSeconds = 86400;         // a day: any longer bound is no bound
constexpr long kLongestPauseMs = 600000;        // ten minutes between two requests
constexpr long kMostBytesPerSecond = 1L << 30;  // a least rate no link could keep
constexpr double kMostRequestsPerSecond = 1000;
// One request in about 32 years. The pacing adds the spacing, 1 / rate seconds, to the steady
// clock's time points: at this rate it takes about a ninth of the clock's ticks, while a tenth of
// the rate would not fit them at all (and once wrapped to no spacing).
constexpr double kLeastRequestsPerSecond = 1e-9;
static_assert(1 / kLeastRequestsPerSecond * std::chrono::steady_clock::period::den /
                      std::chrono::steady_clock::period::num <
                  static_cast<double>(std::chrono::steady_clock::duration::max().count()) / 8,
              "the spacing of the least rate fits the clock's ticks, with room for the time it is added to");
constexpr long kMillisecondsPerSecond = 1000;
constexpr long kMostTries = 20;
constexpr const char* kGroup = "Network";

// An option that takes a whole number: its help, its range, and where its value goes.
struct WholeNumberOption {
  const char* name;
  const char* type;
  long least;
  long most;
  const char* unit;
  std::string description;
  // Receives a value that read() has already range-checked; the conversion to the field's unit or
  // type happens here, as seconds to milliseconds for --deadline.
  void (*store)(SiteSettings& site, long value);
};

// In the order of the help; the first value out of its range is the one reported.
const std::vector<WholeNumberOption>& wholeNumberOptions() {
  // Built once, on first use, and shared by the constructor and read(), so both walk the rows in
  // one order.
  static const std::vector<WholeNumberOption> options = {
      {"--timeout", "S", 1, kLongestSeconds, "seconds",
       "Longest silence of a request, in seconds (1-" + std::to_string(kLongestSeconds) + "; default " +
           std::to_string(kDefaultTimeoutSeconds) + ")",
       [](SiteSettings& site, long value) { site.timeoutSeconds = static_cast<int>(value); }},
      {"--tries", "N", 1, kMostTries, "tries",
       "Tries of a request that fails, in all (1-" + std::to_string(kMostTries) + "; default " +
           std::to_string(RetryPolicy().maxAttempts) + ")",
       [](SiteSettings& site, long value) { site.retry.maxAttempts = static_cast<int>(value); }},
      {"--retry-pause", "MS", 0, kLongestPauseMs, "milliseconds",
       "Pause before a failed request is tried again, in milliseconds (0-" + std::to_string(kLongestPauseMs) +
           "; default 300, doubled on each try)",
       [](SiteSettings& site, long value) { site.retry.pause = std::chrono::milliseconds(value); }},
      {"--least-rate", "BYTES", 0, kMostBytesPerSecond, "bytes a second",
       "Least transfer rate of an answer, in bytes a second over " +
           std::to_string(kDefaultRateWindowMs / kMillisecondsPerSecond) + " s (0 = none; default " +
           std::to_string(kDefaultMinBytesPerSecond) + ")",
       [](SiteSettings& site, long value) { site.bounds.minBytesPerSecond = value; }},
      {"--deadline", "S", 1, kLongestSeconds, "seconds",
       "Longest time of a whole request, in seconds (1-" + std::to_string(kLongestSeconds) + "; default " +
           std::to_string(kDefaultDeadlineMs / kMillisecondsPerSecond) + ")",
       [](SiteSettings& site, long value) { site.bounds.deadlineMs = value * kMillisecondsPerSecond; }},
      {"--delay", "MS", 0, kLongestPauseMs, "milliseconds",
       "Least time between two request starts, in milliseconds (0-" + std::to_string(kLongestPauseMs) + "; default 0)",
       [](SiteSettings& site, long value) { site.traffic.delay = std::chrono::milliseconds(value); }},
  };
  return options;
}

}  // namespace

NetworkOptions::NetworkOptions(CLI::App* command, SingleValueOptions& single) {
  // Each single-value option goes through the shared registry, takes its type name for the help
  // and joins the Network group.
  const auto add = [&](const std::string& name, std::string& value, const std::string& description,
                       const std::string& type) {
    return single.add(command, name, value, description)->type_name(type)->group(kGroup);
  };
  for (const WholeNumberOption& option : wholeNumberOptions()) {
    // given_[option.name] creates the map entry here; std::map keeps an element's address fixed as
    // others are added, so the parser can still write into it after the constructor returns.
    add(option.name, given_[option.name], option.description, option.type);
  }
  add("--max-rate", maxRate_,
      "Most requests a second, \"N\" or \"N/s\", from " + shortDecimal(kLeastRequestsPerSecond) + " to " +
          shortDecimal(kMostRequestsPerSecond) + " (default: no limit)",
      "N/s");
  // The option pointer is kept so that read() can tell a given empty --proxy, meaning no proxy,
  // from no --proxy at all.
  proxyOption_ = add("--proxy", proxy_,
                     "Proxy for every request, e.g. http://host:3128 (\"\" = none; default: the environment's "
                     "http_proxy, https_proxy, all_proxy, no_proxy)",
                     "URL");
  command
      ->add_flag("--insecure", insecure_,
                 "Take any TLS certificate of a site profile's hosts, as curl -k does (the bundled site's is never "
                 "checked)")
      ->group(kGroup);
}

Result<SiteSettings> NetworkOptions::read() const {
  SiteSettings site;
  // Rows are checked in table order and the first bad one ends the read: with both --timeout 0 and
  // --tries 99, only --timeout is reported.
  for (const WholeNumberOption& option : wholeNumberOptions()) {
    // at() always finds the row's entry, because the constructor made one for every row.
    const std::string& text = given_.at(option.name);
    if (text.empty()) continue;
    // For --tries, "25" lies above the most of 20 and fails, while "3" is stored as maxAttempts 3.
    const Result<long> value = readWholeNumber(text, option.least, option.most, option.unit);
    if (!value.isOk()) return optionFailure(option.name, value.status());
    option.store(site, *value);
  }
  if (!maxRate_.empty()) {
    // Checked against kLeastRequestsPerSecond and kMostRequestsPerSecond; without --max-rate the
    // traffic settings keep their default.
    const Result<double> rate = readRequestRate(maxRate_, kLeastRequestsPerSecond, kMostRequestsPerSecond);
    if (!rate.isOk()) return optionFailure("--max-rate", rate.status());
    site.traffic.maxRequestsPerSecond = *rate;
  }
  if (proxyOption_->count() > 0) {
    const Result<std::string> proxy = readProxyUrl(proxy_);
    if (!proxy.isOk()) return optionFailure("--proxy", proxy.status());
    site.proxy = ProxyConfig::everywhere(*proxy);
  } else {
    site.proxy = ProxyConfig::fromEnvironment();
  }
  site.checkCertificates = !insecure_;
  return site;
}

}  // namespace nc::cli
