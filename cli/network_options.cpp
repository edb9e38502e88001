#include "cli/network_options.h"

namespace nc::cli {
namespace {

constexpr long kMillisecondsPerSecond = 1000;

// The members both option structures share.
template <typename Options>
void applyRequestSettings(const NetworkSettings& settings, Options& options) {
  if (settings.timeoutSeconds) options.requestTimeoutSeconds = *settings.timeoutSeconds;
  if (settings.retryPause) options.retryPause = *settings.retryPause;
  if (settings.leastBytesPerSecond) options.bounds.minBytesPerSecond = *settings.leastBytesPerSecond;
  if (settings.deadlineSeconds) options.bounds.deadlineMs = *settings.deadlineSeconds * kMillisecondsPerSecond;
  options.proxy = settings.proxy ? ProxyConfig::everywhere(*settings.proxy) : ProxyConfig::fromEnvironment();
}

}  // namespace

void applyNetwork(const NetworkSettings& settings, CrawlerOptions& options) {
  applyRequestSettings(settings, options);
  if (settings.delay) options.traffic.delay = *settings.delay;
  if (settings.maxRequestsPerSecond) options.traffic.maxRequestsPerSecond = *settings.maxRequestsPerSecond;
}

void applyNetwork(const NetworkSettings& settings, DispatcherOptions& options) {
  applyRequestSettings(settings, options);
  if (settings.delay) options.delay = *settings.delay;
  if (settings.maxRequestsPerSecond) options.maxRequestsPerSecond = *settings.maxRequestsPerSecond;
}

}  // namespace nc::cli
