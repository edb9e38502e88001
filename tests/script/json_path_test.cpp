// The path language below JsonObject: which texts are paths and what their steps are, and
// where a value can be stored.
#include "script/json_path.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>
#include <vector>

#include "script/json_writer.h"

namespace nc {
namespace {

namespace json = boost::json;

// A step as "name" or "#index", so that a case reads as one line.
std::vector<std::string> stepsOf(const JsonPath& path) {
  // Index steps print as "#" followed by the decimal value, so "[0012]" gives "#12".
  std::vector<std::string> steps;
  for (const JsonPathStep& step : path) steps.push_back(step.isIndex ? "#" + std::to_string(step.index) : step.name);
  return steps;
}

// A valid text is either empty or a run of steps. Each step is "." with a name, or brackets around
// a decimal index or a quoted name, where a backslash escapes the quote and dots or brackets
// inside are plain characters. A bare leading name, empty names, a sign, letters as an index and
// unclosed or empty brackets are refused.
TEST(JsonPathTest, ReadsEveryStepFormAndRefusesMalformedPaths) {
  struct Case {
    const char* text;
    bool valid;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"", true, {}},
      {".a.b", true, {"a", "b"}},
      {"[3]['url_list']", true, {"#3", "url_list"}},
      {".date.Attributes['Picture_output 1']", true, {"date", "Attributes", "Picture_output 1"}},
      {"[ \"q\" ][ 12 ]", true, {"q", "#12"}},
      {"['it\\'s']", true, {"it's"}},
      {"['a.b[c]']", true, {"a.b[c]"}},
      {"[0012]", true, {"#12"}},
      {".a[", false, {}},
      {"..a", false, {}},
      {".a.", false, {}},
      {"a", false, {}},
      {"[x]", false, {}},
      {"[-1]", false, {}},
      {"['open", false, {}},
      {"[1", false, {}},
      {"[]", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<JsonPath> path = parseJsonPath(c.text);
    ASSERT_EQ(path.isOk(), c.valid) << path.reason();
    if (c.valid) {
      EXPECT_EQ(stepsOf(*path), c.steps);
    }
  }
}

TEST(JsonPathTest, StoresIntoObjectsAndArraysOnlyAndPadsArraysWithinTheBound) {
  struct Case {
    const char* path;
    bool stored;
    const char* tree;  // JSON afterwards
  };
  // Unlike parseJsonPath, these paths may open with a bare name. A quoted "1" still indexes the
  // array, a gap is padded with null and a missing key is created. Names on arrays, strings or
  // null, or under a missing parent, are refused.
  const Case cases[] = {
      {"", true, "7"},
      {"o.new", true, R"({"o":{"new":7},"l":[1],"s":"x","n":null})"},
      {"l[2]", true, R"({"o":{},"l":[1,null,7],"s":"x","n":null})"},
      {"l['1']", true, R"({"o":{},"l":[1,7],"s":"x","n":null})"},
      {"l.x", false, nullptr},
      {"s.x", false, nullptr},
      {"n.x", false, nullptr},
      {"missing.x", false, nullptr},
      {"o[", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    json::value tree = json::parse(R"({"o":{},"l":[1],"s":"x","n":null})");
    const std::string before = writeJson(tree);
    json::value* place = storagePlace(tree, c.path);
    ASSERT_EQ(place != nullptr, c.stored);
    if (place == nullptr) {
      // A refused path must leave the tree unchanged.
      EXPECT_EQ(writeJson(tree), before);
      continue;
    }
    *place = 7;
    EXPECT_EQ(writeJson(tree), c.tree);
  }

  json::array array{1, 2};
  // For a two-element array, index 2 + kMaxJsonArrayPadding is the largest accepted, and it grows
  // the array to one more than that index. The index past it is refused and the array does not
  // grow.
  EXPECT_EQ(elementToStore(array, array.size() + kMaxJsonArrayPadding + 1), nullptr);
  EXPECT_EQ(array.size(), 2u);
  EXPECT_NE(elementToStore(array, array.size() + kMaxJsonArrayPadding), nullptr);
  EXPECT_EQ(array.size(), 2u + kMaxJsonArrayPadding + 1);
}

}  // namespace
}  // namespace nc
