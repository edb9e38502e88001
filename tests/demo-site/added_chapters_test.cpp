// Chapters the site publishes between two runs: every earlier page stays byte for byte as it was,
// and the added chapters follow at the end of each index.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "demo-site/hostile_pages.h"
#include "demo-site/novel_site_content.h"
#include "demo-site/novel_site_server.h"
#include "script/regex_object.h"
#include "tests/demo-site/site_fetch.h"
#include "text/code_page.h"

namespace nc::demo {
namespace {

// An index page cut at its list: everything before the first link line, the link lines, the rest.
struct IndexParts {
  // Ends just after the opening "<dl>\n", so the marker itself belongs to the head and a head
  // comparison also covers it.
  std::string head;
  // Each link line without its '\n'; for "a<dl>\nL1\nL2\n</dl>z" these are "L1" and "L2".
  std::vector<std::string> lines;
  // Starts at the first "</dl>", so it holds the closing marker and everything after it.
  std::string tail;
};

// Uses the first "<dl>\n" and the first "</dl>" of the page. When either is missing, or the close
// comes before the open, it returns empty parts, so the line-count assertions fail instead of the
// split reading out of range. The lines are taken one newline at a time from just after the
// opening marker up to the closing one.
IndexParts splitIndex(const std::string& page) {
  static const std::string kListStart = "<dl>\n";
  static const std::string kListEnd = "</dl>";
  IndexParts parts;
  const std::size_t start = page.find(kListStart);
  const std::size_t end = page.find(kListEnd);
  if (start == std::string::npos || end == std::string::npos || end < start) return parts;
  parts.head = page.substr(0, start + kListStart.size());
  parts.tail = page.substr(end);
  for (std::size_t at = start + kListStart.size(); at < end;) {
    const std::size_t lineEnd = page.find('\n', at);
    parts.lines.push_back(page.substr(at, lineEnd - at));
    at = lineEnd + 1;
  }
  return parts;
}

// The "lastchapter" the listing JSON gives each of its books, in listing order.
std::map<int, int> lastChapters(const std::string& json) {
  // Each "articleid": is paired with the first "lastchapter": after it; std::stoi reads the
  // leading integer after each key and ignores what follows it.
  static const std::string kId = "\"articleid\":";
  static const std::string kLast = "\"lastchapter\":";
  // Keyed by book id, so the map iterates in id order. A book listed twice keeps its later value,
  // and the size check in the test counts distinct books only.
  std::map<int, int> last;
  for (std::size_t at = json.find(kId); at != std::string::npos; at = json.find(kId, at)) {
    at += kId.size();
    const int bookId = std::stoi(json.substr(at));
    const std::size_t lastAt = json.find(kLast, at);
    // An id with no "lastchapter" after it ends the scan, and the books read so far are returned.
    if (lastAt == std::string::npos) break;
    last[bookId] = std::stoi(json.substr(lastAt + kLast.size()));
  }
  return last;
}

// The content options of the small fixture site, so these content-only tests build the same books
// the served site does.
ContentOptions smallContent() {
  return smallSite().content;
}

// One way the site can grow between runs.
struct GrowthCase {
  const char* name;
  // Chapters added to every book.
  int added;
  // Book id to chapters added to that book only, on top of `added`.
  std::map<int, int> grown;
};

// Each case builds the grown content next to the unchanged one from the same options, then
// compares them book by book and across every listing page.
TEST(AddedChaptersTest, EveryEarlierPageStaysAndTheAddedOnesFollow) {
  const ContentOptions before = smallContent();
  const NovelSiteContent old(before);
  const int chapters = before.chaptersPerBook;
  // For "every book, two books more still", book 1 gets 1 + 4 = 5 extra chapters and every book
  // missing from the map gets 1. The last case checks that a map entry of zero changes nothing.
  const GrowthCase cases[] = {
      {"every book", 3, {}},
      {"one book", 0, {{7, 2}}},
      {"every book, two books more still", 1, {{1, 4}, {54, 1}}},
      {"a book grown by nothing", 0, {{5, 0}}},
  };
  for (const GrowthCase& c : cases) {
    SCOPED_TRACE(c.name);
    ContentOptions after = before;
    after.addedChapters = c.added;
    after.grownBooks = c.grown;
    const NovelSiteContent grown(after);
    // Growth adds chapters but never books.
    ASSERT_EQ(grown.bookCount(), old.bookCount());
    for (int bookId = 1; bookId <= old.bookCount(); ++bookId) {
      SCOPED_TRACE(bookId);
      // The expected growth of one book, computed the way the options describe it: the common
      // count plus the book's own entry, if it has one.
      const int extra = c.added + (c.grown.count(bookId) ? c.grown.at(bookId) : 0);
      const int total = chapters + extra;
      EXPECT_EQ(old.chapterCount(bookId), chapters);
      ASSERT_EQ(grown.chapterCount(bookId), total);

      // Every chapter the first run had must render to the same bytes.
      for (int chapter = 1; chapter <= chapters; ++chapter) {
        EXPECT_EQ(grown.chapterPage(bookId, chapter), old.chapterPage(bookId, chapter)) << chapter;
      }
      // An empty page means no chapter, so the old content must not have the added positions at
      // all.
      for (int chapter = chapters + 1; chapter <= total; ++chapter) {
        EXPECT_TRUE(old.chapterPage(bookId, chapter).empty()) << chapter;
        const std::string page = grown.chapterPage(bookId, chapter);
        // The new page carries the grown content's title and every paragraph, each between the
        // double <br /> markers the pages use.
        EXPECT_NE(page.find("<span class=\"title\">" + grown.chapterTitle(bookId, chapter) + "</span>"),
                  std::string::npos)
            << chapter;
        for (const std::string& paragraph : grown.chapterParagraphs(bookId, chapter)) {
          EXPECT_NE(page.find("<br /><br />" + paragraph + "<br /><br />"), std::string::npos) << chapter;
        }
      }
      // One past the new last chapter there is still no page.
      EXPECT_TRUE(grown.chapterPage(bookId, total + 1).empty());

      const IndexParts oldIndex = splitIndex(old.indexPage(bookId));
      const IndexParts newIndex = splitIndex(grown.indexPage(bookId));
      // The line counts must match the chapter counts before any line is indexed by chapter
      // number.
      ASSERT_EQ(oldIndex.lines.size(), static_cast<std::size_t>(chapters));
      ASSERT_EQ(newIndex.lines.size(), static_cast<std::size_t>(total));
      for (int chapter = 1; chapter <= total; ++chapter) {
        const std::string& line = newIndex.lines[static_cast<std::size_t>(chapter - 1)];
        if (chapter <= chapters) {
          // Old links keep their places and their bytes, so the added links can only come after
          // them.
          EXPECT_EQ(line, oldIndex.lines[static_cast<std::size_t>(chapter - 1)]);
        } else {
          // "<a href =" with a space is matched as the index pages write it.
          EXPECT_NE(line.find("<a href =\"" + NovelSiteContent::chapterPath(bookId, chapter) + "\">" +
                              grown.chapterTitle(bookId, chapter) + "</a>"),
                    std::string::npos)
              << line;
        }
      }
      // Everything from "</dl>" on stays byte for byte.
      EXPECT_EQ(newIndex.tail, oldIndex.tail);
      // The head changes only in the latest chapter it names.
      std::string head = oldIndex.head;
      // The head names the latest chapter's title in a content attribute. Swapping the old latest
      // title for the new one must give the new head exactly. For example, with 4 chapters grown
      // to 7, chapter 4's title is replaced by chapter 7's and no other byte may differ.
      const std::string oldLatest = "content=\"" + old.chapterTitle(bookId, chapters) + "\"";
      const std::size_t latest = head.find(oldLatest);
      ASSERT_NE(latest, std::string::npos);
      head.replace(latest, oldLatest.size(), "content=\"" + grown.chapterTitle(bookId, total) + "\"");
      EXPECT_EQ(newIndex.head, head);
    }
    // Every listing page of every category must report each book's grown chapter count as its
    // "lastchapter".
    for (int sortId = 1; sortId <= kCategoryCount; ++sortId) {
      for (int page = 1; page <= before.pagesPerCategory; ++page) {
        const std::map<int, int> last = lastChapters(grown.listingJson(sortId, page));
        // Each page must list booksPerPage distinct books, otherwise a book would go unchecked.
        ASSERT_EQ(last.size(), static_cast<std::size_t>(before.booksPerPage));
        for (const auto& [bookId, lastChapter] : last) EXPECT_EQ(lastChapter, grown.chapterCount(bookId));
      }
    }
  }
}

// Adding 3 chapters must yield exactly the site of books written 3 chapters longer. The added
// chapters therefore depend only on their position, not on how the count was reached.
TEST(AddedChaptersTest, AddedChaptersServeTheSiteOfTheLongerBooks) {
  ContentOptions added = smallContent();
  added.addedChapters = 3;
  ContentOptions longer = smallContent();
  longer.chaptersPerBook += added.addedChapters;
  const NovelSiteContent a(added);
  const NovelSiteContent b(longer);
  for (int bookId = 1; bookId <= a.bookCount(); ++bookId) {
    EXPECT_EQ(a.indexPage(bookId), b.indexPage(bookId)) << bookId;
    // Runs one past the longer books' end, so both must also agree that no page exists there.
    for (int chapter = 1; chapter <= longer.chaptersPerBook + 1; ++chapter) {
      EXPECT_EQ(a.chapterPage(bookId, chapter), b.chapterPage(bookId, chapter)) << bookId << " " << chapter;
    }
  }
  for (int sortId = 1; sortId <= kCategoryCount; ++sortId)
    EXPECT_EQ(a.listingJson(sortId, 1), b.listingJson(sortId, 1));
}

// addedChapters applies to every book, yet ids outside 1..bookCount, and kFirstHostileBook, must
// still have no chapters, chapter page or index.
TEST(AddedChaptersTest, UnknownBooksHaveNoChapters) {
  ContentOptions options = smallContent();
  options.addedChapters = 2;
  const NovelSiteContent content(options);
  for (int bookId : {0, -1, content.bookCount() + 1, kFirstHostileBook}) {
    EXPECT_EQ(content.chapterCount(bookId), 0) << bookId;
    EXPECT_TRUE(content.chapterPage(bookId, 1).empty()) << bookId;
    EXPECT_TRUE(content.indexPage(bookId).empty()) << bookId;
  }
}

// As a resuming download sees it: the site runs, stops, and comes back with chapters added.
struct RunCase {
  // Names the case in the failure trace.
  const char* name;
  // chaptersPerBook of the first run.
  int chapters;
  int added;
  int grownBook;  // 0 = none
  // Chapters added only to grownBook, on top of `added`.
  int grownBy;
};

// The same checks as above, but over HTTP across two server lifetimes: what the first server
// served is kept and compared with the second server's answers.
TEST(AddedChaptersSiteTest, ASiteRestartedWithAddedChaptersKeepsWhatItServedBefore) {
  // The 2,000-chapter case grows book 1 by 1, so its total is 2000 + 5 + 1 = 2006.
  const RunCase cases[] = {
      {"added chapters", 4, 3, 0, 0},
      {"one grown book", 4, 0, 7, 2},
      {"2,000 chapters and a few more", 2000, 5, 1, 1},
  };
  // chapterTotal reads the digits between these two markers in an index page. For `content="第7章 …`
  // that is "7", the latest chapter's number in the head. It returns an empty Text when the start
  // marker is missing, so the comparisons fail.
  const Text totalStart = t("content=\"第");
  const Text totalEnd = t("章");
  auto chapterTotal = [&](const Text& index) -> Text {
    const std::size_t start = index.find(totalStart);
    if (start == Text::npos) return {};
    const std::size_t from = start + totalStart.size();
    return index.substr(from, index.find(totalEnd, from) - from);
  };
  // Collects the first capture of every "<a href =" match, in match order; match numbers start at
  // 1.
  auto links = [](const Text& index) {
    RegexObject regex;
    regex.execute("<a href =\"(.*?)\">", index);
    std::vector<Text> found;
    for (int match = 1; match <= regex.matchCount(); ++match) found.push_back(regex.subMatchText(match, 1));
    return found;
  };

  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    SiteOptions options = smallSite();
    // Plain HTTP, one listing page per category, one book per page: the test fetches only the two
    // books below, so the rest of the site is kept small.
    options.https = false;
    options.content.pagesPerCategory = 1;
    options.content.booksPerPage = 1;
    options.content.chaptersPerBook = c.chapters;
    // Book 7 is the grown book of the second case and book 1 of the third, so each case checks a
    // book with its own growth beside one without it.
    const std::vector<int> books = {1, 7};
    // The first two and the last two chapters the first run serves.
    const std::set<int> compared = {1, 2, c.chapters - 1, c.chapters};

    std::map<int, std::string> oldIndex;
    std::map<std::pair<int, int>, std::string> oldPages;
    {
      // The first server lives only in this block, so it has stopped before the second one starts,
      // and the second must rebuild every page from the options alone.
      NovelSiteServer site(options);
      ASSERT_TRUE(site.start());
      for (int bookId : books) {
        oldIndex[bookId] = fetchBytes(site.origin() + NovelSiteContent::bookPath(bookId));
        for (int chapter : compared) {
          oldPages[{bookId, chapter}] = fetchBytes(site.origin() + NovelSiteContent::chapterPath(bookId, chapter));
        }
        // The first run must have no chapter past its last.
        EXPECT_EQ(statusOf(site.origin() + NovelSiteContent::chapterPath(bookId, c.chapters + 1)), "404 Not Found");
      }
    }

    options.content.addedChapters = c.added;
    // grownBooks gets an entry only when the case names a book, so the first case grows every book
    // by `added` alone.
    if (c.grownBook != 0) options.content.grownBooks[c.grownBook] = c.grownBy;
    NovelSiteServer site(options);
    ASSERT_TRUE(site.start());
    for (int bookId : books) {
      SCOPED_TRACE(bookId);
      const int total = c.chapters + c.added + (bookId == c.grownBook ? c.grownBy : 0);
      // The index was kept as raw bytes and is converted here so it compares as Text with what
      // fetch returns.
      const Text before = utf8ToText(oldIndex[bookId]);
      const Text after = fetch(site.origin() + NovelSiteContent::bookPath(bookId));
      EXPECT_EQ(chapterTotal(before), decimalText(c.chapters));
      EXPECT_EQ(chapterTotal(after), decimalText(total));

      const std::vector<Text> oldLinks = links(before);
      const std::vector<Text> newLinks = links(after);
      ASSERT_EQ(oldLinks.size(), static_cast<std::size_t>(c.chapters));
      ASSERT_EQ(newLinks.size(), static_cast<std::size_t>(total));
      // The new link list starts with the old one unchanged. The size assertions above ensure
      // newLinks is at least as long as the old range compared.
      EXPECT_TRUE(std::equal(oldLinks.begin(), oldLinks.end(), newLinks.begin()));
      for (int chapter = c.chapters + 1; chapter <= total; ++chapter) {
        EXPECT_EQ(newLinks[static_cast<std::size_t>(chapter - 1)], t(NovelSiteContent::chapterPath(bookId, chapter)));
      }

      // Each page the first run served must come back byte for byte.
      for (int chapter : compared) {
        const std::string& served = oldPages[{bookId, chapter}];
        EXPECT_EQ(fetchBytes(site.origin() + NovelSiteContent::chapterPath(bookId, chapter)), served) << chapter;
      }
      for (int chapter = c.chapters + 1; chapter <= total; ++chapter) {
        Text status;
        // The status line is read through the third argument, so an added chapter that is missing
        // shows up as a wrong status rather than as empty text.
        const Text page = fetch(site.origin() + NovelSiteContent::chapterPath(bookId, chapter), {}, &status);
        EXPECT_EQ(status, "200 OK") << chapter;
        const Text title = t(site.content().chapterTitle(bookId, chapter));
        // The title starts "第N章 " with N the position, for example "第2001章 " for chapter 2001.
        EXPECT_EQ(title.find(t("第" + std::to_string(chapter) + "章 ")), 0u) << chapter;
        EXPECT_NE(page.find("<span class=\"title\">" + title + "</span>"), Text::npos) << chapter;
        RegexObject paragraphs;
        ASSERT_TRUE(paragraphs.execute("<br /><br />(.*?)<br /><br />", page));
        const std::vector<std::string> expected = site.content().chapterParagraphs(bookId, chapter);
        // The match count must equal paragraphsPerChapter, so a page with extra or missing
        // paragraphs fails even when the expected ones are found.
        ASSERT_EQ(paragraphs.matchCount(), options.content.paragraphsPerChapter);
        for (std::size_t k = 0; k < expected.size(); ++k) {
          EXPECT_EQ(paragraphs.subMatchText(static_cast<int>(k) + 1, 1), t(expected[k]));
        }
      }
      // The grown book ends exactly at its new total.
      EXPECT_EQ(statusOf(site.origin() + NovelSiteContent::chapterPath(bookId, total + 1)), "404 Not Found");
    }
  }
}

}  // namespace
}  // namespace nc::demo
