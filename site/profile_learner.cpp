/*
 * Learns a profile inside one Learner, whose LearningFetcher holds the request budget and the
 * cancel token. run calls the steps in a fixed order: the book page (encoding, chapter list,
 * metadata), an optional catalogue, the list's further pages, sample chapters spread over the
 * list, the chapter keys, and at last checkProfile on chapters not sampled. Each step fills
 * profile_, adds lines to report_.found and may multiply doubt_. Later steps read what earlier
 * ones set, such as bookPage_, list_ and knownUrls_, the latter to tell chapter links from list
 * pages or parts. The first failing step ends the run.
 */
#include "site/profile_learner.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "html/html_text.h"
#include "site/boilerplate_lines.h"
#include "site/book_metadata_finder.h"
#include "site/book_page_reader.h"
#include "site/catalogue_learner.h"
#include "site/chapter_list_finder.h"
#include "site/chapter_page_reader.h"
#include "site/chapter_sample.h"
#include "site/chapter_title_finder.h"
#include "site/content_block_finder.h"
#include "site/learn_refusal.h"
#include "site/learning_fetch.h"
#include "site/next_link_finder.h"
#include "site/page_extractor.h"
#include "site/page_link.h"
#include "site/page_signs.h"
#include "site/url_shape.h"

namespace nc {
namespace {

constexpr int kMaxSamplePages = 3;  // pages of one chapter read while learning
// followListPages refuses, and readSample stops taking parts, once the fetcher has this many
// requests left or fewer, so the final check still has requests for its chapters.
constexpr int kCheckReserve = 6;    // requests no sample part may take: the check needs them
constexpr double kHighConfidence = 0.8;
constexpr double kMediumConfidence = 0.5;
// These factors multiply into doubt_: a book with no chapter title and boilerplate from one sample
// keeps 0.8 × 0.7 = 0.56 of the check's confidence.
constexpr double kUntitledChapters = 0.8;  // what a missing chapter title leaves of the confidence
constexpr double kUnfollowedList = 0.6;    // ... a list that seems to go on where no key follows it
constexpr double kSingleSample = 0.7;      // ... boilerplate learned from one chapter only
constexpr double kDisabledListLink = 0.9;  // ... a list's next link learned where it leads nowhere

// GB18030, GBK and GB2312 all map to gbk, which the fetch code decodes as GB18030; any other
// charset becomes detect, leaving the decoding to each page.
PageEncoding encodingOf(const std::string& charset) {
  if (charset == "UTF-8") return PageEncoding::utf8;
  if (charset == "GB18030" || charset == "GBK" || charset == "GB2312") return PageEncoding::gbk;
  if (charset == "BIG5") return PageEncoding::big5;
  return PageEncoding::detect;
}

std::string_view encodingName(PageEncoding encoding) {
  switch (encoding) {
    case PageEncoding::utf8:
      return "utf-8";
    case PageEncoding::gbk:
      return "gbk";
    case PageEncoding::gb18030:
      return "gb18030";
    case PageEncoding::big5:
      return "big5";
    case PageEncoding::detect:
      break;
  }
  return "detect";
}

// The path of a chapter's URL without its file extension: its parts' paths start with it.
std::string chapterStem(const std::string& url) {
  // For "/book/12/345.html?p=2": the query is cut, no trailing slash is left, and the extension
  // after the last slash is removed, giving "/book/12/345".
  std::string path = pathOfUrl(url);
  path = path.substr(0, path.find('?'));
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The dot must come after the last slash, so a dot in a directory name such as "/v1.2/345" is
  // kept.
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot > path.rfind('/')) path.erase(dot);
  return path;
}

// A part shares the chapter's origin and has a different path that starts with the chapter's stem
// and goes on with a non-digit. For chapter "/b/345.html" (stem "/b/345"), "/b/345_2.html" is a
// part, while "/b/3456.html" is not, since the digit after the stem makes it another chapter.
bool isPartOf(const std::string& chapterUrl, const std::string& url) {
  if (originOfUrl(chapterUrl) != originOfUrl(url)) return false;
  const std::string stem = chapterStem(chapterUrl);
  const std::string path = pathOfUrl(url);
  return path != pathOfUrl(chapterUrl) && path.size() > stem.size() && path.starts_with(stem) &&
         std::isdigit(static_cast<unsigned char>(path[stem.size()])) == 0;
}

// Picks up to `wanted` indexes, at least one, spread evenly from first to last. With size 10 and
// wanted 3: count 3, indexes 0, 1 × 9 / 2 = 4 and 9. Size 0 gives none.
std::vector<std::size_t> spreadIndexes(std::size_t size, int wanted) {
  std::vector<std::size_t> indexes;
  const std::size_t count = std::min<std::size_t>(size, static_cast<std::size_t>(std::max(wanted, 1)));
  for (std::size_t at = 0; at < count; ++at) {
    const std::size_t index = count == 1 ? 0 : at * (size - 1) / (count - 1);
    if (std::find(indexes.begin(), indexes.end(), index) == indexes.end()) indexes.push_back(index);
  }
  return indexes;
}

// One learning run: learnProfile makes one per call and runs it once, and each step reads state
// the steps before it built.
class Learner {
 public:
  Learner(const SiteClient& client, std::string bookUrl, const LearnOptions& options)
      : fetcher_(client, options.maxRequests, options.cancel), bookUrl_(std::move(bookUrl)), options_(options) {}

