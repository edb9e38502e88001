/*
 * Checks that CategoryTable, built from a site origin, lists nine categories in the order of the
 * drop-down. Each row has the listing template origin + "/json?sortid=N&page=**", with N one more
 * than the row index, and a few rows' referer URLs are checked as well. A second test checks that
 * the two origin functions take their value from environment variables first and fall back to the
 * build setting.
 */
#include "catalogue/category_table.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "site/origins.h"
#include "text/code_page.h"

namespace nc {
namespace {

// A fixed origin, so the expected templates can be built by plain concatenation.
const Text kOrigin{"https://novel.example"};

TEST(CategoryTableTest, NineRowsInDropDownOrder) {
  const CategoryTable table(kOrigin);
  const std::vector<Text> entries = table.entryTexts();
  const char* expected[] = {"玄幻", "武侠", "都市", "历史", "网游", "科幻", "女生", "完本", "排行榜"};
  ASSERT_EQ(entries.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(entries[i], utf8ToText(expected[i]));
    // Row i has sortid i + 1: row 0 gives "sortid=1", row 8 gives "sortid=9".
    EXPECT_EQ(table.row(i).listingTemplate, kOrigin + "/json?sortid=" + decimalText(i + 1) + "&page=**");
  }
  EXPECT_EQ(table.row(8).refererUrl, kOrigin + "/top/");
  EXPECT_EQ(table.row(6).refererUrl, kOrigin + "/mm/");
  EXPECT_EQ(table.row(0).refererUrl, kOrigin + "/xuanhuan/");
}

TEST(OriginsTest, EnvironmentOverridesTheBuildSetting) {
  ::setenv("NOVEL_SITE_ORIGIN", "http://127.0.0.1:9/", 1);
  ::setenv("NOTICE_SERVER_ORIGIN", "https://notice.example", 1);
  // The trailing slash of the variable's value is dropped.
  EXPECT_EQ(novelSiteOrigin(), "http://127.0.0.1:9");
  EXPECT_EQ(noticeServerOrigin(), "https://notice.example");
  ::setenv("NOVEL_SITE_ORIGIN", "", 1);
  ::unsetenv("NOTICE_SERVER_ORIGIN");
  // An empty variable counts as unset: the build setting is used, and only its "http" prefix is
  // checked.
  EXPECT_EQ(novelSiteOrigin().rfind("http", 0), 0u);  // the build setting
  EXPECT_EQ(noticeServerOrigin().rfind("http", 0), 0u);
  ::unsetenv("NOVEL_SITE_ORIGIN");
}

}  // namespace
}  // namespace nc
