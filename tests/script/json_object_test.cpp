/*
 * Tests JsonObject, which parses code-page Text into a shared tree and reads it by path strings in
 * dot, bracket-index and quoted-key forms, with an optional leading "da" root name. Reads give
 * script-style text: arrays are joined with commas, objects become "[object Object]", null becomes
 * empty, and numbers go through numberToScriptText. A second flag returns JSON instead. Edits go
 * through setText, setJson, setNumber, append, setElement and the remove calls, and each returns
 * the truth of the stored value. Copies share one tree until one of them parses new text.
 */
#include "script/json_object.h"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <string>
#include <vector>

#include "text/code_page.h"

namespace nc {
namespace {

// Converts UTF-8 literals into the code-page Text that JsonObject stores, so non-ASCII keys and
// values compare equal.
Text gbk(const char* utf8) {
  return utf8ToText(utf8);
}

// Covers keys with spaces, hyphens and non-ASCII letters, nested arrays, null, escapes, and
// numbers whose text differs from their source (1.50, 1e21, -0).
constexpr const char* kNotice =
    R"({"date":{"debug":true,"version_number":"v1.1","Picture_on":"false","nothing":null,)"
    R"("Attributes":{"download_link":"http://x/y.zip","information":"line\nnext",)"
    R"("Check-for-updates":"yes","Picture_output 1":"p1","Picture_output 2":"p2","名字":"值"}},)"
    R"("list":[1,2.5,null,"s",[3,[4]],{"a":1},true],"n":1.50,"big":1e21,"small":1e-7,)"
    R"("micro":0.000001,"neg":-0,"int":12,"quote":"a\"b\\c\u4e2d"})";

class NoticeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(json_.parse(gbk(kNotice))); }
  JsonObject json_;
};

