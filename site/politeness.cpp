/*
 * Returns a copy of the settings whose delay is raised to the profile's and whose concurrency is
 * lowered to its connection limit.
 */
#include "site/politeness.h"

#include <algorithm>
#include <chrono>

namespace nc {

SiteSettings withPoliteness(SiteSettings settings, const Politeness& politeness) {
  TrafficOptions& traffic = settings.traffic;
  traffic.delay = std::max(traffic.delay, std::chrono::milliseconds(politeness.delayMs));
  const int connections = politeness.connections;
  // A profile limit of zero or less changes nothing; a setting of 0 means no limit, so any
  // positive profile limit replaces it.
  if (connections > 0 && (traffic.maxConcurrency == 0 || connections < traffic.maxConcurrency)) {
    traffic.maxConcurrency = connections;
  }
  return settings;
}

}  // namespace nc
