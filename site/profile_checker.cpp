/*
 * Tries a site profile on one book. It validates the profile, fetches the book page and its
 * chapter list within a request budget, then reads a spread sample of chapters with the requests
 * left. Each reading key is graded works, broke, not seen or not set. KeyTable holds one entry per
 * key in kKeys, seeded from whether the profile sets it, and readers' outcomes and failures feed
 * it. The report passes only with no failures and at least one chapter found and read, and its
 * confidence averages the used keys' grades.
 */
#include "site/profile_checker.h"

#include <algorithm>
#include <array>

#include "site/profile_fetch.h"

namespace nc {
namespace {

// The keys of book and chapter reading, in the order of the TOML form.
constexpr std::array<std::string_view, 12> kKeys = {"book.title",
                                                    "book.author",
                                                    "book.intro",
                                                    "book.cover",
                                                    "book.chapters.links",
                                                    "book.chapters.block",
                                                    "book.chapters.next_page",
                                                    "chapter.title",
                                                    "chapter.content",
                                                    "chapter.remove",
                                                    "chapter.remove_lines",
                                                    "chapter.next_part"};
// A key the profile sets but the check never exercised counts as half a working key.
constexpr double kNotSeenWorth = 0.5;

// Any name not matched above falls through to chapter.next_part, so only kKeys' names get a true
// answer.
bool keySet(const SiteProfile& profile, std::string_view key) {
  const BookPageProfile& book = profile.book;
  const ChapterPageProfile& chapter = profile.chapter;
  if (key == "book.title") return isSet(book.title);
  if (key == "book.author") return isSet(book.author);
  if (key == "book.intro") return isSet(book.intro);
  if (key == "book.cover") return isSet(book.cover);
  if (key == "book.chapters.links") return isSet(book.chapters.links);
  if (key == "book.chapters.block") return !book.chapters.block.empty();
  if (key == "book.chapters.next_page") return isSet(book.chapters.nextPage);
  if (key == "chapter.title") return isSet(chapter.title);
  if (key == "chapter.content") return isSet(chapter.content);
  if (key == "chapter.remove") return !chapter.removeElements.empty();
  if (key == "chapter.remove_lines") return !chapter.removeLines.empty();
  return isSet(chapter.nextPart);
}

// The key a reader's failure names ("...: chapter.content: no element matches ..."); empty if none.
std::string_view keyNamedIn(const std::string& failure) {
  std::string_view named;
  std::size_t earliest = std::string::npos;
  for (std::string_view key : kKeys) {
    // Every occurrence is tried, since an earlier one may be followed by some other character.
    for (std::size_t at = failure.find(key); at != std::string::npos; at = failure.find(key, at + 1)) {
      const char after = at + key.size() < failure.size() ? failure[at + key.size()] : '\0';
      if ((after == ':' || after == '[') && at < earliest) {
        earliest = at;
        named = key;
      }
    }
  }
  return named;
}

class KeyTable {
 public:
  explicit KeyTable(const SiteProfile& profile) {
    for (std::string_view key : kKeys) {
      // Entries keep kKeys' order, which take hands on to the report.
      keys_.push_back(KeyCheck{std::string(key), keySet(profile, key) ? KeyOutcome::notSeen : KeyOutcome::notSet, ""});
    }
  }
  // Sets a used key's outcome; a key that broke stays broken.
  void set(std::string_view key, KeyOutcome outcome, std::string detail) {
    // The found entry is dereferenced unchecked, so `key` must be one of kKeys.
    KeyCheck& check = *std::find_if(keys_.begin(), keys_.end(), [&](const KeyCheck& k) { return k.key == key; });
    // A key the profile leaves unset keeps notSet whatever a reader reports.
    if (check.outcome == KeyOutcome::notSet || check.outcome == KeyOutcome::broke) return;
    check.outcome = outcome;
    check.detail = std::move(detail);
  }
  // An empty value breaks the key with a fixed detail; otherwise the detail is `what` followed by
  // the value, and each caller here passes an empty `what`.
  void found(std::string_view key, const std::string& value, const std::string& what) {
    set(key, value.empty() ? KeyOutcome::broke : KeyOutcome::works,
        value.empty() ? "found nothing on the book page" : what + value);
  }
  void failed(const std::string& failure) {
    // A failure that names no key leaves the table unchanged.
    if (std::string_view key = keyNamedIn(failure); !key.empty()) set(key, KeyOutcome::broke, failure);
  }
  // Moves the entries out, so it is called once, at the end.
  std::vector<KeyCheck> take() { return std::move(keys_); }

