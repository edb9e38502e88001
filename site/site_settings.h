// Everything a crawl or a download needs to speak to the novel site: where it is, how long a
// request may stay silent and how it is bounded, how a failed page is tried again, the proxy and
// the pacing. Made once by the window or the command line and handed whole to a SiteClient.
// A plain value; safe to copy between threads.
#pragma once

#include <cstddef>
#include <string>

#include "site/site_request.h"
#include "site/site_traffic.h"
#include "web/proxy_config.h"
#include "web/transfer_bounds.h"

namespace nc {

struct SiteSettings {
  std::string origin;                              // "https://host[:port]", no trailing slash (UTF-8)
  int timeoutSeconds = 0;                          // longest silence of a request; 0 = the request routine's default
  std::size_t pageLimit = kDefaultPageLimitBytes;  // a longer page fails
  TransferBounds bounds;                           // least rate and overall deadline of each request
  RetryPolicy retry;                               // tries of a page that fails, and the pauses between them
  ProxyConfig proxy;                               // direct unless it names a proxy for the URL
  TrafficOptions traffic;                          // spacing, rate, concurrency; the bounds on the site's waits
  // Certificates of every host but the origin's are checked (the origin's never were: URLs that
  // start with it are taken as they are); false takes any certificate.
  bool checkCertificates = true;
};

}  // namespace nc
