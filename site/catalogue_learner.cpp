/*
 * Learns a catalogue of one category from a listing page. It fetches the page and finds its book
 * rows by a book known to be listed there. It then guesses how the pages follow, and takes a name
 * from the page or from the URL. When a second page is known, it fetches that page too, learns a
 * next-link key if paging goes by link, and reads the page with the learned keys before handing
 * the catalogue back. Both fetches refuse pages whose text is drawn by script.
 */
#include "site/catalogue_learner.h"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

#include "html/html_text.h"
#include "site/learn_refusal.h"
#include "site/listing_page_reader.h"
#include "site/listing_paging_finder.h"
#include "site/next_link_finder.h"
#include "site/page_extractor.h"
#include "site/page_signs.h"
#include "site/url_shape.h"

namespace nc {
namespace {

// Longer names are cut back to a UTF-8 character boundary.
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::array<std::string_view, 7> kTitleSeparators = {"_", "|", " - ", " – ", " — ", "－", "，"};
// The next link of a listing seen on one page only: the words most sites use.
constexpr const char* kAnyNextLink =
    "//a[@rel='next' or normalize-space(.)='下一页' or normalize-space(.)='下页' or "
    "translate(normalize-space(.),'NEXT','next')='next']";

// `text` cut to at most `most` bytes, at a character's start.
std::string cutAtCharacter(std::string text, std::size_t most) {
  // Example for the cut: a three-byte character at bytes 199 to 201 with most=200. text[200] is a
  // continuation byte (10xxxxxx), so end steps back to 199, and the whole character is dropped
  // instead of split.
  if (text.size() <= most) return text;
  std::size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string firstText(const ProfilePage& page, const char* selector) {
  Result<std::string> text = findFirstPiece(CssQuery{selector, ""}, page, page.root(), "catalogue.category");
  // A failed search and a missing element both give the empty string, which callers treat as
  // having no name.
  return text.isOk() ? std::move(text).value() : std::string();
}

// The listing's URL as the category keeps it: a path on the first origin, else the whole URL.
std::string categoryLink(const SiteProfile& site, const std::string& url) {
  if (!site.origins.empty() && originOfUrl(url) == site.origins.front()) return pathOfUrl(url);
  return url;
}

Result<LearnedPage> fetchListingPage(LearningFetcher& fetcher, const std::string& url) {
  Result<LearnedPage> fetched = fetcher.fetch(url);
  if (!fetched.isOk()) return fetched.status();
  if (looksDrawnByScript(fetched->page)) {
    return refusal(LearnRefusal::drawnByScript, url + ": the listing shows almost no text: it is drawn by script");
  }
  return fetched;
}

// The key of the next link that leads from `first` to `second` and on from there.
Result<Extractor> nextPageKey(const SiteProfile& site, const ProfilePage& first, const ProfilePage& second) {
  // Only links to pages of the same listing as the first page count.
  const NextLinkFilter accept = [&](const std::string& url) { return isPageOfListing(first.url(), url); };
  const std::string after =
      findNextLink(second, [&](const std::string& url) { return accept(url) && url != second.url(); });
  // The key must find second.url() on the first page and `after` on the second, so it keeps
  // following the listing.
  const std::optional<Extractor> key =
      nextLinkExtractor(site, {&first, &second}, {second.url(), after}, accept, "catalogue.next_page");
  if (!key) {
    return refusal(LearnRefusal::samplesDisagree,
                   "the listing goes on at " + second.url() + ", but no key finds that link on both pages");
  }
  return *key;
}

// The second page read with the learned keys: books of its own, each with every piece the keys read.
Status checkSecondPage(const SiteProfile& profile, const ProfilePage& page, const std::vector<std::string>& firstUrls) {
  const std::string failed = "the learned catalogue does not read the listing's next page " + page.url() + ": ";
  Result<HtmlListingPage> read = readListingPage(profile, page);
  if (!read.isOk()) return refusal(LearnRefusal::checkFailed, failed + read.reason());
  if (read->rows.empty()) return refusal(LearnRefusal::checkFailed, failed + "it gives no book");
  // When every row is already on the first page, the paging has led back to the same books.
  const bool repeated = std::all_of(read->rows.begin(), read->rows.end(), [&](const ListingRow& row) {
    return std::find(firstUrls.begin(), firstUrls.end(), row.url) != firstUrls.end();
  });
  if (repeated) return refusal(LearnRefusal::checkFailed, failed + "it gives the first page's books again");
  // The listing must hold an HtmlListing here, because std::get throws on any other alternative.
  const HtmlListing& listing = std::get<HtmlListing>(profile.catalogue.listing);
  for (const ListingRow& row : read->rows) {
    for (const auto& [key, value, name] :
         {std::tuple{&listing.title, &row.title, "title"}, std::tuple{&listing.author, &row.author, "author"},
          std::tuple{&listing.intro, &row.intro, "intro"}}) {
      // A key left unset asks for nothing. A key that is set but gives empty text for a book
      // refuses the check and names that book.
      if (isSet(*key) && value->empty())
        return refusal(LearnRefusal::checkFailed, failed + row.url + " has no " + name);
    }
  }
  return Status::ok();
}

}  // namespace

std::string listingName(const ProfilePage& page) {
  std::string name = firstText(page, "h1");
  if (name.empty()) {
    name = firstText(page, "title");
    std::size_t cut = name.size();
    // find gives npos for a separator that is absent, so min keeps the earliest one: "Title|Site"
    // gives "Title", and a title with no separator stays whole.
    for (std::string_view separator : kTitleSeparators) cut = std::min(cut, name.find(separator));
    name.resize(cut);
    while (!name.empty() && name.back() == ' ') name.pop_back();
  }
  return cutAtCharacter(std::move(name), kMaxNameBytes);
}

Result<LearnedCatalogue> learnCatalogue(LearningFetcher& fetcher, const SiteProfile& site,
                                        const std::string& listingUrl, const ListedBook& book) {
  Result<LearnedPage> first = fetchListingPage(fetcher, listingUrl);
  if (!first.isOk()) return first.status();
  Result<FoundListingRows> rows = findListingRows(site, first->page, book);
  if (!rows.isOk()) return rows.status();
  LearnedCatalogue learned;
  learned.notes = rows->notes;
  CatalogueProfile& catalogue = learned.catalogue;
  catalogue.listing = rows->listing;
  const ListingPagingGuess paging = guessListingPaging(first->page, catalogue.pagePlaceholder);
  catalogue.paging = paging.paging;
  catalogue.firstPage = paging.firstPage;
  std::string name = listingName(first->page);
  // With no usable name, the path of the listing URL names the category.
  if (name.empty()) name = pathOfUrl(listingUrl);
  // The link comes from the paging guess's listing URL rather than from listingUrl. The key and
  // the referer are left empty.
  catalogue.categories = {Category{"", name, categoryLink(site, paging.listing), ""}};
  learned.notes.push_back("catalogue: one category \"" + name + "\", " + paging.how);
  // A copy of the site carrying the new catalogue, so the second page is read with the learned
  // keys while the caller's site stays unchanged.
  SiteProfile profile = site;
  profile.catalogue = catalogue;
  // With no second page there is nothing to check. The generic next-link XPath is set on both
  // catalogues, and the result goes back unchecked.
  if (paging.secondPage.empty()) {
    profile.catalogue.nextPage = catalogue.nextPage = CssQuery{kAnyNextLink, "href"};
    return learned;
  }
  Result<LearnedPage> second = fetchListingPage(fetcher, paging.secondPage);
  if (!second.isOk()) return second.status();
  // Only paging by link needs a learned key. Other paging leaves nextPage as the guess left it.
  if (paging.paging == ListingPaging::nextLink) {
    Result<Extractor> key = nextPageKey(site, first->page, second->page);
    if (!key.isOk()) return key.status();
    profile.catalogue.nextPage = catalogue.nextPage = *key;
  }
  // rows->urls holds the first page's book URLs, used to spot a page that repeats them.
  if (Status checked = checkSecondPage(profile, second->page, rows->urls); !checked.isOk()) return checked;
  learned.notes.push_back("catalogue: checked on its next page " + paging.secondPage);
  return learned;
}

}  // namespace nc
