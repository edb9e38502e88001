/*
 * Checks documentText on each class of input. Characters an XML document can hold come back
 * unchanged, markup characters included, since escaping is left for later. CR LF and lone CR
 * become LF, and anything else is turned into replacement characters.
 */
#include "formats/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace nc {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(XmlTextTest, KeepsEveryCharacterADocumentCanHoldAndReplacesTheRest) {
  const std::string r = kReplacement;
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // The NUL is appended separately because a literal one would end the string. A cut-off
  // three-byte sequence gives one replacement, while C0 and AF are each invalid alone and give
  // two, and a surrogate's three bytes give three.
  const Case cases[] = {
      {"markup characters are text, escaped later", "<a href=\"x\">&amp;'</a>", "<a href=\"x\">&amp;'</a>"},
      {"emoji, joiners and CJK Extension B", "😀👨‍👩‍👧𠀀𪚥𫠝",
       "😀👨‍👩‍👧𠀀𪚥𫠝"},
      {"the last code points of the planes XML allows", "\xEF\xBF\xBD\xF4\x8F\xBF\xBD", "\xEF\xBF\xBD\xF4\x8F\xBF\xBD"},
      {"tab and line feed", "a\tb\nc", "a\tb\nc"},
      {"CR LF and CR alone read as LF", "a\r\nb\rc\r\r\n", "a\nb\nc\n\n"},
      {"control characters", std::string("a\x01\x08\x0B\x0C\x1F", 6) + std::string(1, '\0') + "b",
       "a" + r + r + r + r + r + r + "b"},
      {"DEL and the C1 controls", "\x7F\xC2\x80\xC2\x85\xC2\x9F\xC2\xA0", r + r + r + r + "\xC2\xA0"},
      {"noncharacters", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xB7\x90\xEF\xB7\xAF\xF0\x9F\xBF\xBE\xF4\x8F\xBF\xBF",
       r + r + r + r + r + r},
      {"invalid UTF-8: one replacement per maximal invalid sequence",
       "a\xFF"
       "b\xE4\xB8"
       "c\xC0\xAF",
       "a" + r + "b" + r + "c" + r + r},
      {"an encoded surrogate", "\xED\xA0\x80", r + r + r},
  };
  for (const Case& c : cases) EXPECT_EQ(documentText(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace nc
