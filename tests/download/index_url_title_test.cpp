#include "download/index_url_title.h"

#include <gtest/gtest.h>

namespace nc {
namespace {

TEST(IndexUrlTitleTest, IsTheLastPathComponent) {
  const struct {
    const char* url;
    const char* title;
  } cases[] = {
      {"https://s/book/12/", "12"},  {"http://s:8080/b/书名", "书名"},
      {"https://s/book/7?x=1", "7"}, {"https://s/book/9//#top", "9"},
      {"https://s/", "s"},
  };
  for (const auto& c : cases) EXPECT_EQ(titleFromIndexUrl(c.url), c.title) << c.url;
}

}  // namespace
}  // namespace nc
