/*
 * Reads a book page into a BookPage and a chapter-list page into ChapterLinks, following the
 * profile's keys. Chapter links are gathered from the blocks the profile chooses and joined in
 * page order. Each link then passes through a LinkPolicy that either accepts it or refuses it;
 * refusals are counted, and the reason for the first is kept. append drops links already held,
 * which is how one page's links become unique and how a further list page can extend the links
 * gathered so far.
 */
#include "site/book_page_reader.h"

#include <unordered_set>
#include <utility>

#include "site/page_extractor.h"
#include "site/page_link.h"

namespace nc {
namespace {

constexpr std::string_view kLinksKey = "book.chapters.links";

// The blocks of chapter links the profile picks, in page order; the whole page when it names none.
Result<std::vector<HtmlNode>> chapterBlocks(const ChapterListProfile& list, const ProfilePage& page) {
  // An empty block selector means links are searched across the whole page.
  if (list.block.empty()) return std::vector<HtmlNode>{page.root()};
  Result<std::vector<HtmlNode>> blocks = selectElements(list.block, page.root(), "book.chapters.block");
  if (!blocks.isOk()) return blocks.status();
  // A block selector that matches nothing is reported as a failure naming the selector rather than
  // yielding no links.
  if (blocks->empty()) return Status::failure("book.chapters.block: no element matches \"" + list.block + "\"");
  switch (list.pick) {
    case ChapterBlockPick::all:
      return blocks;
    case ChapterBlockPick::first:
      return std::vector<HtmlNode>{blocks->front()};
    case ChapterBlockPick::last:
      return std::vector<HtmlNode>{blocks->back()};
    case ChapterBlockPick::largest:
      break;
  }
  // Chooses the block with the most links. A later block replaces the current one only with a
  // strictly larger count, so counts 3, 5, 5 choose the second block. Any link error aborts the
  // whole read.
  HtmlNode largest;
  std::size_t most = 0;
  for (const HtmlNode& block : *blocks) {
    Result<std::vector<std::string>> links = findPieces(list.links, page, block, kLinksKey);
    if (!links.isOk()) return links.status();
    if (largest.isNull() || links->size() > most) {
      largest = block;
      most = links->size();
    }
  }
  return std::vector<HtmlNode>{largest};
}

// The raw links of the picked blocks, in page order.
Result<std::vector<std::string>> rawChapterLinks(const ChapterListProfile& list, const ProfilePage& page) {
  Result<std::vector<HtmlNode>> blocks = chapterBlocks(list, page);
  if (!blocks.isOk()) return blocks.status();
  std::vector<std::string> links;
  for (const HtmlNode& block : *blocks) {
    Result<std::vector<std::string>> found = findPieces(list.links, page, block, kLinksKey);
    if (!found.isOk()) return found.status();
    links.insert(links.end(), std::make_move_iterator(found->begin()), std::make_move_iterator(found->end()));
  }
  // No links across all the blocks is a failure from missingPiece, never an empty list.
  if (links.empty()) return missingPiece(list.links, kLinksKey);
  return links;
}

}  // namespace

void ChapterLinks::append(const ChapterLinks& more) {
  // The set is built from the urls already held, so duplicates are dropped both against those and
  // within `more`: [a,b] plus [b,c,c] gives [a,b,c].
  std::unordered_set<std::string> known(urls.begin(), urls.end());
  for (const std::string& url : more.urls) {
    if (known.insert(url).second) urls.push_back(url);
  }
  // firstRefusal is taken from `more` only while nothing has been refused here, which keeps the
  // earliest reason. nextPage is always overwritten, so it is the last appended page's.
  if (refused == 0) firstRefusal = more.firstRefusal;
  refused += more.refused;
  nextPage = more.nextPage;
}

Result<ChapterLinks> readChapterListPage(const SiteProfile& profile, const ProfilePage& page) {
  Result<std::vector<std::string>> raw = rawChapterLinks(profile.book.chapters, page);
  if (!raw.isOk()) return raw.status();
  const LinkPolicy policy(profile);
  ChapterLinks pageLinks;
  for (const std::string& link : *raw) {
    Result<std::string> url = policy.follow(page.url(), link);
    if (!url.isOk()) {
      // The post-increment compares the old count, so only the first refusal records its reason,
      // prefixed with the key.
      if (pageLinks.refused++ == 0) pageLinks.firstRefusal = std::string(kLinksKey) + ": " + url.reason();
      continue;
    }
    pageLinks.urls.push_back(std::move(url).value());
  }
  ChapterLinks links;  // the page's links each once
  links.append(pageLinks);
  // A failure to read the next-page link fails the whole page.
  Result<std::string> next = findFollowedLink(profile, profile.book.chapters.nextPage, page, "book.chapters.next_page");
  if (!next.isOk()) return next.status();
  links.nextPage = std::move(next).value();
  return links;
}

Result<BookPage> readBookPage(const SiteProfile& profile, const ProfilePage& page) {
  const BookPageProfile& book = profile.book;
  BookPage result;
  // An unset title extractor yields an empty title rather than an error.
  Result<std::string> title = isSet(book.title) ? findRequiredPiece(book.title, page, page.root(), "book.title")
                                                : Result<std::string>(std::string());
  if (!title.isOk()) return title.status();
  result.title = std::move(title).value();
  // Each entry names the extractor, its key for messages, and the field it fills; any failure
  // among them fails the page.
  const Status pieces = readOptionalPieces({{book.author, "book.author", result.author},
                                            {book.intro, "book.intro", result.intro},
                                            {book.chapterTotal, "book.chapter_total", result.chapterTotal}},
                                           page, page.root());
  if (!pieces.isOk()) return pieces;
  Result<std::string> cover = findFollowedLink(profile, book.cover, page, "book.cover");
  if (!cover.isOk()) return cover.status();
  result.coverUrl = std::move(cover).value();
  // The book page doubles as the chapter list's first page, so its nextPage leads to any further
  // list pages.
  Result<ChapterLinks> chapters = readChapterListPage(profile, page);
  if (!chapters.isOk()) return chapters.status();
  result.chapters = std::move(chapters).value();
  return result;
}

}  // namespace nc
