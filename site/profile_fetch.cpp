/*
 * Turns a site's replies into pages a profile reads, and follows a book's chapter list or a
 * chapter's parts page by page. fetchAndRead fetches one page, decodes it through profilePageOf
 * and hands it to a reader, putting the URL in front of any reader failure. fetchProfileBook and
 * fetchProfileChapter call it first for the starting page, then for each further URL, joining what
 * each page gives onto the first read. Both keep a set of URLs already asked for, count requests
 * against maxPages and test the cancel token before each further page.
 */
#include "site/profile_fetch.h"

#include <set>
#include <utility>

#include "html/charset_decoding.h"
#include "html/page_charset.h"

namespace nc {
namespace {

// Maps a profile encoding to the label decodeCharset takes; utf8 and detect fall through to an
// empty label, but profilePageText handles both before it reaches that call.
std::string_view charsetLabel(PageEncoding encoding) {
  switch (encoding) {
    case PageEncoding::gbk:
    case PageEncoding::gb18030:
      return "GB18030";  // a superset of GBK: a page that says GBK may hold more
    case PageEncoding::big5:
      return "BIG5";
    case PageEncoding::utf8:
    case PageEncoding::detect:
      break;
  }
  return {};
}

// The page `url`: fetched, then read by `read`; any failure names the page.
template <typename Read, typename Reader>
Result<Read> fetchAndRead(const SiteClient& client, const SiteProfile& profile, const std::string& url,
                          const std::atomic<bool>* cancel, SiteReply& reply, Reader read,
                          PageTree tree = PageTree::parsed) {
  reply = client.fetch(url, cancel);
  Result<ProfilePage> page = profilePageOf(profile, url, reply, tree);
  // The body is dropped once decoded, so the reply the caller keeps holds the status and not the
  // page's bytes.
  reply.body = ByteSet();
  // A failure from profilePageOf already names the URL and is passed on as it is; only the
  // reader's failure gets the prefix below.
  if (!page.isOk()) return page.status();
  Result<Read> found = read(profile, *page);
  if (!found.isOk()) return Status::failure(url + ": " + found.reason());
  return found;
}

}  // namespace

Result<std::string> profilePageText(const SiteProfile& profile, std::string_view bytes) {
  // UTF-8 bytes are taken as they come; ProfilePage::parse later cuts them at the first NUL and
  // makes them valid UTF-8.
  if (profile.encoding == PageEncoding::utf8) return std::string(bytes);
  if (profile.encoding == PageEncoding::detect) {
    Result<DecodedPage> decoded = decodePage(bytes);
    if (!decoded.isOk()) return decoded.status();
    return std::move(decoded->text);
  }
  return decodeCharset(bytes, charsetLabel(profile.encoding));
}

Result<ProfilePage> profilePageOf(const SiteProfile& profile, const std::string& url, const SiteReply& reply,
                                  PageTree tree) {
  // Each failure below gets the URL in front, as "URL: reason", so a caller can tell which page of
  // a list or chapter failed.
  if (!reply.ok()) return Status::failure(url + ": " + reply.failure());
  Result<std::string> text = profilePageText(profile, reply.body.view());
  if (!text.isOk()) return Status::failure(url + ": " + text.reason());
  Result<ProfilePage> page = ProfilePage::parse(url, *text, tree);
  if (!page.isOk()) return Status::failure(url + ": " + page.reason());
  return page;
}

ProfileFetch<BookPage> fetchProfileBook(const SiteClient& client, const SiteProfile& profile, const std::string& url,
                                        const std::atomic<bool>* cancel, int maxPages) {
  ProfileFetch<BookPage> fetch;
  fetch.read = fetchAndRead<BookPage>(client, profile, url, cancel, fetch.reply, readBookPage);
  // The first page counts as one request even when it failed, so a failed book still reports
  // requests = 1.
  fetch.requests = 1;
  if (!fetch.read.isOk()) return fetch;
  ChapterLinks& chapters = fetch.read->chapters;
  // The book page itself counts as seen, so a list page whose next link points back to it ends the
  // loop instead of being fetched again.
  std::set<std::string> seen{url};
  // The loop ends when no next page is named or the named one was already seen; both cases count
  // as complete below.
  while (!chapters.nextPage.empty() && seen.insert(chapters.nextPage).second) {
    // With maxPages = 1000 and 1000 pages fetched, the loop returns here with complete still false
    // and the chapters gathered so far; nextPage still names the page not followed.
    if (fetch.requests >= maxPages) return fetch;  // read in part
    if (cancel != nullptr && cancel->load()) {
      fetch.read = Status::failure("stopped");
      return fetch;
    }
    // Taken out with exchange, so nextPage is empty before the new page's links are appended.
    const std::string next = std::exchange(chapters.nextPage, std::string());
    SiteReply reply;
    Result<ChapterLinks> more = fetchAndRead<ChapterLinks>(client, profile, next, cancel, reply, readChapterListPage);
    ++fetch.requests;
    if (!more.isOk()) {
      fetch.read = more.status();
      return fetch;
    }
    chapters.append(*more);
  }
  // Cleared so that a next page seen before does not look like an unread one to callers.
  chapters.nextPage.clear();
  fetch.complete = true;
  return fetch;
}

ProfileFetch<ChapterContent> fetchProfileChapter(const SiteClient& client, const SiteProfile& profile,
                                                 const std::string& url, const std::atomic<bool>* cancel,
                                                 int maxPages) {
  ProfileFetch<ChapterContent> fetch;
  // A chapter whose keys do not read the HTML tree is parsed without one, for its first page and
  // every part.
  const PageTree tree = readsHtmlTree(profile.chapter) ? PageTree::parsed : PageTree::none;
  fetch.read = fetchAndRead<ChapterContent>(client, profile, url, cancel, fetch.reply, readChapterPage, tree);
  fetch.requests = 1;
  if (!fetch.read.isOk()) return fetch;
  ChapterContent& chapter = *fetch.read;
  std::set<std::string> seen{url};
  while (!chapter.nextPartUrl.empty() && seen.insert(chapter.nextPartUrl).second) {
    // Unlike the book list, a chapter cut short fails: with maxPages = 50, once 50 pages are
    // fetched a further part is not asked for and the read becomes an error naming the first URL.
    if (fetch.requests >= maxPages) {
      fetch.read = Status::failure(url + ": the chapter goes on past " + std::to_string(maxPages) + " pages");
      return fetch;
    }
    if (cancel != nullptr && cancel->load()) {
      fetch.read = Status::failure("stopped");
      return fetch;
    }
    // Copied, not emptied as in the book loop; if the joined part leaves nextPartUrl unchanged,
    // the seen set ends the loop at the next test.
    const std::string next = chapter.nextPartUrl;
    SiteReply reply;
    Result<ChapterContent> part =
        fetchAndRead<ChapterContent>(client, profile, next, cancel, reply, readChapterPage, tree);
    ++fetch.requests;
    if (!part.isOk()) {
      fetch.read = part.status();
      return fetch;
    }
    appendChapterPart(chapter, std::move(part).value());
  }
  chapter.nextPartUrl.clear();
  fetch.complete = true;
  return fetch;
}

}  // namespace nc
