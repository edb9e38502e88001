/*
 * Guesses how a listing's pages follow each other, starting from its first page.
 * guessListingPaging first asks findNextLink for a "next" link that isPageOfListing accepts.
 * Failing that, it scans every link for one whose URL is the first page's with a single number
 * raised by one, and numberedTemplate turns that URL into a pattern holding the placeholder.
 * digitRunsAt splits a URL into its digit runs so that two URLs can be compared run by run.
 */
#include "site/listing_paging_finder.h"

#include <vector>

#include "site/next_link_finder.h"
#include "site/page_extractor.h"
#include "site/page_link.h"
#include "site/url_shape.h"

namespace nc {
namespace {

std::string withoutQuery(const std::string& path) {
  return path.substr(0, path.find('?'));
}

struct DigitRun {
  std::size_t at = 0;
  std::string digits;
};

// Each maximal run of ASCII digits, with its start offset; "a12b3" gives {1, "12"} and {4, "3"}.
std::vector<DigitRun> digitRunsAt(const std::string& text) {
  std::vector<DigitRun> runs;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] < '0' || text[at] > '9') {
      ++at;
      continue;
    }
    const std::size_t end = text.find_first_not_of("0123456789", at);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    runs.push_back({at, text.substr(at, stop - at)});
    at = stop;
  }
  return runs;
}

// Six digits keep std::stoi well within int range, and longer runs are never taken as page
// numbers.
constexpr std::size_t kMaxPageDigits = 6;

// `link` with the page number in place of `placeholder`, when it differs from `first` (a URL of
// the same shape) in one number only, `first`'s plus one; empty otherwise. Sets `number` to
// `first`'s number there.
std::string numberedTemplate(const std::string& first, const std::string& link, const std::string& placeholder,
                             int& number) {
  const std::vector<DigitRun> ours = digitRunsAt(first);
  const std::vector<DigitRun> theirs = digitRunsAt(link);
  // Both URLs need the same number of runs so the runs pair up by position. Example:
  // ".../list/7_1.html" against ".../list/7_2.html" gives runs 7, 1 and 7, 2. Only run 1 differs,
  // and 2 is 1 plus one, so `number` becomes 1 and the link's "2" is replaced, giving
  // ".../list/7_P.html" for placeholder P.
  if (ours.size() != theirs.size()) return {};
  std::size_t differing = ours.size();
  for (std::size_t at = 0; at < ours.size(); ++at) {
    if (ours[at].digits == theirs[at].digits) continue;
    // A second differing run means the URLs are not one page number apart.
    if (differing != ours.size()) return {};
    differing = at;
  }
  if (differing == ours.size() || ours[differing].digits.size() > kMaxPageDigits ||
      theirs[differing].digits.size() > kMaxPageDigits)
    return {};
  const int from = std::stoi(ours[differing].digits);
  if (std::stoi(theirs[differing].digits) != from + 1) return {};
  number = from;
  std::string pattern = link;
  pattern.replace(theirs[differing].at, theirs[differing].digits.size(), placeholder);
  return pattern;
}

}  // namespace

bool isPageOfListing(const std::string& firstUrl, const std::string& url) {
  // The first page never counts as its own next page, and other origins are refused outright.
  // Pages then match either by their path without the query ("/list?p=2" against "/list") or by
  // the same digit shape.
  if (url == firstUrl || originOfUrl(url) != originOfUrl(firstUrl)) return false;
  const std::string ours = pathOfUrl(firstUrl);
  const std::string theirs = pathOfUrl(url);
  return withoutQuery(ours) == withoutQuery(theirs) || digitPattern(ours) == digitPattern(theirs);
}

ListingPagingGuess guessListingPaging(const ProfilePage& first, const std::string& placeholder) {
  ListingPagingGuess guess;
  guess.listing = first.url();
  // A next link wins over numbering. secondPage is the found link, listing stays the first page's
  // URL and paging keeps its default nextLink.
  const std::string next =
      findNextLink(first, [&](const std::string& url) { return isPageOfListing(first.url(), url); });
  if (!next.empty()) {
    guess.secondPage = next;
    guess.how = "pages follow by their next link";
    return guess;
  }
  // A selector failure leaves an empty list, so the guess falls through to one page.
  Result<std::vector<HtmlNode>> anchors = selectElements("a[href]", first.root(), "catalogue.next_page");
  for (const HtmlNode& anchor : anchors.isOk() ? *anchors : std::vector<HtmlNode>()) {
    Result<std::string> url = resolveLink(first.url(), anchor.attribute("href"));
    if (!url.isOk() || !isPageOfListing(first.url(), *url)) continue;
    // This test is narrower than isPageOfListing: a same-path link that differs only by its query
    // is dropped, since page numbers are read only from URLs of the first page's digit shape.
    if (digitPattern(pathOfUrl(*url)) != digitPattern(pathOfUrl(first.url()))) continue;
    int number = 0;
    const std::string pattern = numberedTemplate(first.url(), *url, placeholder, number);
    if (pattern.empty()) continue;
    guess.paging = ListingPaging::byNumber;
    guess.listing = pattern;
    guess.firstPage = number;
    guess.secondPage = *url;
    guess.how = "pages follow by the number in their URL (" + pattern + ", from " + std::to_string(number) + ")";
    return guess;
  }
  // When neither way finds a second page, secondPage stays empty and paging stays nextLink.
  guess.how = "one page: it links to no further page";
  return guess;
}

}  // namespace nc
