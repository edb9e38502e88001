// The pages a learning run reads, fetched through the site client and counted against one bound of
// requests, each decoded as a browser decodes it (html/page_charset.h) and parsed. A reply that
// asks for a login (401, 403) or is no HTML page is refused with that reason. One thread per
// fetcher; the client may be shared.
#pragma once

#include <atomic>
#include <string>

#include "base/result.h"
#include "site/profile_page.h"
#include "site/site_client.h"

namespace nc {

// A fetched page and the character set it was read in ("GB18030", "UTF-8").
struct LearnedPage {
  ProfilePage page;
  std::string charset;
};

class LearningFetcher {
 public:
  // `cancel` may be null; the fetcher never asks for more than `maxRequests` pages.
  LearningFetcher(const SiteClient& client, int maxRequests, const std::atomic<bool>* cancel)
      : client_(client), maxRequests_(maxRequests), cancel_(cancel) {}

  // The page at `url` (absolute), or why not: a refusal coded as learn_refusal.h says.
  Result<LearnedPage> fetch(const std::string& url);

  int used() const { return used_; }
  int left() const { return maxRequests_ - used_; }
  const SiteClient& client() const { return client_; }
  const std::atomic<bool>* cancel() const { return cancel_; }

 private:
  const SiteClient& client_;
  const int maxRequests_;
  const std::atomic<bool>* const cancel_;
  int used_ = 0;
};

// Whether `bytes` look like an HTML page: markup first (after any byte-order mark and white space)
// and no zero byte near the start.
bool looksLikeHtml(std::string_view bytes);

}  // namespace nc
