// The one way the crawl and the download speak to the novel site. Made from the site's settings,
// it fetches pages by UTF-8 URL with the settings' bounds, proxy and retries, paced by one
// SiteTraffic (its own, or one shared with other clients), and joins the site's links onto its
// origin, refusing links that lead elsewhere.
//
// A page that fails is tried again as the settings' RetryPolicy says, after a pause on the
// traffic's clock. A pushback's Retry-After holds the whole host through the traffic, which
// bounds it: a pause longer than the policy's maxRetryAfter, or beyond the traffic's total, is
// not waited for; the page fails at once with that reason and the traffic gives up on the site.
// Every try tells the traffic whether the site answered at all, so that a site that stopped
// answering is given up too. Once the traffic has given up, every page fails at once with its
// reason, without a request. Thread-safe: every thread of a crawl or download may use one client
// at once.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "site/site_request.h"
#include "site/site_settings.h"
#include "site/site_traffic.h"
#include "site/site_url.h"

namespace nc {

class SiteClient {
 public:
  // `sharedTraffic`, when given, paces this client's requests together with others' and must
  // outlive it (its own options bound the waits); otherwise the client paces with its own, made
  // from the settings.
  explicit SiteClient(SiteSettings settings, SiteTraffic* sharedTraffic = nullptr);
  SiteClient(const SiteClient&) = delete;
  SiteClient& operator=(const SiteClient&) = delete;

  const SiteSettings& settings() const { return settings_; }
  SiteTraffic& traffic() const { return *traffic_; }

  // The page at `url`, tried again as the settings say; `cancel` (may be null) aborts it and any
  // further try. `referer`, when not empty, is sent as the Referer header.
  SiteReply fetch(const std::string& url, const std::atomic<bool>* cancel, const std::string& referer = {}) const;

  // `link` of a site page joined onto the origin, and whether it may be requested.
  Result<std::string> join(std::string_view link) const { return links_.join(link); }

 private:
  SiteRequest requestFor(const std::string& url, const std::atomic<bool>* cancel, const std::string& referer) const;
  // Tells the traffic whether the site answered `reply` at all; nothing for a try that was
  // stopped or never reached the site.
  void noteAnswer(const std::string& url, const SiteReply& reply, const std::atomic<bool>* cancel) const;

  const SiteSettings settings_;
  const std::unique_ptr<SiteTraffic> ownTraffic_;
  SiteTraffic* const traffic_;
  const SiteLinkJoiner links_;
};

}  // namespace nc