  Result<LearnedProfile> run();

 private:
  Status learnBook();
  Status learnCatalogue();
  Status followListPages();
  void keepDisabledListLink();
  void addListPage(const ProfilePage& page, const Extractor& nextPage);
  Status readSamples();
  Status readSample(const std::string& url);
  Status learnChapters();
  void learnBoilerplate();
  Status learnNextPart();
  Result<LearnedProfile> checked();

  bool known(const std::string& url) const { return knownUrls_.contains(url); }
  void note(std::string line) { report_.found.push_back(std::move(line)); }

  LearningFetcher fetcher_;
  const std::string bookUrl_;
  const LearnOptions options_;
  SiteProfile profile_;
  // Set by learnBook; later steps dereference it, so they run only after learnBook succeeds.
  std::optional<ProfilePage> bookPage_;
  FoundChapterList list_;
  // Every chapter URL of the list so far; the link filters use it so that a chapter link is never
  // taken for a list page or a part.
  std::set<std::string> knownUrls_;
  std::vector<ChapterSample> samples_;
  LearnReport report_;
  double doubt_ = 1;  // what the learning's own doubts leave of the check's confidence
};

Status Learner::learnBook() {
  Result<LearnedPage> fetched = fetcher_.fetch(bookUrl_);
  if (!fetched.isOk()) return fetched.status();
  const ProfilePage& page = bookPage_.emplace(std::move(fetched->page));
  if (looksDrawnByScript(page)) {
    return refusal(LearnRefusal::drawnByScript, bookUrl_ + ": the page shows almost no text: it is drawn by script");
  }
  const std::string origin = originOfUrl(bookUrl_);
  profile_.name = origin.substr(origin.find("://") + 3);
  profile_.origins = {origin};
  profile_.encoding = encodingOf(fetched->charset);
  note("encoding: " + std::string(encodingName(profile_.encoding)) + " (the book page reads as " + fetched->charset +
       ")");
  Result<FoundChapterList> list = findChapterList(profile_, page);
  if (!list.isOk()) {
    // The password sign is tested only when no list was found, so a book page with a login form
    // but a readable list is still learned.
    if (asksForPassword(page)) {
      return refusal(LearnRefusal::loginWall, bookUrl_ + ": the page asks for a password and shows no chapter list");
    }
    return refusal(refusalOf(list.status()), bookUrl_ + ": " + list.reason());
  }
  list_ = std::move(list).value();
  profile_.book.chapters = list_.list;
  knownUrls_.insert(list_.urls.begin(), list_.urls.end());
  note("chapter list: " + std::to_string(list_.urls.size()) + " links like " + list_.pattern + " on the book page, " +
       list_.how);
  FoundBookMetadata metadata = findBookMetadata(page);
  profile_.book.title = metadata.title;
  profile_.book.author = metadata.author;
  profile_.book.intro = metadata.intro;
  profile_.book.cover = metadata.cover;
  // A cover on another host is allowed by adding that host to the profile.
  if (!metadata.coverHost.empty()) profile_.allowedHosts.push_back(metadata.coverHost);
  for (std::string& line : metadata.notes) note(std::move(line));
  return Status::ok();
}

// The catalogue from the listing page asked for, told which book the page is to list.
Status Learner::learnCatalogue() {
  const std::string& url = options_.catalogueUrl;
  if (url.empty()) return Status::ok();
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    return refusal(LearnRefusal::unreachable, url + ": not an http(s) URL");
  }
  const std::string origin = originOfUrl(url);
  // A listing on another origin is added, so the profile may fetch from both origins.
  if (std::find(profile_.origins.begin(), profile_.origins.end(), origin) == profile_.origins.end())
    profile_.origins.push_back(origin);
  // Each piece is read from the book page with the key just learned; a key that finds nothing
  // gives an empty string rather than failing the learning.
  const auto piece = [&](const Extractor& extractor) {
    Result<std::string> found = findFirstPiece(extractor, *bookPage_, bookPage_->root(), "book");
    return found.isOk() ? std::move(found).value() : std::string();
  };
  const ListedBook book{bookUrl_, piece(profile_.book.title), piece(profile_.book.author), piece(profile_.book.intro)};
  Result<LearnedCatalogue> learned = nc::learnCatalogue(fetcher_, profile_, url, book);
  if (!learned.isOk()) return learned.status();
  profile_.catalogue = std::move(learned->catalogue);
  for (std::string& line : learned->notes) note(std::move(line));
  return Status::ok();
}

