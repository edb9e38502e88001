// The built-in profile says exactly what the program does with the bundled site: the category
// table's nine categories and URLs, and, applied as a profile says pieces are found, the same
// chapter total, links, title and paragraphs that the index and chapter page readers find.
#include "site/builtin_profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue_crawler.h"
#include "catalogue/category_table.h"
#include "demo-site/novel_site_content.h"
#include "download/site_pages.h"
#include "site/chapter_page_reader.h"
#include "site/origins.h"
#include "site/page_extractor.h"
#include "site/profile_page.h"
#include "text/code_page.h"

namespace nc {
namespace {

using namespace std::string_literals;

// The page as the profile's extractors read it.
ProfilePage profilePage(const SiteProfile& profile, std::string_view bytes) {
  Result<ProfilePage> page = ProfilePage::parse(profile.origins.at(0) + "/", bytes);
  EXPECT_TRUE(page.isOk()) << page.reason();
  return std::move(page).value();
}

std::vector<std::string> pieces(const Extractor& extractor, const ProfilePage& page) {
  Result<std::vector<std::string>> found = findPieces(extractor, page, page.root(), "piece");
  EXPECT_TRUE(found.isOk()) << found.reason();
  return found.isOk() ? std::move(found).value() : std::vector<std::string>{};
}

std::string firstPiece(const Extractor& extractor, const ProfilePage& page) {
  const std::vector<std::string> found = pieces(extractor, page);
  return found.empty() ? std::string() : found.front();
}

// The index reader hands back code page 936 text: the pieces are compared in that form.
void expectSameIndex(const SiteProfile& profile, const std::string& page) {
  const IndexPage index = readIndexPageUtf8(page);
  const ProfilePage read = profilePage(profile, page);
  EXPECT_EQ(utf8ToText(firstPiece(profile.book.chapterTotal, read)), index.chapterTotal);
  std::vector<Text> links;
  for (const std::string& link : pieces(profile.book.chapters.links, read)) links.push_back(utf8ToText(link));
  EXPECT_EQ(links, index.chapterLinks);
}

void expectSameChapter(const SiteProfile& profile, const std::string& page) {
  const ChapterText chapter = readChapterPageUtf8(page);
  const ProfilePage read = profilePage(profile, page);
  EXPECT_EQ(firstPiece(profile.chapter.title, read), chapter.title);
  std::string text;
  for (const std::string& paragraph : pieces(profile.chapter.content, read)) text += "\r\n\r\n" + paragraph;
  EXPECT_EQ(text, chapter.text);
  // Its patterns and markers need no HTML tree: a page read without one reads the same.
  ASSERT_FALSE(readsHtmlTree(profile.chapter));
  Result<ProfilePage> textOnly = ProfilePage::parse(read.url(), page, PageTree::none);
  ASSERT_TRUE(textOnly.isOk()) << textOnly.reason();
  const Result<ChapterContent> withTree = readChapterPage(profile, read);
  const Result<ChapterContent> withoutTree = readChapterPage(profile, *textOnly);
  ASSERT_EQ(withoutTree.isOk(), withTree.isOk()) << (withTree.isOk() ? withoutTree.reason() : withTree.reason());
  if (!withTree.isOk()) {
    EXPECT_EQ(withoutTree.reason(), withTree.reason());
    return;
  }
  EXPECT_EQ(withoutTree->title, withTree->title);
  EXPECT_EQ(withoutTree->paragraphs, withTree->paragraphs);
}

TEST(BuiltinProfileTest, ItsCatalogueIsTheCategoryTable) {
  const SiteProfile& profile = builtinProfile();
  const std::string origin = profile.origins.at(0);
  const CategoryTable table(utf8ToText(origin));
  ASSERT_EQ(profile.catalogue.categories.size(), static_cast<std::size_t>(CategoryTable::kCategoryCount));
  for (int index = 0; index < CategoryTable::kCategoryCount; ++index) {
    const Category& category = profile.catalogue.categories[index];
    const CategoryRow& row = table.row(index);
    EXPECT_EQ(category.name, textToUtf8(row.entryText));
    EXPECT_EQ(origin + category.listing, textToUtf8(row.listingTemplate));
    EXPECT_EQ(origin + category.referer, textToUtf8(row.refererUrl));
  }
  EXPECT_EQ(profile.catalogue.pagePlaceholder, "**");
  EXPECT_EQ(profile.catalogue.paging, ListingPaging::byNumber);
  EXPECT_EQ(profile.catalogue.firstPage, 1);
  EXPECT_EQ(profile.catalogue.pageLimit, CrawlerOptions::kMaxPages);
  EXPECT_TRUE(profile.catalogue.endsAtEmptyPage);
  EXPECT_EQ(profile.catalogue.listing,
            (std::variant<JsonListing, HtmlListing>(JsonListing{"", "url_list", "articlename", "author", "intro"})));
}

TEST(BuiltinProfileTest, ItsPiecesAreWhatTheIndexAndChapterReadersFind) {
  const SiteProfile& profile = builtinProfile();
  const demo::NovelSiteContent site;
  for (const demo::ListingEntry& book : site.listing(1, 1)) {
    SCOPED_TRACE(book.bookId);
    expectSameIndex(profile, site.indexPage(book.bookId));
    for (int chapter : {1, 2, site.chapterCount(book.bookId)})
      expectSameChapter(profile, site.chapterPage(book.bookId, chapter));
  }
  // Pages that try the rules: letter case, markers twice or unclosed, a paragraph across a line
  // break, bytes that are not UTF-8, a zero byte.
  const std::string pages[] = {
      "content=\"第12章 <A HREF =\"/b/1.html\"> content=\"第13章 <a href =\"/b/\xff.html\"><a href =\"\n\">"s,
      "CONTENT=\"第9章 <a href=\"/no-blank\"> <a href =\"/x\""s,
      "<span class=\"title\">T1</span><span class=\"title\">T2</span><BR /><BR />p1<br /><br />p2<br /><br />"s,
      "<span class=\"title\">open <br /><br />a\nb<br /><br /><br /><br />\xe4\xb8<br /><br />"s,
      "<SPAN CLASS=\"title\">x</span><br /><br />a<br /><br /><br /><br />b\0c<br /><br />"s,
  };
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    expectSameIndex(profile, page);
    expectSameChapter(profile, page);
  }
}

TEST(BuiltinProfileTest, ItsOriginIsTheBuildsAndCanBeAnother) {
  unsetenv("NOVEL_SITE_ORIGIN");
  EXPECT_EQ(builtinProfile().origins, std::vector<std::string>{textToUtf8(novelSiteOrigin())});
  SiteProfile elsewhere = builtinProfileAt("https://mirror.example:8443/");
  EXPECT_EQ(elsewhere.origins, std::vector<std::string>{"https://mirror.example:8443"});
  elsewhere.origins = builtinProfile().origins;
  EXPECT_EQ(elsewhere, builtinProfile());
}

}  // namespace
}  // namespace nc