TEST_F(NoticeTest, GetTextFollowsEveryPathForm) {
  struct Case {
    const char* path;
    const char* text;
  };
  // Null and missing members both read as empty. In "list" the nested [3,[4]] flattens to "3,4"
  // and null becomes an empty slot. Malformed paths read as empty rather than failing.
  const Case cases[] = {
      {"date.debug", "true"},
      {"da.date.debug", "true"},
      {"date['version_number']", "v1.1"},
      {"date[\"version_number\"]", "v1.1"},
      {"date['Picture_on']", "false"},
      {"date.Attributes['download_link']", "http://x/y.zip"},
      {"date.Attributes.information", "line\nnext"},
      {"date.Attributes['Check-for-updates']", "yes"},
      {"date.Attributes['Picture_output 1']", "p1"},
      {"date.Attributes[ 'Picture_output 2' ]", "p2"},
      {"date.Attributes['名字']", "值"},
      {"date.Attributes.名字", "值"},
      {"date.nothing", ""},
      {"date.missing", ""},
      {"missing.parent.deep", ""},
      {"list", "1,2.5,,s,3,4,[object Object],true"},
      {"list[0]", "1"},
      {"list[4][1][0]", "4"},
      {"list[4]['1']", "4"},
      {"list[5]", "[object Object]"},
      {"list[99]", ""},
      {"date", "[object Object]"},
      {"n", "1.5"},
      {"big", "1e+21"},
      {"small", "1e-7"},
      {"micro", "0.000001"},
      {"neg", "0"},
      {"int", "12"},
      {"quote", "a\"b\\c中"},
      {"list[", ""},
      {"list[x]", ""},
      {"date..debug", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(json_.getText(gbk(c.path)), gbk(c.text)) << c.path;
}

TEST_F(NoticeTest, TypeOfCodes) {
  struct Case {
    const char* path;
    int type;
  };
  // -1 means the path cannot be followed: the parent is missing or null, or the path is malformed.
  // 0 is null or a missing member, including one under the number "int". 1 is a boolean, 2 a
  // number, 4 an object, 5 an array and 6 a string.
  const Case cases[] = {
      {"", 4},           {"date", 4},         {"list", 5},         {"list[3]", 6},       {"n", 2},
      {"date.debug", 1}, {"date.nothing", 0}, {"date.missing", 0}, {"missing.deep", -1}, {"date.nothing.x", -1},
      {"int.x", 0},      {"list[", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(json_.typeOf(Text(c.path)), c.type) << c.path;
}

TEST_F(NoticeTest, CountsNumbersAndExistence) {
  // Only arrays have a count; the object date gives 0.
  EXPECT_EQ(json_.getCount("list"), 7);
  EXPECT_EQ(json_.getCount("date"), 0);
  EXPECT_EQ(json_.getCount("missing.x"), 0);
  // true converts to 1. A missing parent gives 0, while a missing member of an existing object
  // gives NaN.
  EXPECT_DOUBLE_EQ(json_.getNumber("n"), 1.5);
  EXPECT_DOUBLE_EQ(json_.getNumber("date.debug"), 1);
  EXPECT_DOUBLE_EQ(json_.getNumber("missing.x"), 0);
  EXPECT_TRUE(std::isnan(json_.getNumber("date.missing")));
  EXPECT_TRUE(json_.exists("date.debug"));
  EXPECT_FALSE(json_.exists("date.nothing"));
  // resolvePath rewrites the path in place to its rooted "da" form, with no dot before a bracket,
  // and returns whether the result names a value. "[0].author" fails on an object root but is
  // still rewritten.
  Text path("date.debug");
  EXPECT_TRUE(json_.resolvePath(path));
  EXPECT_EQ(path, "da.date.debug");
  path = Text("da.date.debug");
  EXPECT_TRUE(json_.resolvePath(path));
  EXPECT_EQ(path, "da.date.debug");
  path = Text("[0].author");
  EXPECT_FALSE(json_.resolvePath(path));
  EXPECT_EQ(path, "da[0].author");
  path = Text();
  EXPECT_TRUE(json_.resolvePath(path));
  EXPECT_EQ(path, "da");
}

TEST_F(NoticeTest, JsonFormsAreValidJson) {
  EXPECT_EQ(json_.getText("list", true), R"([1,2.5,null,"s",[3,[4]],{"a":1},true])");
  EXPECT_EQ(json_.getJson("quote"), gbk(R"("a\"b\\c中")"));
  EXPECT_EQ(json_.getJson("date.missing"), "");
  EXPECT_EQ(json_.getElementText(3, "list"), "s");
  EXPECT_EQ(json_.getElementText(0, "list"), "");
  EXPECT_EQ(json_.getElementText(5, "list", true), R"({"a":1})");
  // Round trip: reparsing the serialized tree gives the same serialization.
  JsonObject again;
  EXPECT_TRUE(again.parse(json_.toJson()));
  EXPECT_EQ(again.toJson(), json_.toJson());
}

TEST(JsonParse, ListingPage) {
  JsonObject json;
  // With an array at the root, a path may begin with a bracket index.
  ASSERT_TRUE(json.parse(gbk(R"([{"author":"A","url_list":"/b/1"},{"author":"B"}])")));
  EXPECT_EQ(json.getCount(""), 2);
  EXPECT_EQ(json.getText("[1].author"), "B");
  EXPECT_EQ(json.getText("[0]['url_list']"), "/b/1");
  EXPECT_EQ(json.getText("[2].author"), "");
}

TEST(JsonParse, RejectsWhatIsNotJson) {
  // "null" is refused even though it is valid JSON. After each failure the object reads as empty
  // and serializes as "null".
  const char* texts[] = {"", "{", "[1,2,]", "{'a':1}", "alert(1)", "[1] [2]", "null", "{\"a\":1}x"};
  for (const char* text : texts) {
    JsonObject json;
    ScriptError error;
    EXPECT_FALSE(json.parse(Text(text), false, &error)) << text;
    EXPECT_EQ(json.getCount(), 0) << text;
    EXPECT_EQ(json.getText("a"), "") << text;
    EXPECT_EQ(json.toJson(), "null") << text;
    if (std::string(text) != "null") {
      EXPECT_NE(error.number, 0) << text;
      EXPECT_NE(error.description.find("character"), Text::npos) << text;
    }
  }
  ScriptError error;
  JsonObject json;
  EXPECT_FALSE(json.parse(Text("[1,\n2,x]"), false, &error));
  EXPECT_EQ(error.line, 2);
  EXPECT_EQ(error.column, 3);
  // A bare number is accepted as the root, and success resets error.number to 0.
  EXPECT_TRUE(json.parse(Text("5"), false, &error));
  EXPECT_EQ(error.number, 0);
  EXPECT_EQ(json.getText(), "5");
}

TEST(JsonParse, DuplicateMembersKeepTheFirstPlaceAndTheLastValue) {
  JsonObject json;
  // A repeated key keeps the position of its first occurrence and the value of its last.
  ASSERT_TRUE(json.parse(Text(R"({"a":1,"b":2,"a":3})")));
  EXPECT_EQ(json.toJson(), R"({"a":3,"b":2})");
}

TEST(JsonParse, NestingIsBounded) {
  const std::size_t hostile = 100'000;
  JsonObject json;
  ScriptError error;
  // Nesting 100000 levels deep exceeds kMaxDepth and fails with an error, while exactly kMaxDepth
  // levels parse, and nested empty arrays read as empty text.
  EXPECT_FALSE(json.parse(Text(hostile, '[') + Text(hostile, ']'), false, &error));
  EXPECT_NE(error.number, 0);
  const std::size_t allowed = JsonObject::kMaxDepth;
  EXPECT_TRUE(json.parse(Text(allowed, '[') + Text(allowed, ']')));
  EXPECT_EQ(json.getText(), "");
}

TEST(JsonParse, LargeCollections) {
  std::string members = "{";
  for (int i = 0; i < 100'000; ++i) members += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  members += "}";
  JsonObject json;
  ASSERT_TRUE(json.parse(Text(members)));
  EXPECT_EQ(json.getText("k99999"), "99999");
  std::string elements = "[0";
  for (int i = 1; i < 1'000'000; ++i) elements += ",1";
  elements += "]";
  ASSERT_TRUE(json.parse(Text(elements)));
  EXPECT_EQ(json.getCount(), 1'000'000);
}

TEST(JsonNumbers, ScriptTextForm) {
  struct Case {
    double number;
    const char* text;
  };
  // Integers print in full below 1e21. Exponent form is used from 1e21 up and below 1e-6. -0
  // prints "0", and fractions use the shortest digits that round-trip, as with 0.1+0.2.
  const Case cases[] = {
      {12, "12"},         {1.5, "1.5"},          {1e21, "1e+21"},       {1e20, "100000000000000000000"},
      {1e-6, "0.000001"}, {1e-7, "1e-7"},        {-0.0, "0"},           {0.1 + 0.2, "0.30000000000000004"},
      {-2.5, "-2.5"},     {1.5e300, "1.5e+300"}, {123e-20, "1.23e-18"}, {NAN, "NaN"}};
  for (const Case& c : cases) EXPECT_EQ(numberToScriptText(c.number), c.text) << c.text;
}

TEST(JsonEdit, SetTextStoresDataThatSurvives) {
  JsonObject json;
  // setText stores the raw characters, and toJson escapes the backslash, double quote and CR/LF
  // but leaves the single quote alone.
  const Text value = gbk("a\\b'c\"d\r\ne中");
  ASSERT_TRUE(json.setText("x", value));
  EXPECT_EQ(json.getText("x"), value);
  EXPECT_EQ(json.toJson(), gbk(R"({"x":"a\\b'c\"d\r\ne中"})"));
  JsonObject again;
  ASSERT_TRUE(again.parse(json.toJson()));
  EXPECT_EQ(again.getText("x"), value);
  // Parsing replaces the whole tree, so x is gone.
  ASSERT_TRUE(json.parse(Text("{}")));
  EXPECT_EQ(json.getText("x"), "");
}

TEST(JsonEdit, SetTextAsJsonMergesIntoObjects) {
  JsonObject json;
  ASSERT_TRUE(json.parse(Text(R"({"o":{"a":"1","n":5,"s":{"x":1},"l":[1]}})")));
  // The true flag parses the value as JSON and merges it into the object at o. Scalars are
  // replaced, the objects under s merge, the arrays under l concatenate ([1]+[2] gives [1,2]) and
  // new members are added.
  EXPECT_TRUE(json.setText("o", Text(R"({"a":"2","n":6,"s":{"y":2},"l":[2],"new":true})"), true));
  EXPECT_EQ(json.getJson("o"), R"({"a":"2","n":6,"s":{"x":1,"y":2},"l":[1,2],"new":true})");
  EXPECT_TRUE(json.setText("v", Text("[1]"), true));
  EXPECT_EQ(json.getJson("v"), "[1]");
  // Invalid JSON, a missing parent, or script text passed to setJson all fail.
  EXPECT_FALSE(json.setText("v", Text("{bad"), true));
  EXPECT_FALSE(json.setText("missing.x", Text("1")));
  EXPECT_FALSE(json.setJson("w", Text("alert('x')")));
  EXPECT_TRUE(json.setJson("w", Text(R"({"k":[true]})")));
  EXPECT_EQ(json.getText("w.k"), "true");
}

TEST(JsonEdit, ArraysGrowShrinkAndRemove) {
  JsonObject json;
  // append creates the array when it is missing. The fourth flag inserts at the front and the
  // third parses the value as JSON, so "{" fails.
  EXPECT_TRUE(json.append(Text("x"), "list"));
  EXPECT_TRUE(json.append(Text("w'\\"), "list", false, true));
  EXPECT_TRUE(json.append(Text("{\"o\":1}"), "list", true));
  EXPECT_EQ(json.getJson("list"), R"(["w'\\","x",{"o":1}])");
  EXPECT_FALSE(json.append(Text("{"), "list", true));
  // Index 4 on three elements pads index 3 with null.
  EXPECT_TRUE(json.setElement(4, "list", Text("y")));
  EXPECT_EQ(json.getJson("list"), R"(["w'\\","x",{"o":1},null,"y"])");
  EXPECT_TRUE(json.removeElement(0, "list"));
  // -1 removes the last element.
  EXPECT_TRUE(json.removeElement(-1, "list"));
  EXPECT_EQ(json.getJson("list"), R"(["x",{"o":1},null])");
  EXPECT_FALSE(json.removeElement(0, "missing"));
  // Removing an element by path nulls it instead of shortening the array: ["x",{"o":1},null]
  // becomes ["x",null,null].
  EXPECT_TRUE(json.remove("list[1]"));
  EXPECT_EQ(json.getJson("list"), R"(["x",null,null])");
  EXPECT_TRUE(json.setNumber("n", 0.25));
  EXPECT_TRUE(json.remove("list"));
  EXPECT_EQ(json.toJson(), R"({"n":0.25})");
  EXPECT_FALSE(json.remove("a.b.c"));
  EXPECT_TRUE(json.clear());
  EXPECT_EQ(json.toJson(), "{}");
}

TEST(JsonMutators, AnswerTheStoredValuesTruthAndStoreItAllTheSame) {
  struct Case {
    const char* name;
    std::function<bool(JsonObject&)> mutate;
    bool answer;
    const char* stored;  // JSON of "v" afterwards
  };
  // The answer is the truth of the stored value, so 0, "", false and null answer false, while the
  // value is stored either way.
  const Case cases[] = {
      {"setNumber 0", [](JsonObject& j) { return j.setNumber("v", 0); }, false, "0"},
      {"setNumber 2", [](JsonObject& j) { return j.setNumber("v", 2); }, true, "2"},
      {"setText empty", [](JsonObject& j) { return j.setText("v", Text("")); }, false, R"("")"},
      {"setText x", [](JsonObject& j) { return j.setText("v", Text("x")); }, true, R"("x")"},
      {"setText JSON false", [](JsonObject& j) { return j.setText("v", Text("false"), true); }, false, "false"},
      {"setJson null", [](JsonObject& j) { return j.setJson("v", Text("null")); }, false, "null"},
      {"setJson []", [](JsonObject& j) { return j.setJson("v", Text("[]")); }, true, "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonObject json;
    EXPECT_EQ(c.mutate(json), c.answer);
    EXPECT_EQ(json.getJson("v"), c.stored);
  }
  JsonObject list;
  ASSERT_TRUE(list.parse(Text("{\"l\":[1]}")));
  // Storing JSON 0 answers false yet still replaces the element.
  EXPECT_FALSE(list.setElement(0, "l", Text("0"), true));
  EXPECT_EQ(list.getJson("l"), "[0]");
}

TEST(JsonCollections, NamesValuesAndCopies) {
  JsonObject json;
  ASSERT_TRUE(json.parse(Text(R"({"a":1,"b":{"c":"x","d":[true,null]},"e":""})")));
  // Pre-filled with "stale" to check that the vector is replaced rather than appended to. An array
  // path yields no names.
  std::vector<Text> names{Text("stale")};
  EXPECT_EQ(json.getMemberNames(names), 3);
  EXPECT_EQ(names, (std::vector<Text>{Text("a"), Text("b"), Text("e")}));
  EXPECT_EQ(json.getMemberNames(names, "b.d"), 0);
  EXPECT_TRUE(names.empty());
  std::vector<Text> values;
  // The recursive flag descends into nested containers. Without it the object member b is skipped.
  EXPECT_EQ(json.getValues(values, "", true), 4);
  EXPECT_EQ(values, (std::vector<Text>{Text("1"), Text("x"), Text("true"), Text()}));
  EXPECT_EQ(json.getValues(values), 2);
  EXPECT_EQ(values, (std::vector<Text>{Text("1"), Text()}));

  // getObject returns a detached copy, so editing part leaves json unchanged. "true," shows the
  // null element as an empty slot.
  JsonObject part = json.getObject("b");
  EXPECT_TRUE(part.setText("c", Text("changed")));
  EXPECT_EQ(json.getText("b.c"), "x");
  EXPECT_EQ(part.getText("d"), "true,");
  EXPECT_EQ(json.getElementObject(0, "b.d").toJson(), "true");
  // A missing path gives an object that serializes as "null" and reports that it does not exist.
  EXPECT_EQ(json.getObject("nothing.here").toJson(), "null");
  EXPECT_FALSE(json.getObject("nothing.here").exists());
}

TEST(JsonCollections, CopiesShareTheTreeUntilOneParses) {
  JsonObject first;
  // Both copies see the same tree until second parses new text and detaches.
  JsonObject second = first;
  EXPECT_TRUE(first.setText("a", Text("1")));
  EXPECT_EQ(second.getText("a"), "1");
  EXPECT_TRUE(second.parse(Text("[2]")));
  EXPECT_EQ(first.getText("a"), "1");
  EXPECT_EQ(second.getText("[0]"), "2");
}

TEST(JsonPaths, RootPrefixRule) {
  JsonObject json;
  // The "da." prefix is checked before member lookup, so it wins over the member named da, yet the
  // bare path "da" still reads that member.
  ASSERT_TRUE(json.parse(Text(R"({"date":{"debug":true},"da":{"x":"inner"},"x":"outer"})")));
  EXPECT_EQ(json.getText("date.debug"), "true");
  EXPECT_EQ(json.getText("da.date.debug"), "true");
  EXPECT_EQ(json.getText("da.x"), "outer");  // names an existing value from the root
  EXPECT_EQ(json.getText("da"), "[object Object]");
}

}  // namespace
}  // namespace nc