Status Learner::followListPages() {
  // A list page of the same book that is no chapter; the walk's own pages are left out only when
  // looking for where it goes next, not when looking for the key that finds them.
  const NextLinkFilter listPage = [&](const std::string& url) {
    return !known(url) && digitPattern(pathOfUrl(url)) != list_.pattern && bookKinship(bookUrl_, url) > 0;
  };
  // No next link on the book page: the list is taken as one page, though a disabled next link may
  // still be kept as a key.
  const std::string next = findNextLink(*bookPage_, listPage);
  if (next.empty()) {
    keepDisabledListLink();
    return Status::ok();
  }
  // A profile that reads part of a chapter list would lose the rest without a word: the list's
  // next page must be found and followed, or nothing is learned.
  if (fetcher_.left() <= kCheckReserve) {
    // With 6 requests or fewer left, learning is refused here rather than keeping a list read in
    // part.
    return refusal(LearnRefusal::overBudget, "the chapter list goes on at " + next + ": no requests left to follow it");
  }
  Result<LearnedPage> more = fetcher_.fetch(next);
  if (!more.isOk()) return refusal(refusalOf(more.status()), "the chapter list's next page: " + more.reason());
  // The link after the second page is looked for too, leaving out the book page and the second
  // page itself, so the key is learned from two pages; `after` is empty when the second page names
  // none.
  const std::string after =
      findNextLink(more->page, [&](const std::string& url) { return listPage(url) && url != bookUrl_ && url != next; });
  const std::optional<Extractor> key =
      nextLinkExtractor(profile_, {&*bookPage_, &more->page}, {next, after}, listPage, "book.chapters.next_page");
  if (!key) {
    return refusal(LearnRefusal::samplesDisagree,
                   "the chapter list goes on at " + next + ", but no rule finds its next page on every page");
  }
  addListPage(more->page, *key);
  return Status::ok();
}

// On a one-page list, keeps a next-page key taken from a disabled link so longer books of the site
// are still followed; since that key was never seen leading anywhere, confidence is multiplied by
// 0.9.
void Learner::keepDisabledListLink() {
  const std::optional<Extractor> key = disabledNextLinkExtractor(*bookPage_, "book.chapters.next_page");
  if (!key) return;
  profile_.book.chapters.nextPage = *key;
  doubt_ *= kDisabledListLink;
  note("chapter list: on one page here; its disabled next link is kept for longer books");
}

void Learner::addListPage(const ProfilePage& page, const Extractor& nextPage) {
  // The second page is read with a copy holding the candidate key, so profile_ gets the key only
  // when that page gives new chapters.
  SiteProfile withNext = profile_;
  withNext.book.chapters.nextPage = nextPage;
  Result<ChapterLinks> links = readChapterListPage(withNext, page);
  const std::size_t before = list_.urls.size();
  if (links.isOk()) {
    for (const std::string& url : links->urls) {
      // Only chapters not yet known are added, so a second page that repeats the first page's
      // links adds nothing.
      if (knownUrls_.insert(url).second) list_.urls.push_back(url);
    }
  }
  // No new chapter: the key is not kept and confidence is multiplied by 0.6.
  if (list_.urls.size() == before) {
    doubt_ *= kUnfollowedList;
    return note("chapter list: its next page " + page.url() + " shows no further chapters: not followed");
  }
  profile_.book.chapters.nextPage = nextPage;
  // Anchors of the second page that link to known chapters give their titles; emplace keeps a
  // title already found for the same URL.
  Result<std::vector<HtmlNode>> anchors = selectElements("a[href]", page.root(), "book.chapters.links");
  for (const HtmlNode& anchor : anchors.isOk() ? *anchors : std::vector<HtmlNode>()) {
    Result<std::string> url = resolveLink(page.url(), anchor.attribute("href"));
    if (url.isOk() && known(*url)) list_.titles.emplace(*url, textOf(anchor));
  }
  note("chapter list: further pages followed by their next link (" + std::to_string(list_.urls.size() - before) +
       " more chapters on " + page.url() + ")");
}

