/*
 * Implements the two BookSiteReader kinds that bundledSiteReader() and profileSiteReader() hand
 * out. The bundled reader fetches each page through the client, reads it with its own page
 * readers, turns the page's text into UTF-8 and joins each chapter link onto the client. The
 * profile reader leaves fetching and reading to fetchProfileBook and fetchProfileChapter and
 * copies their results across. Both fill a BookIndex whose chapterKeys and chapterUrls are pushed
 * together, one entry per chapter. Both end readIndex with failWithoutChapters, so an index that
 * read fine but gives nothing to fetch still fails.
 */
#include "download/book_site_reader.h"

#include <set>
#include <string_view>
#include <utility>

#include "site/page_extractor.h"
#include "site/profile_fetch.h"
#include "text/code_page.h"

namespace nc {
namespace {

// What the bundled site's index page names its book: the page's <title> and its
// og:novel:author tag, as a reader sees them (character references decoded). Left empty when
// the page does not say.
void readBookNames(const std::string& url, std::string_view page, BookIndex& index) {
  // A page that does not parse leaves both names empty and does not touch the index's outcome.
  const Result<ProfilePage> parsed = ProfilePage::parse(url, page);
  if (!parsed.isOk()) return;
  const Extractor title = CssQuery{"head > title", ""};
  const Extractor author = MetaTag{"og:novel:author"};
  (void)readOptionalPieces({{title, "title", index.title}, {author, "author", index.author}}, *parsed, parsed->root());
}

// A read index page that leaves no chapter to fetch fails its book, saying why: nothing is
// listed, or every link leads off the site.
void failWithoutChapters(BookIndex& index) {
  // An earlier failure stays as it is, and so does an index with at least one chapter to fetch.
  if (!index.outcome.isOk() || !index.chapterUrls.empty()) return;
  if (index.linksRefused == 0) {
    index.outcome = Status::failure("the index page lists no chapters");
    return;
  }
  // Example: 3 refused links give "...on the site: 3 links lead off it (" followed by the first
  // link's reason and ")".
  const std::string links =
      index.linksRefused == 1 ? "1 link leads" : std::to_string(index.linksRefused) + " links lead";
  index.outcome =
      Status::failure("the index page lists no chapters on the site: " + links + " off it (" + index.refusal + ")");
}

class BundledSiteReader final : public BookSiteReader {
 public:
  BookIndex readIndex(const SiteClient& client, const std::string& url, const std::atomic<bool>* cancel,
                      bool wantsNames) const override {
    const SiteReply reply = client.fetch(url, cancel);
    // The body is read even when the fetch failed; the failure travels in the outcome only, and
    // names are read only from an ok reply.
    const IndexPage page = readIndexPageUtf8(reply.body.view());
    BookIndex index;
    index.outcome = reply.outcome;
    if (reply.ok() && wantsNames) readBookNames(url, reply.body.view(), index);
    index.chapterTotal = textToUtf8(page.chapterTotal);
    // Holds views into page.chapterLinks, which outlives the loop, so no link is copied to test
    // for repeats.
    std::set<std::string_view> listed;
    for (const Text& link : page.chapterLinks) {
      if (!listed.insert(link.view()).second) continue;  // a link listed twice is one chapter
      std::string linkUtf8 = textToUtf8(link);
      Result<std::string> joined = client.join(linkUtf8);
      if (!joined.isOk()) {
        // Every refused link is counted, but only the first one's reason is kept: the
        // post-increment tests the count as it was before this link.
        if (index.linksRefused++ == 0) index.refusal = joined.reason();
        continue;
      }
      // The key is the link as the page wrote it, before joining, and the URL is its joined form.
      index.chapterKeys.push_back(std::move(linkUtf8));
      index.chapterUrls.push_back(std::move(joined).value());
    }
    failWithoutChapters(index);
    return index;
  }

  ChapterFetch readChapter(const SiteClient& client, const std::string& url,
                           const std::atomic<bool>* cancel) const override {
    const SiteReply reply = client.fetch(url, cancel);
    ChapterFetch chapter;
    chapter.outcome = reply.outcome;
    if (reply.ok()) chapter.page = readChapterPageUtf8(reply.body.view());
    return chapter;
  }
};

class ProfileSiteReader final : public BookSiteReader {
 public:
  explicit ProfileSiteReader(SiteProfile profile) : profile_(std::move(profile)) {}

  BookIndex readIndex(const SiteClient& client, const std::string& url, const std::atomic<bool>* cancel,
                      bool /*wantsNames*/) const override {
    ProfileFetch<BookPage> fetched = fetchProfileBook(client, profile_, url, cancel);
    BookIndex index;
    index.outcome = fetched.read.status();
    if (fetched.read.isOk() && !fetched.complete) {
      // Downloading part of a book as if it were all of it would misreport it.
      index.outcome =
          Status::failure(url + ": the chapter list goes on past " + std::to_string(fetched.requests) + " pages");
    }
    // On failure the index carries only the outcome; nothing of a partly read book is copied.
    if (!index.outcome.isOk()) return index;
    BookPage& book = *fetched.read;
    index.chapterTotal = std::move(book.chapterTotal);
    index.title = std::move(book.title);
    index.author = std::move(book.author);
    index.intro = std::move(book.intro);
    index.coverUrl = std::move(book.coverUrl);
    index.linksRefused = static_cast<std::size_t>(book.chapters.refused);
    index.refusal = std::move(book.chapters.firstRefusal);
    // front() needs the profile to have at least one origin.
    const std::string& origin = profile_.origins.front();
    for (std::string& chapterUrl : book.chapters.urls) {
      const bool onOrigin =
          chapterUrl.size() > origin.size() && chapterUrl.starts_with(origin) && chapterUrl[origin.size()] == '/';
      // The key is built before chapterUrl is moved into chapterUrls on the next line.
      index.chapterKeys.push_back(onOrigin ? chapterUrl.substr(origin.size()) : chapterUrl);
      index.chapterUrls.push_back(std::move(chapterUrl));
    }
    failWithoutChapters(index);
    return index;
  }

  ChapterFetch readChapter(const SiteClient& client, const std::string& url,
                           const std::atomic<bool>* cancel) const override {
    ProfileFetch<ChapterContent> fetched = fetchProfileChapter(client, profile_, url, cancel);
    ChapterFetch chapter;
    chapter.outcome = fetched.read.status();
    if (!fetched.read.isOk()) return chapter;
    chapter.page.title = std::move(fetched.read->title);
    // Each paragraph is preceded by a CRLF blank line: paragraphs "a" and "b" give
    // "\r\n\r\na\r\n\r\nb".
    for (const std::string& paragraph : fetched.read->paragraphs) chapter.page.text += "\r\n\r\n" + paragraph;
    chapter.page.paragraphCount = fetched.read->paragraphs.size();
    return chapter;
  }

 private:
  const SiteProfile profile_;
};

}  // namespace

std::unique_ptr<BookSiteReader> bundledSiteReader() {
  return std::make_unique<BundledSiteReader>();
}

std::unique_ptr<BookSiteReader> profileSiteReader(SiteProfile profile) {
  return std::make_unique<ProfileSiteReader>(std::move(profile));
}

}  // namespace nc
