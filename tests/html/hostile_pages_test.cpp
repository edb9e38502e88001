// Pages built to exhaust a reader: each must be refused or read in time and memory proportional
// to its size, never by recursion as deep as the page.
#include <gtest/gtest.h>

#include <string>

#include "tests/html/novel_page.h"

namespace nc {
namespace {

// Far above the default depth limit of 256, so a default parse refuses it, and deep enough that
// recursion per level would be a risk.
constexpr int kHostileDepth = 100'000;
constexpr int kManyLinks = 1'000'000;

std::string nestedDivs(int depth) {
  std::string page;
  // The divs are never closed, so the parser must treat every one as still open when the page
  // ends.
  page.reserve(static_cast<std::size_t>(depth) * 16);
  for (int i = 0; i < depth; ++i) page += "<div>";
  page += "<p>bottom</p>";
  return page;
}

TEST(HostilePagesTest, DeepNestingIsRefusedByDefault) {
  Result<HtmlDocument> document = HtmlDocument::parse(nestedDivs(kHostileDepth));
  ASSERT_FALSE(document.isOk());
  EXPECT_EQ(document.reason(), "the page nests elements more than 256 deep");
}

TEST(HostilePagesTest, DeepNestingAllowedIsReadWithoutRecursion) {
  HtmlParseLimits limits;
  // The ten extra levels cover html, body and the p around the divs.
  limits.maxElementDepth = kHostileDepth + 10;
  HtmlDocument document = test::parsedPage(nestedDivs(kHostileDepth), limits);
  EXPECT_EQ(test::selected(document.root(), "div").size(), static_cast<std::size_t>(kHostileDepth));
  // Even at this depth a chain with both descendant and child steps finds the single p exactly
  // once.
  EXPECT_EQ(test::selected(document.root(), "div div > div p").size(), 1u);
  Result<std::vector<std::string>> paragraphs = paragraphsOf(document.root());
  ASSERT_TRUE(paragraphs.isOk());
  EXPECT_EQ(*paragraphs, std::vector<std::string>{"bottom"});
  HtmlNode bottom = test::selectedOne(document.root(), "p");
  EXPECT_TRUE(document.root().firstChild().precedes(bottom));
  EXPECT_EQ(textOf(document.root()), "bottom");
}

TEST(HostilePagesTest, AFiftyMegabytePageIsRefusedBeforeAnyWork) {
  // 50 MiB is 52428800 bytes, above the default limit of 16777216 (16 MiB), and the refusal is
  // expected before any parsing.
  constexpr std::size_t kFiftyMegabytes = 50u * 1024 * 1024;
  std::string page(kFiftyMegabytes, 'x');
  page.replace(0, 3, "<p>");
  Result<HtmlDocument> document = HtmlDocument::parse(page);
  ASSERT_FALSE(document.isOk());
  EXPECT_EQ(document.reason(), "the page has 52428800 bytes, more than the limit of 16777216 bytes");
}

// Four bytes of "<ul>" plus a million 12-byte links make 12000004 bytes, under the 16 MiB default.
TEST(HostilePagesTest, AMillionLinksSelectInOnePass) {
  std::string page = "<ul>";
  page.reserve(static_cast<std::size_t>(kManyLinks) * 12);
  for (int i = 0; i < kManyLinks; ++i) page += "<a href></a>";
  HtmlDocument document = test::parsedPage(page);
  // In the group, every link matches both parts, yet each must be returned once, so the count
  // stays at one million.
  for (const char* selector : {"ul > a[href]", "body a, a[href]", "//a"}) {
    std::vector<HtmlNode> links = test::selected(document.root(), selector);
    ASSERT_EQ(links.size(), static_cast<std::size_t>(kManyLinks)) << selector;
    EXPECT_TRUE(links.front().precedes(links.back())) << selector;
  }
}

}  // namespace
}  // namespace nc