Status Learner::readSample(const std::string& url) {
  // The title the list gave this chapter, empty if none, travels with the sample for the title
  // finder.
  ChapterSample sample{url, list_.titles.contains(url) ? list_.titles.at(url) : std::string(), {}};
  Result<LearnedPage> first = fetcher_.fetch(url);
  if (!first.isOk()) return first.status();
  if (looksDrawnByScript(first->page)) {
    return refusal(LearnRefusal::drawnByScript, url + ": the chapter shows almost no text: it is drawn by script");
  }
  sample.pages.push_back(std::move(first->page));
  std::set<std::string> seen{url};
  // At most 3 pages per sample, and only while more than 6 requests are left: with 7 left, one
  // part is fetched and the loop then stops.
  while (static_cast<int>(sample.pages.size()) < kMaxSamplePages && fetcher_.left() > kCheckReserve) {
    const std::string next = findNextLink(sample.pages.back(), [&](const std::string& link) {
      // A part link must not be a known chapter, must not be fetched already for this sample, and
      // must be a part of this chapter by isPartOf.
      return !known(link) && !seen.contains(link) && isPartOf(url, link);
    });
    if (next.empty()) break;
    seen.insert(next);
    Result<LearnedPage> part = fetcher_.fetch(next);
    if (!part.isOk()) return part.status();
    sample.pages.push_back(std::move(part->page));
    ++report_.partsSeen;
  }
  samples_.push_back(std::move(sample));
  report_.samples.push_back(url);
  return Status::ok();
}

Status Learner::readSamples() {
  // Samples are read in list order at the spread indexes, and the first failure ends the learning.
  for (std::size_t index : spreadIndexes(list_.urls.size(), options_.samples)) {
    if (Status read = readSample(list_.urls[index]); !read.isOk()) return read;
  }
  return Status::ok();
}

void Learner::learnBoilerplate() {
  // Each sample's paragraphs, all its pages joined, are read with the content key just learned; a
  // page that fails to read adds nothing.
  std::vector<std::vector<std::string>> chapters;
  for (const ChapterSample& sample : samples_) {
    chapters.emplace_back();
    for (const ProfilePage& page : sample.pages) {
      Result<ChapterContent> content = readChapterPage(profile_, page);
      if (content.isOk())
        chapters.back().insert(chapters.back().end(), content->paragraphs.begin(), content->paragraphs.end());
    }
  }
  // With fewer than two samples the boilerplate rests on one chapter, so confidence is multiplied
  // by 0.7.
  if (chapters.size() < 2) doubt_ *= kSingleSample;
  for (const std::string& line : repeatedLines(chapters)) {
    // At most SiteProfile::kMaxRemovals patterns are kept, the first ones repeatedLines gives.
    if (profile_.chapter.removeLines.size() >= SiteProfile::kMaxRemovals) break;
    profile_.chapter.removeLines.push_back(wholeLinePattern(line));
  }
  note("chapter lines removed: " + std::to_string(profile_.chapter.removeLines.size()) +
       " lines found in more than one chapter");
}

