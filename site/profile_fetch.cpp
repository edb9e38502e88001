#include "site/profile_fetch.h"

#include <set>
#include <utility>

#include "html/charset_decoding.h"
#include "html/page_charset.h"

namespace nc {
namespace {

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

Result<std::string> pageText(const SiteProfile& profile, std::string_view bytes) {
  if (profile.encoding == PageEncoding::utf8) return std::string(bytes);
  if (profile.encoding == PageEncoding::detect) {
    Result<DecodedPage> decoded = decodePage(bytes);
    if (!decoded.isOk()) return decoded.status();
    return std::move(decoded->text);
  }
  return decodeCharset(bytes, charsetLabel(profile.encoding));
}

// Whether a further page (`next`, empty for none) is one to fetch; a page seen before or past the
// bound ends the walk, a page past the bound as a failure.
Status nextPageAllowed(const std::string& next, std::set<std::string>& seen, int pagesSoFar, int bound,
                       std::string_view what) {
  if (next.empty() || seen.contains(next)) return Status::ok();
  if (pagesSoFar >= bound) {
    return Status::failure(std::string(what) + " goes on past " + std::to_string(bound) + " pages (at " + next + ")");
  }
  return Status::ok();
}

// The page `url`: fetched, then read by `read`; any failure names the page.
template <typename Read, typename Reader>
Result<Read> fetchAndRead(const SiteClient& client, const SiteProfile& profile, const std::string& url,
                          const std::atomic<bool>* cancel, SiteReply& reply, Reader read) {
  reply = client.fetch(url, cancel);
  Result<ProfilePage> page = profilePageOf(profile, url, reply);
  reply.body = ByteSet();
  if (!page.isOk()) return page.status();
  Result<Read> found = read(profile, *page);
  if (!found.isOk()) return Status::failure(url + ": " + found.reason());
  return found;
}

}  // namespace

Result<ProfilePage> profilePageOf(const SiteProfile& profile, const std::string& url, const SiteReply& reply) {
  if (!reply.ok()) return Status::failure(url + ": " + reply.failure());
  Result<std::string> text = pageText(profile, reply.body.view());
  if (!text.isOk()) return Status::failure(url + ": " + text.reason());
  Result<ProfilePage> page = ProfilePage::parse(url, *text);
  if (!page.isOk()) return Status::failure(url + ": " + page.reason());
  return page;
}

ProfileFetch<BookPage> fetchProfileBook(const SiteClient& client, const SiteProfile& profile, const std::string& url,
                                        const std::atomic<bool>* cancel) {
  ProfileFetch<BookPage> fetch;
  fetch.read = fetchAndRead<BookPage>(client, profile, url, cancel, fetch.reply, readBookPage);
  fetch.requests = 1;
  if (!fetch.read.isOk()) return fetch;
  BookPage& book = *fetch.read;
  std::set<std::string> seen{url};
  for (;;) {
    const std::string next = book.chapters.nextPage;
    book.chapters.nextPage.clear();
    const Status allowed = nextPageAllowed(next, seen, fetch.requests, kMaxChapterListPages, "the chapter list");
    if (!allowed.isOk()) {
      fetch.read = allowed;
      return fetch;
    }
    if (next.empty() || !seen.insert(next).second) return fetch;
    if (cancel != nullptr && cancel->load()) {
      fetch.read = Status::failure("stopped");
      return fetch;
    }
    SiteReply reply;
    Result<ChapterLinks> more = fetchAndRead<ChapterLinks>(client, profile, next, cancel, reply, readChapterListPage);
    ++fetch.requests;
    if (!more.isOk()) {
      fetch.read = more.status();
      return fetch;
    }
    book.chapters.append(*more);
  }
}

ProfileFetch<ChapterContent> fetchProfileChapter(const SiteClient& client, const SiteProfile& profile,
                                                 const std::string& url, const std::atomic<bool>* cancel) {
  ProfileFetch<ChapterContent> fetch;
  fetch.read = fetchAndRead<ChapterContent>(client, profile, url, cancel, fetch.reply, readChapterPage);
  fetch.requests = 1;
  if (!fetch.read.isOk()) return fetch;
  ChapterContent& chapter = *fetch.read;
  std::set<std::string> seen{url};
  for (;;) {
    const std::string next = chapter.nextPartUrl;
    const Status allowed = nextPageAllowed(next, seen, fetch.requests, kMaxChapterParts, "the chapter");
    if (!allowed.isOk()) {
      fetch.read = allowed;
      return fetch;
    }
    if (next.empty() || !seen.insert(next).second) {
      chapter.nextPartUrl.clear();
      return fetch;
    }
    if (cancel != nullptr && cancel->load()) {
      fetch.read = Status::failure("stopped");
      return fetch;
    }
    SiteReply reply;
    Result<ChapterContent> part = fetchAndRead<ChapterContent>(client, profile, next, cancel, reply, readChapterPage);
    ++fetch.requests;
    if (!part.isOk()) {
      fetch.read = part.status();
      return fetch;
    }
    appendChapterPart(chapter, std::move(part).value());
  }
}

}  // namespace nc
