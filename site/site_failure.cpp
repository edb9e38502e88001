#include "site/site_failure.h"

namespace nc {
namespace {

constexpr std::string_view kHttpPrefix = "HTTP ";
constexpr std::string_view kAfterUrl = ": ";
constexpr std::size_t kStatusDigits = 3;

// The status of exactly "HTTP NNN"; 0 for anything else.
int httpStatusOf(std::string_view reason) {
  if (!reason.starts_with(kHttpPrefix) || reason.size() != kHttpPrefix.size() + kStatusDigits) return 0;
  int status = 0;
  for (const char digit : reason.substr(kHttpPrefix.size())) {
    if (digit < '0' || digit > '9') return 0;
    status = status * 10 + (digit - '0');
  }
  return status;
}

}  // namespace

// A reason of the client never holds "://" before its first ": ": a URL there is a page's name.
std::string_view reasonWithoutPage(std::string_view reason) {
  const std::size_t scheme = reason.find("://");
  if (scheme == std::string_view::npos || reason.substr(0, scheme).find(kAfterUrl) != std::string_view::npos) {
    return reason;
  }
  const std::size_t end = reason.find(kAfterUrl, scheme);
  return end == std::string_view::npos ? reason : reason.substr(end + kAfterUrl.size());
}

SiteFailure siteFailureOf(std::string_view reason) {
  const std::string_view own = reasonWithoutPage(reason);
  SiteFailure failure;
  if (own.starts_with(kNoConnectionReason)) {
    failure.kind = SiteFailure::Kind::noConnection;
  } else if (own.starts_with(kNoResponseReason)) {
    failure.kind = SiteFailure::Kind::noResponse;
  } else if (const int status = httpStatusOf(own); status != 0) {
    failure.kind = SiteFailure::Kind::httpStatus;
    failure.httpStatus = status;
  }
  return failure;
}

}  // namespace nc
