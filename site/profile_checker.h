// Checking a site profile against one book of its site: the book page and its chapter list read
// with the profile, then a few chapters (spread over the list, leaving out those named to skip --
// the ones a profile was learned from) read with their parts. The report says, key by key, what
// still works and what broke (the readers' failures name the key), how many chapters the list
// gave over how many pages, parts joined and lines removed, and how sure the check is.
// Bounded in requests. Safe from any thread that may use the client.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "base/result.h"
#include "site/site_client.h"
#include "site/site_profile.h"

namespace nc {

enum class KeyOutcome {
  works,    // the key found what it reads
  broke,    // the key found nothing, or its failure named it
  notSeen,  // the key is set but nothing it reads came up (a list on one page, no split chapter)
  notSet,   // the profile does not use the key
};

struct KeyCheck {
  std::string key;  // as the TOML form names it ("chapter.content")
  KeyOutcome outcome = KeyOutcome::notSet;
  std::string detail;  // what it found, or why it broke
};

struct CheckOptions {
  static constexpr int kDefaultChapters = 2;
  static constexpr int kDefaultMaxRequests = 20;

  std::vector<std::string> skip;  // chapters not to read (URLs as the list gives them)
  int chapters = kDefaultChapters;
  int maxRequests = kDefaultMaxRequests;
  const std::atomic<bool>* cancel = nullptr;
};

struct CheckReport {
  bool passed = false;  // the book's list and every chapter read gave text
  int chaptersFound = 0;
  int listPages = 0;
  bool listComplete = false;  // the list's last page was reached
  int chaptersRead = 0;
  int partsJoined = 0;  // further parts joined onto the chapters read
  int linesRemoved = 0;
  double confidence = 0;  // 0 (failed) to 1 (every key set worked)
  int requests = 0;
  std::vector<std::string> chapterUrls;  // the chapters read
  std::vector<KeyCheck> keys;            // every key of book and chapter reading, in the TOML form's order
  std::vector<std::string> failures;     // what failed, in order
};

// The check of `profile` on the book page `bookUrl`; fails only when the profile is not valid.
Result<CheckReport> checkProfile(const SiteClient& client, const SiteProfile& profile, const std::string& bookUrl,
                                 const CheckOptions& options);

// "works", "broke", "not seen", "not set".
std::string_view outcomeName(KeyOutcome outcome);

}  // namespace nc
