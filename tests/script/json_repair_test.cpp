#include "script/json_repair.h"

#include <gtest/gtest.h>

#include "script/json_object.h"
#include "text/code_page.h"

namespace nc {
namespace {

TEST(JsonRepairTest, ABadStringCostsAtMostItself) {
  struct Case {
    const char* name;
    std::string json;
    std::string repaired;
    std::size_t repairs;
  };
  const Case cases[] = {
      {"sound JSON stays byte for byte", R"([{"a":"x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"},1,true])",
       R"([{"a":"x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"},1,true])", 0},
      {"lone high surrogate", R"(["a\ud83db","c"])", R"(["a?b","c"])", 1},
      {"lone low surrogate", R"(["\ude00"])", R"(["?"])", 1},
      {"high surrogate before another escape", R"(["\ud83d\u0041"])", R"(["?\u0041"])", 1},
      {"raw tab and line feed", "[\"a\tb\nc\"]", R"(["a\u0009b\u000ac"])", 2},
      {"unknown escape", R"(["a\qb"])", R"(["a?b"])", 1},
      {"short unicode escape", R"(["a\u12"])", R"(["a?12"])", 1},
      {"control characters outside strings are left alone", "[1,\t2]", "[1,\t2]", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at 99, so a case that expects zero proves the count is written rather than left
    // alone.
    std::size_t repairs = 99;
    const std::string repaired = repairJsonStrings(c.json, &repairs);
    EXPECT_EQ(repaired, c.repaired);
    EXPECT_EQ(repairs, c.repairs);
    JsonObject parsed;
    EXPECT_TRUE(parsed.parse(utf8ToText(repaired)));
  }
}

}  // namespace
}  // namespace nc
