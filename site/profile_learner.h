// Learning a site profile from the URL of one book page, with no hint from the user: the chapter
// list in reading order (and its further pages), how the page names the book, and from a few
// chapters spread over the list (first, middle, last) the block holding their text, their title, the
// lines the site adds to every chapter and the link to a chapter's next part; the encoding is the
// one the pages declare or seem to be in. The profile is then checked on chapters it was not
// learned from (profile_checker.h) and handed back only when that check passes. Given the URL of a
// catalogue listing page too, it learns that listing as the profile's one category
// (catalogue_learner.h), checked on the listing's next page, within the same bound of requests.
//
// It gives up, saying why and with no profile, on a page that is not HTML, a login wall, a page
// whose text is drawn by script, a book page with no repeated group of links, and chapters that
// agree on no block of text; the failure's code is a LearnRefusal (learn_refusal.h). Learning and
// its check ask for LearnOptions::maxRequests pages at most, paced by the client. Safe from any
// thread that may use the client.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "base/result.h"
#include "site/profile_checker.h"
#include "site/site_client.h"
#include "site/site_profile.h"

namespace nc {

struct LearnOptions {
  static constexpr int kDefaultMaxRequests = 20;
  static constexpr int kDefaultSamples = 3;

  int maxRequests = kDefaultMaxRequests;  // learning and its check together
  int samples = kDefaultSamples;          // chapters learned from
  std::string catalogueUrl;               // a listing page to learn the catalogue from; empty = none
  const std::atomic<bool>* cancel = nullptr;
};

struct LearnReport {
  std::vector<std::string> found;  // one line per piece: what was found and how
  int chapters = 0;                // in the list as the check read it
  int listPages = 0;
  std::vector<std::string> samples;  // the chapters learned from
  int partsSeen = 0;                 // further parts of the samples
  double confidence = 0;             // 0 to 1
  int requests = 0;                  // learning and check together
  CheckReport check;
};

struct LearnedProfile {
  SiteProfile profile;
  LearnReport report;
};

// The profile of the site of `bookUrl` (an absolute http(s) URL of a book page), or why not.
Result<LearnedProfile> learnProfile(const SiteClient& client, const std::string& bookUrl, const LearnOptions& options);

// "high", "medium" or "low".
std::string_view confidenceWord(double confidence);

}  // namespace nc
