#include "site/site_client.h"

#include <utility>

namespace nc {

SiteClient::SiteClient(SiteSettings settings, SiteTraffic* sharedTraffic)
    : settings_(std::move(settings)),
      ownTraffic_(sharedTraffic != nullptr ? nullptr : std::make_unique<SiteTraffic>(settings_.traffic)),
      traffic_(sharedTraffic != nullptr ? sharedTraffic : ownTraffic_.get()),
      links_(settings_.origin) {}

SiteReply SiteClient::fetch(const std::string& url, const std::atomic<bool>* cancel, const std::string& referer) const {
  SiteRequest request;
  request.url = url;
  request.referer = referer;
  request.timeoutSeconds = settings_.timeoutSeconds;
  request.bodyLimit = settings_.pageLimit;
  request.bounds = settings_.bounds;
  request.proxy = settings_.proxy;
  request.traffic = traffic_;
  request.cancel = cancel;
  // The origin's pages have always been read without the check; a URL that names it another way
  // (an explicit default port, say) is checked, which is the safe side.
  const bool onOrigin = !settings_.origin.empty() && url.starts_with(settings_.origin) &&
                        (url.size() == settings_.origin.size() || url[settings_.origin.size()] == '/');
  request.checkCertificates = settings_.checkCertificates && !onOrigin;
  return requestSitePageWithRetries(request, settings_.retry);
}

}  // namespace nc
