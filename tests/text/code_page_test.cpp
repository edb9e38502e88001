/*
 * Checks conversions between code page 936 Text, UTF-8 and two-byte little-endian wide buffers
 * held in ByteSet. Non-empty wide results end with one zero unit, and every conversion stops at
 * the first zero byte or unit. A character the target code page cannot hold becomes a question
 * mark, and invalid UTF-8 gives question marks as the cases below lay out.
 */
#include "text/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace nc {
namespace {

using namespace std::string_literals;

// Empty Text gives an empty buffer with no lone terminator. "ab" becomes each byte followed by a
// zero byte, and then two more zero bytes as the terminating unit.
TEST(CodePageTest, TextToWideAppendsOneTerminatingUnit) {
  EXPECT_EQ(textToWide(Text()), "");
  EXPECT_EQ(textToWide(Text("ab")), ByteSet("a\0b\0\0\0"s));
  EXPECT_EQ(textToWide(Text("\xD6\xD0")), ByteSet("\x2D\x4E\0\0"s));  // 中 = U+4E2D
}

// "a\0b" stops at the zero, so only "a" and its terminator come out. A leading zero gives an empty
// result with no terminator, just as empty input does.
TEST(CodePageTest, NothingAfterTheFirstZeroIsConverted) {
  EXPECT_EQ(multiByteToWide("a\0b"s, kCodePage936), ByteSet("a\0\0\0"s));
  EXPECT_EQ(multiByteToWide("\0ab"s, kCodePage936), "");
  EXPECT_EQ(utf8ToText("x\0y"s), "x");
  EXPECT_EQ(wideToText(ByteSet("a\0\0\0b\0"s)), "a");
}

// wideToText reads a buffer the same way with or without its terminator. wideToMultiByte also
// accepts an unterminated unit and yields three UTF-8 bytes for it.
TEST(CodePageTest, WideToTextIgnoresTheTerminator) {
  EXPECT_EQ(wideToText(ByteSet("a\0b\0\0\0"s)), "ab");
  EXPECT_EQ(wideToText(ByteSet("a\0b\0"s)), "ab");
  EXPECT_EQ(wideToText(ByteSet()), "");
  EXPECT_EQ(wideToMultiByte(ByteSet("\x2D\x4E"s), kCodePageUtf8), "\xE4\xB8\xAD");
}

// A character outside code page 936 turns into "?" rather than being dropped, and a whole
// four-byte UTF-8 sequence gives a single "?".
TEST(CodePageTest, Utf8ToTextConvertsIntoCodePage936) {
  struct Case {
    std::string utf8;
    std::string text;
  };
  const Case cases[] = {
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},  // 中文
      {"plain ASCII", "plain ASCII"},
      {"\xE2\x82\xAC", "\x80"},      // euro sign, code page 936 byte 80
      {"\xF0\x9F\x98\x80", "?"},     // emoji: not in code page 936
      {"\xE3\x80\x80", "\xA1\xA1"},  // ideographic space
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToText(c.utf8), Text(c.text)) << c.utf8;
}

// A truncated sequence followed by ASCII yields one "?" and keeps the ASCII byte. Overlong,
// surrogate and out-of-range forms give one "?" for each byte.
TEST(CodePageTest, InvalidUtf8GivesOneQuestionMarkPerInvalidSequence) {
  struct Case {
    std::string utf8;
    std::string text;
  };
  const Case cases[] = {
      {"a\xFF"
       "b",
       "a?b"},
      {"\xE4\xB8", "?"},  // truncated three-byte sequence
      {"\xE4\xB8"
       "a",
       "?a"},
      {"\xC0\xAF", "??"},            // overlong form: two invalid bytes
      {"\xED\xA0\x80", "???"},       // encoded surrogate
      {"\x80\x80", "??"},            // lone continuation bytes
      {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToText(c.utf8), Text(c.text)) << c.text;
}

// Feeding code page 936 bytes where UTF-8 is expected gives one "?" per byte here, so mixing up
// the two encodings shows plainly.
TEST(CodePageTest, ChineseInCodePage936IsNotUtf8) {
  EXPECT_EQ(utf8ToText("\xD6\xD0\xCE\xC4"), "????");
}

// The round trip only holds for characters code page 936 can represent.
TEST(CodePageTest, TextAndUtf8RoundTrip) {
  const std::string utf8 = "\xE7\xAC\xAC\x31\xE7\xAB\xA0 title";  // 第1章 title
  EXPECT_EQ(textToUtf8(utf8ToText(utf8)), utf8);
  EXPECT_EQ(textToUtf8(Text()), "");
  EXPECT_EQ(textToUtf8(Text("a\xFF")), "a\xEF\xBF\xBD");  // invalid code page 936 byte
}

// A lone high surrogate becomes "?" and the unit after it still converts. A valid pair counts as
// one character, so it gives one "?", not two.
TEST(CodePageTest, LoneSurrogatesBecomeQuestionMarks) {
  EXPECT_EQ(wideToText(ByteSet("\x00\xD8"
                               "a\0"s)),
            "?a");
  EXPECT_EQ(wideToText(ByteSet("\x3D\xD8\x00\xDE"s)), "?");  // U+1F600 as a pair: one character
}

// Null and empty input both give an empty buffer without a terminator. Any non-empty input keeps
// its terminator.
TEST(CodePageTest, BstrToWideCopiesTheTerminator) {
  EXPECT_EQ(bstrToWide(nullptr), "");
  EXPECT_EQ(bstrToWide(u""), "");
  EXPECT_EQ(bstrToWide(u"ab"), ByteSet("a\0b\0\0\0"s));
}

// 10000 characters means 30000 UTF-8 bytes against 20000 code page bytes. A chunk boundary that
// split a character would show up here as a "?" or a changed byte.
TEST(CodePageTest, LongInputsSpanSeveralConversionChunks) {
  std::string utf8;
  std::string text;
  for (int i = 0; i < 10000; ++i) {
    utf8 += "\xE4\xB8\xAD";
    text += "\xD6\xD0";
  }
  EXPECT_EQ(utf8ToText(utf8), Text(text));
  EXPECT_EQ(textToUtf8(Text(text)), utf8);
}

}  // namespace
}  // namespace nc
