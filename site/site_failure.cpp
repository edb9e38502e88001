#include "site/site_failure.h"

namespace nc {
namespace {

constexpr std::string_view kNoConnection = "no connection";
constexpr std::string_view kNoResponse = "no response";
constexpr std::string_view kHttpPrefix = "HTTP ";
constexpr std::string_view kAfterUrl = ": ";
constexpr std::size_t kStatusDigits = 3;

// The part of `reason` after the URL a reader put in front of it, if any: a reason of the client
// never holds "://" before its first ": ".
std::string_view withoutUrl(std::string_view reason) {
  const std::size_t scheme = reason.find("://");
  if (scheme == std::string_view::npos) return reason;
  const std::size_t end = reason.find(kAfterUrl, scheme);
  if (end == std::string_view::npos) return reason;
  return reason.substr(end + kAfterUrl.size());
}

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

SiteFailure siteFailureOf(std::string_view reason) {
  const std::string_view own = withoutUrl(reason);
  SiteFailure failure;
  if (own.starts_with(kNoConnection)) {
    failure.kind = SiteFailure::Kind::noConnection;
  } else if (own.starts_with(kNoResponse)) {
    failure.kind = SiteFailure::Kind::noResponse;
  } else if (const int status = httpStatusOf(own); status != 0) {
    failure.kind = SiteFailure::Kind::httpStatus;
    failure.httpStatus = status;
  }
  return failure;
}

}  // namespace nc
