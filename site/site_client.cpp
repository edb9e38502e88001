#include "site/site_client.h"

#include <algorithm>
#include <random>
#include <utility>

#include "site/site_failure.h"

namespace nc {
namespace {

constexpr double kLeastJitter = 0.5;
constexpr double kMostJitter = 1.5;

bool cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load();
}

// The pause before try `attempt` (2 or later): the policy's pause, doubled before each later try
// up to its maxPause, drawn between half and one and a half of that so that threads refused
// together do not come back together.
std::chrono::milliseconds retryPause(const RetryPolicy& policy, int attempt) {
  std::chrono::milliseconds pause = policy.pause;
  for (int k = 2; k < attempt && pause < policy.maxPause; ++k) pause *= 2;
  pause = std::min(pause, std::max(policy.pause, policy.maxPause));
  thread_local std::minstd_rand generator{std::random_device{}()};
  std::uniform_real_distribution<double> factor(kLeastJitter, kMostJitter);
  return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(pause.count()) * factor(generator)));
}

}  // namespace

SiteClient::SiteClient(SiteSettings settings, SiteTraffic* sharedTraffic)
    : settings_(std::move(settings)),
      ownTraffic_(sharedTraffic != nullptr ? nullptr : std::make_unique<SiteTraffic>(settings_.traffic)),
      traffic_(sharedTraffic != nullptr ? sharedTraffic : ownTraffic_.get()),
      links_(settings_.origin) {}

SiteRequest SiteClient::requestFor(const std::string& url, const std::atomic<bool>* cancel,
                                   const std::string& referer) const {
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
  return request;
}

SiteReply SiteClient::fetch(const std::string& url, const std::atomic<bool>* cancel, const std::string& referer) const {
  const SiteRequest request = requestFor(url, cancel, referer);
  const RetryPolicy& policy = settings_.retry;
  SiteReply reply;
  for (int attempt = 1; attempt <= std::max(1, policy.maxAttempts); ++attempt) {
    if (attempt > 1 && !traffic_->pause(retryPause(policy, attempt), cancel)) break;
    if (cancelled(cancel)) break;
    reply = requestSitePage(request);
    noteAnswer(url, reply, cancel);
    if (reply.ok() || cancelled(cancel)) break;
    if (reply.pushback && reply.retryAfter.count() >= 0) {
      // The whole host waits, not only this request; a wait too long is not waited for.
      if (Status held = traffic_->holdAsked(url, reply.retryAfter, policy.maxRetryAfter); !held.isOk()) {
        reply.outcome = std::move(held);
        break;
      }
    }
  }
  // A page that got no answer once the site was given up fails with the reason it was.
  if (!reply.ok() && reply.status == 0 && !cancelled(cancel) && traffic_->halted()) {
    reply.outcome = Status::failure(traffic_->halt().reason);
  }
  return reply;
}

void SiteClient::noteAnswer(const std::string& url, const SiteReply& reply, const std::atomic<bool>* cancel) const {
  if (cancelled(cancel)) return;
  if (reply.status != 0) {
    traffic_->noteAnswer(url, true, {});
  } else if (siteFailureOf(reply.failure()).unanswered()) {
    traffic_->noteAnswer(url, false, url + ": " + reply.failure());
  }
}

}  // namespace nc