Status Learner::learnNextPart() {
  std::vector<const ProfilePage*> pages;
  std::vector<std::string> wanted;
  bool split = false;
  // A part link is any link that is not a known chapter and is a part of some sample.
  const NextLinkFilter accept = [&](const std::string& link) {
    return !known(link) && std::any_of(samples_.begin(), samples_.end(),
                                       [&](const ChapterSample& sample) { return isPartOf(sample.url, link); });
  };
  for (const ChapterSample& sample : samples_) {
    split = split || sample.pages.size() > 1;
    for (std::size_t at = 0; at < sample.pages.size(); ++at) {
      pages.push_back(&sample.pages[at]);
      const auto ofThis = [&](const std::string& link) { return accept(link) && isPartOf(sample.url, link); };
      // For each page the wanted link is the next page fetched for that sample; for the sample's
      // last page it is the part link findNextLink finds there, empty when there is none.
      wanted.push_back(at + 1 < sample.pages.size() ? sample.pages[at + 1].url()
                                                    : findNextLink(sample.pages[at], ofThis));
    }
  }
  // No sample had a second page, so no chapter.next_part key is learned.
  if (!split) return Status::ok();
  const std::optional<Extractor> key = nextLinkExtractor(profile_, pages, wanted, accept, "chapter.next_part");
  if (!key) {
    return refusal(LearnRefusal::samplesDisagree,
                   "chapters are split over several pages, but no key finds the next part's link on every page");
  }
  profile_.chapter.nextPart = *key;
  note("chapter parts: " + std::to_string(report_.partsSeen) + " further parts seen, followed by their next link");
  return Status::ok();
}

Status Learner::learnChapters() {
  Result<FoundContent> content = findContentBlock(samples_);
  if (!content.isOk()) return content.status();
  profile_.chapter.content = CssQuery{content->selector, ""};
  note("chapter text: " + content->how);
  // Boilerplate is learned after the content key is set, since learnBoilerplate reads the samples
  // with that key.
  learnBoilerplate();
  FoundTitle title = findChapterTitle(samples_);
  profile_.chapter.title = title.title;
  // A missing chapter title multiplies confidence by 0.8.
  if (!isSet(title.title)) doubt_ *= kUntitledChapters;
  note(title.how);
  return learnNextPart();
}

Result<LearnedProfile> Learner::checked() {
  // Validation comes first, since checkProfile fails only on a profile that is not valid.
  if (Status valid = profile_.validate(); !valid.isOk()) {
    return refusal(LearnRefusal::checkFailed, "the learned profile is not valid: " + valid.reason());
  }
  CheckOptions check;
  // The check skips the chapters learned from and may use only the requests the fetcher has left,
  // so learning and check together stay within maxRequests.
  check.skip = report_.samples;
  check.maxRequests = fetcher_.left();
  check.cancel = options_.cancel;
  Result<CheckReport> result = checkProfile(fetcher_.client(), profile_, bookUrl_, check);
  if (!result.isOk()) return refusal(LearnRefusal::checkFailed, result.reason());
  report_.check = std::move(result).value();
  report_.requests = fetcher_.used() + report_.check.requests;
  if (!report_.check.passed) {
    // A check that failed with no failure listed read no chapter.
    std::string why = report_.check.failures.empty() ? "no chapter was read" : report_.check.failures.front();
    return refusal(LearnRefusal::checkFailed, "the learned profile failed its check: " + why);
  }
  report_.chapters = report_.check.chaptersFound;
  report_.listPages = report_.check.listPages;
  // For example, a check confidence of 0.9 with doubt_ at 0.6 gives 0.54, which confidenceWord
  // calls medium.
  report_.confidence = report_.check.confidence * doubt_;
  return LearnedProfile{profile_, report_};
}

Result<LearnedProfile> Learner::run() {
  if (!bookUrl_.starts_with("http://") && !bookUrl_.starts_with("https://")) {
    return refusal(LearnRefusal::unreachable, bookUrl_ + ": not an http(s) URL");
  }
  // The steps run in this order because each reads what the one before set: the catalogue uses the
  // book keys, the samples use the full list, and the chapter keys use the samples.
  if (Status book = learnBook(); !book.isOk()) return book;
  if (Status catalogue = learnCatalogue(); !catalogue.isOk()) return catalogue;
  if (Status list = followListPages(); !list.isOk()) return list;
  if (Status samples = readSamples(); !samples.isOk()) return samples;
  if (Status chapters = learnChapters(); !chapters.isOk()) return chapters;
  return checked();
}

}  // namespace

Result<LearnedProfile> learnProfile(const SiteClient& client, const std::string& bookUrl, const LearnOptions& options) {
  return Learner(client, bookUrl, options).run();
}

// 0.8 and above is high, from 0.5 up to 0.8 is medium, and anything lower is low; 0.56, for
// instance, is medium.
std::string_view confidenceWord(double confidence) {
  if (confidence >= kHighConfidence) return "high";
  if (confidence >= kMediumConfidence) return "medium";
  return "low";
}

}  // namespace nc
