#include "cli/network_options.h"

#include <utility>

namespace nc::cli {
namespace {

constexpr long kMillisecondsPerSecond = 1000;

}  // namespace

SiteSettings siteSettings(const NetworkSettings& settings, std::string origin) {
  SiteSettings site;
  site.origin = std::move(origin);
  if (settings.timeoutSeconds) site.timeoutSeconds = *settings.timeoutSeconds;
  if (settings.retryPause) site.retry.pause = *settings.retryPause;
  if (settings.leastBytesPerSecond) site.bounds.minBytesPerSecond = *settings.leastBytesPerSecond;
  if (settings.deadlineSeconds) site.bounds.deadlineMs = *settings.deadlineSeconds * kMillisecondsPerSecond;
  site.proxy = settings.proxy ? ProxyConfig::everywhere(*settings.proxy) : ProxyConfig::fromEnvironment();
  if (settings.delay) site.traffic.delay = *settings.delay;
  if (settings.maxRequestsPerSecond) site.traffic.maxRequestsPerSecond = *settings.maxRequestsPerSecond;
  return site;
}

}  // namespace nc::cli
