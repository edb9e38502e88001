// The bundled site's listing page: its strings as the site sent them, and the count of the bad
// ones among them, which sound text never joins.
#include "catalogue/listing_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nc {
namespace {

std::vector<std::string> itemTexts(const ListingPage& page) {
  std::vector<std::string> texts;
  for (const ListingItem& item : page.items)
    texts.push_back(item.urlList + "|" + item.articleName + "|" + item.author + "|" + item.intro);
  return texts;
}

TEST(ListingPageTest, OnlyBadStringsAreCountedAsSuch) {
  const struct {
    const char* name;
    std::string json;
    std::vector<std::string> items;
    std::size_t mended;
  } cases[] = {
      {"an emoji raw and as an escaped surrogate pair",
       "[{\"url_list\":\"/b/1/\",\"articlename\":\"笑\xF0\x9F\x98\x80\",\"author\":\"\\ud83d\\ude00\","
       "\"intro\":\"\\uD83D\\uDE00 \\ud83c\\udff3\\ufe0f\\u200d\\ud83c\\udf08\"}]",
       {"/b/1/|笑😀|😀|😀 🏳️‍🌈"},
       0},
      {"CJK Extension B and the last code point",
       "[{\"articlename\":\"\xF0\xA0\x80\x80\\udbff\\udfff\"}]",
       {"|\xF0\xA0\x80\x80\xF4\x8F\xBF\xBF||"},
       0},
      {"a lone surrogate beside a sound pair", "[{\"articlename\":\"\\ud83d\\ud83d\\ude00\"}]", {"|?😀||"}, 1},
      // One string's bad bytes cost only that string: the emoji of the next row is still one.
      {"bytes that are not UTF-8 before an emoji",
       "[{\"articlename\":\"a\xFF\"},{\"articlename\":\"笑\xF0\x9F\x98\x80\",\"author\":\"\\ud83d\\ude00\",\"intro\":7}"
       "]",
       {"|a?||", "|笑😀|😀|7"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ListingPage page = readListingPage(c.json, 10);
    EXPECT_EQ(itemTexts(page), c.items);
    EXPECT_EQ(page.stringsMended, c.mended);
  }
}

}  // namespace
}  // namespace nc