 private:
  std::vector<KeyCheck> keys_;
};

void checkBookKeys(const ProfileFetch<BookPage>& walk, KeyTable& table) {
  const BookPage& book = *walk.read;
  table.found("book.title", book.title, "");
  table.found("book.author", book.author, "");
  // The intro is graded on its first line only.
  table.found("book.intro", book.intro.substr(0, book.intro.find('\n')), "");
  table.found("book.cover", book.coverUrl, "");
  // The detail reads like "120 chapters over 3+ list pages", where "+" marks a list the walk did
  // not finish.
  const std::string count = std::to_string(book.chapters.urls.size()) + " chapters over " +
                            std::to_string(walk.requests) + (walk.complete ? "" : "+") + " list pages";
  table.set("book.chapters.links", book.chapters.urls.empty() ? KeyOutcome::broke : KeyOutcome::works, count);
  // Marked works whenever the book was read; set ignores it when the profile leaves block unset.
  table.set("book.chapters.block", KeyOutcome::works, count);
  // next_page works only when more than one list page was fetched; with exactly one it stays not
  // seen, with a reason.
  if (walk.requests > 1) table.set("book.chapters.next_page", KeyOutcome::works, count);
  if (walk.requests == 1) table.set("book.chapters.next_page", KeyOutcome::notSeen, "the list is on one page");
}

// The chapters to read: `count` spread evenly over those not to skip, the first and last among them.
std::vector<std::string> chaptersToRead(const std::vector<std::string>& urls, const CheckOptions& options) {
  // Skipped chapters are left out unless that leaves none, in which case all are eligible.
  std::vector<std::string> left;
  for (const std::string& url : urls) {
    if (std::find(options.skip.begin(), options.skip.end(), url) == options.skip.end()) left.push_back(url);
  }
  if (left.empty()) left = urls;
  // With 10 eligible chapters and 3 asked for, the indexes are 0, 4 and 9; fewer than 1 asked for
  // counts as 1.
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(options.chapters, 1)), left.size());
  std::vector<std::string> picked;
  for (std::size_t at = 0; at < count; ++at) {
    const std::size_t index = count == 1 ? 0 : at * (left.size() - 1) / (count - 1);
    // A URL listed twice is picked once.
    if (std::find(picked.begin(), picked.end(), left[index]) == picked.end()) picked.push_back(left[index]);
  }
  return picked;
}

