/*
 * Counts each request against the fetcher's bound, then checks the reply in a fixed order: login
 * status, transport failure, the HTML sniff, charset decoding, and parsing. The first failure
 * becomes a refusal with its code. looksLikeHtml is the sniff and needs no fetcher.
 */
#include "site/learning_fetch.h"

#include <algorithm>
#include <cctype>

#include "html/page_charset.h"
#include "site/learn_refusal.h"

namespace nc {
namespace {

// Only the first 1024 bytes are searched for a zero byte.
constexpr std::size_t kSniffedBytes = 1024;
constexpr int kUnauthorized = 401;
constexpr int kForbidden = 403;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool looksLikeHtml(std::string_view bytes) {
  const std::string_view start = bytes.substr(0, kSniffedBytes);
  if (start.find('\0') != std::string_view::npos) return false;
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  const auto first = std::find_if(bytes.begin(), bytes.end(), [](unsigned char c) { return std::isspace(c) == 0; });
  return first != bytes.end() && *first == '<';
}

Result<LearnedPage> LearningFetcher::fetch(const std::string& url) {
  // Checked before counting, so used_ never goes past maxRequests_.
  if (used_ >= maxRequests_) {
    return refusal(LearnRefusal::overBudget,
                   "learning needs more than " + std::to_string(maxRequests_) + " requests (next: " + url + ")");
  }
  // Counted before the request, so failed fetches use up the budget too.
  ++used_;
  const SiteReply reply = client_.fetch(url, cancel_);
  // Checked before ok(), so these two statuses are reported as a login wall rather than as
  // unreachable.
  if (reply.status == kUnauthorized || reply.status == kForbidden) {
    return refusal(LearnRefusal::loginWall,
                   url + ": the site asks for a login (HTTP " + std::to_string(reply.status) + ")");
  }
  if (!reply.ok()) return refusal(LearnRefusal::unreachable, url + ": " + reply.failure());
  const std::string_view bytes = reply.body.view();
  if (!looksLikeHtml(bytes)) return refusal(LearnRefusal::notHtml, url + ": not an HTML page");
  Result<DecodedPage> decoded = decodePage(bytes);
  if (!decoded.isOk()) return refusal(LearnRefusal::notHtml, url + ": " + decoded.reason());
  Result<ProfilePage> page = ProfilePage::parse(url, decoded->text);
  if (!page.isOk()) return refusal(LearnRefusal::notHtml, url + ": " + page.reason());
  return LearnedPage{std::move(page).value(), decoded->charset};
}

}  // namespace nc
