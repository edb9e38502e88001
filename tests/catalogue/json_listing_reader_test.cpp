// Reading a JSON listing by a profile's rows path and member names: nested rows, pieces that are
// not strings, elements that are not objects, bad strings, the bound on rows and broken pages.
#include "catalogue/json_listing_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nc {
namespace {

const JsonListing kNested{"data.list", "href", "name", "writer", ""};

std::vector<std::string> rowTexts(const JsonListingRows& read) {
  std::vector<std::string> texts;
  for (const JsonListingRow& row : read.rows)
    texts.push_back(row.link + "|" + row.title + "|" + row.author + "|" + row.intro);
  return texts;
}

TEST(JsonListingReaderTest, ReadsTheRowsAtThePathByMemberName) {
  const struct {
    std::string json;
    std::vector<std::string> rows;
    bool cut;
    std::size_t mended;
  } cases[] = {
      // Members elsewhere of the same names, and a second array at the path, are not rows.
      {R"({"list":[{"href":"x"}],"data":{"total":2,"list":[{"href":"/b/1","name":"书一","writer":"甲","intro":"i"},)"
       R"({"name":"书二","href":"/b/2","extra":{"href":"no"}}],"list":[{"href":"/b/3"}]}})",
       {"/b/1|书一|甲|", "/b/2|书二||"},
       false,
       0},
      // Numbers and booleans as sent; null, objects and arrays read as nothing.
      {R"({"data":{"list":[{"href":"/b/1","name":12.50,"writer":true},{"href":null,"name":{"a":1},"writer":[1]}]}})",
       {"/b/1|12.50|true|", "|||"},
       false,
       0},
      // An element that is not an object is a row without pieces.
      {R"({"data":{"list":[3,"s",[{"href":"/b/9"}],{"href":"/b/1"}]}})", {"|||", "|||", "|||", "/b/1|||"}, false, 0},
      // A bad escape and bytes that are not UTF-8 cost only their string.
      {"{\"data\":{\"list\":[{\"href\":\"/b/1\",\"name\":\"a\\qb\",\"writer\":\"c\xff"
       "d\"}]}}",
       {"/b/1|a?b|c?d|"},
       false,
       2},
      // Characters past the Basic Multilingual Plane, raw (four UTF-8 bytes) or as an escaped
      // surrogate pair in either case, are sound text: no string is bad.
      {"{\"data\":{\"list\":[{\"href\":\"/b/1\",\"name\":\"笑\xF0\x9F\x98\x80\",\"writer\":\"\\ud83d\\ude00\"},"
       "{\"href\":\"/b/"
       "2\",\"name\":\"\\uD83D\\uDE00\\ud840\\udc00\",\"writer\":\"\xF0\xA0\x80\x80\xF4\x8F\xBF\xBF\"}]}}",
       {"/b/1|笑😀|😀|", "/b/2|😀𠀀|𠀀\xF4\x8F\xBF\xBF|"},
       false,
       0},
      // No array at the path, or no JSON at all: no rows.
      {R"({"data":{"list":{"href":"/b/1"}}})", {}, false, 0},
      {R"([{"href":"/b/1"}])", {}, false, 0},
      {"<html>not json</html>", {}, false, 0},
      // Rows read before a syntax error are kept; the one it broke is not.
      {R"({"data":{"list":[{"href":"/b/1"},{"href":"/b/2","name":)", {"/b/1|||"}, false, 0},
      // Past the bound, the rest is left out unread, broken or not.
      {R"({"data":{"list":[{"href":"/b/1"},{"href":"/b/2"},{"href":"/b/3"},{"href":"/b/4"},{"href":"/b/5"},{"href":)",
       {"/b/1|||", "/b/2|||", "/b/3|||", "/b/4|||"},
       true,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const JsonListingRows read = readJsonListing(c.json, kNested, 4);
    EXPECT_EQ(rowTexts(read), c.rows);
    EXPECT_EQ(read.cut, c.cut);
    EXPECT_EQ(read.stringsMended, c.mended);
  }
}

TEST(JsonListingReaderTest, AnEmptyRowsPathReadsTheDocumentAsTheArray) {
  const JsonListing bundled{"", "url_list", "articlename", "author", "intro"};
  const JsonListingRows read =
      readJsonListing(R"([{"url_list":"/b/1/","articlename":"书","author":"人","intro":"简介 \"1\""}])", bundled, 10);
  EXPECT_EQ(rowTexts(read), std::vector<std::string>{"/b/1/|书|人|简介 \"1\""});
  EXPECT_TRUE(readJsonListing(R"({"list":[{"url_list":"/b/1/"}]})", bundled, 10).rows.empty());
}

// A page of a million elements costs what one of the bound does: the parse stops there.
TEST(JsonListingReaderTest, AHugeArrayIsReadOnlyUpToTheBound) {
  std::string json = "[";
  for (int element = 0; element < 1000000; ++element) json += "{},";
  json += "{}]";
  const JsonListingRows read = readJsonListing(json, {"", "url", "", "", ""}, 5);
  EXPECT_EQ(read.rows.size(), 5u);
  EXPECT_TRUE(read.cut);
}

}  // namespace
}  // namespace nc