void readChapters(const SiteClient& client, const SiteProfile& profile, const std::vector<std::string>& urls,
                  const CheckOptions& options, CheckReport& report, KeyTable& table) {
  bool titled = true;
  for (std::size_t at = 0; at < urls.size(); ++at) {
    // Each chapter gets an equal share of the requests left, at least 1: 10 left over 3 chapters
    // gives 3, then the rest over 2.
    const int left = options.maxRequests - report.requests;
    const int chaptersLeft = static_cast<int>(urls.size() - at);
    if (left < 1) {
      report.failures.push_back("no requests left to read " + urls[at]);
      break;
    }
    const ProfileFetch<ChapterContent> walk =
        fetchProfileChapter(client, profile, urls[at], options.cancel, std::max(1, left / chaptersLeft));
    report.requests += walk.requests;
    // Every attempted chapter is recorded, failed ones too.
    report.chapterUrls.push_back(urls[at]);
    if (!walk.read.isOk()) {
      report.failures.push_back(walk.read.reason());
      table.failed(walk.read.reason());
      continue;
    }
    ++report.chaptersRead;
    // Each request past the first for a chapter fetched another part.
    report.partsJoined += walk.requests - 1;
    report.linesRemoved += walk.read->linesRemoved;
    titled = titled && !walk.read->title.empty();
    // A chapter with no paragraphs still counts as read but breaks chapter.content; the later
    // works cannot undo it.
    if (walk.read->paragraphs.empty()) {
      report.failures.push_back(urls[at] + ": chapter.content: no text");
      table.set("chapter.content", KeyOutcome::broke, urls[at] + ": no text");
    }
  }
  // With no chapter read, the chapter keys keep their seeded or failure outcomes.
  if (report.chaptersRead == 0) return;
  const std::string read = std::to_string(report.chaptersRead) + " chapters read";
  table.set("chapter.title", titled ? KeyOutcome::works : KeyOutcome::broke, titled ? read : "a chapter had no title");
  table.set("chapter.content", KeyOutcome::works, read);
  table.set("chapter.remove", KeyOutcome::works, read);
  // remove_lines and next_part are graded works only when they had an effect; otherwise they stay
  // not seen.
  if (report.linesRemoved > 0)
    table.set("chapter.remove_lines", KeyOutcome::works, std::to_string(report.linesRemoved) + " lines removed");
  if (report.partsJoined > 0)
    table.set("chapter.next_part", KeyOutcome::works, std::to_string(report.partsJoined) + " parts joined");
}

// Eight used keys, 6 working and 2 not seen, give (6 + 1) / 8 = 0.875; a failed report scores 0.
double confidenceOf(const CheckReport& report) {
  if (!report.passed) return 0;
  double worth = 0;
  int used = 0;
  for (const KeyCheck& key : report.keys) {
    if (key.outcome == KeyOutcome::notSet) continue;
    ++used;
    worth += key.outcome == KeyOutcome::works ? 1 : key.outcome == KeyOutcome::notSeen ? kNotSeenWorth : 0;
  }
  return used == 0 ? 0 : worth / used;
}

}  // namespace

std::string_view outcomeName(KeyOutcome outcome) {
  switch (outcome) {
    case KeyOutcome::works:
      return "works";
    case KeyOutcome::broke:
      return "broke";
    case KeyOutcome::notSeen:
      return "not seen";
    case KeyOutcome::notSet:
      break;
  }
  // notSet, and any value outside the enum, end here.
  return "not set";
}

Result<CheckReport> checkProfile(const SiteClient& client, const SiteProfile& profile, const std::string& bookUrl,
                                 const CheckOptions& options) {
  // An invalid profile fails before any request is made.
  if (Status valid = profile.validate(); !valid.isOk()) return valid;
  CheckReport report;
  KeyTable table(profile);
  // Two requests are held back per chapter to read and the rest go to the list: 20 requests and 3
  // chapters leave 14, and never fewer than 1.
  const int listBudget = std::max(1, options.maxRequests - 2 * std::max(options.chapters, 1));
  const ProfileFetch<BookPage> book = fetchProfileBook(client, profile, bookUrl, options.cancel, listBudget);
  // The total starts from the book's requests, so the chapter budget counts from what the list
  // used.
  report.requests = book.requests;
  report.listPages = book.requests;
  report.listComplete = book.complete;
  // A failed book read means no chapters are read, so the report cannot pass.
  if (!book.read.isOk()) {
    report.failures.push_back(book.read.reason());
    table.failed(book.read.reason());
  } else {
    checkBookKeys(book, table);
    report.chaptersFound = static_cast<int>(book.read->chapters.urls.size());
    readChapters(client, profile, chaptersToRead(book.read->chapters.urls, options), options, report, table);
  }
  report.keys = table.take();
  report.passed = report.failures.empty() && report.chaptersFound > 0 && report.chaptersRead > 0;
  report.confidence = confidenceOf(report);
  return report;
}

}  // namespace nc
