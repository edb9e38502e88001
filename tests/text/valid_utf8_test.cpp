#include "text/valid_utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/code_page.h"
#include "text/utf8_decoder.h"

namespace nc {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kReplacement = "\uFFFD";

// The rule the repair must follow, spelled out with the shared decoder.
std::string decodedAndEncodedAgain(std::string_view bytes) {
  std::string out;
  utf8::decode(bytes, [&out](char32_t codePoint) { utf8::append(out, codePoint); });
  return out;
}

std::string replacements(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += kReplacement;
  return out;
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::string repaired;  // the same bytes when they are valid
};

std::vector<Utf8Case> utf8Cases() {
  return {
      {"empty", "", ""},
      {"ASCII longer than a word", "<html><body>plain ASCII text</body>", "<html><body>plain ASCII text</body>"},
      {"Chinese", "第一章 开始", "第一章 开始"},
      {"outside the basic plane", "😀𠀀", "😀𠀀"},
      {"a replacement character itself", "a\uFFFDb", "a\uFFFDb"},
      {"zero bytes are kept", std::string("a\0b"sv), std::string("a\0b"sv)},
      {"lone continuation byte", "a\x80z", "a" + replacements(1) + "z"},
      {"byte that never starts a character", "\xff\xfe", replacements(2)},
      {"overlong two-byte form", "\xc0\x80", replacements(2)},
      {"overlong three-byte form", "\xe0\x80\x80", replacements(3)},
      {"surrogate", "\xed\xa0\x80", replacements(3)},
      {"past U+10FFFF", "\xf4\x90\x80\x80", replacements(4)},
      {"lead byte F5", "\xf5\x80", replacements(2)},
      {"truncated at the end", "中\xe4\xb8", "中" + replacements(1)},
      {"truncated before ASCII",
       "\xf0\x9f\x98"
       "x",
       replacements(1) + "x"},
      {"truncated before another character", "\xe4\xb8中", replacements(1) + "中"},
      {"invalid inside an ASCII word",
       "abcd\xff"
       "efghijkl",
       "abcd" + replacements(1) + "efghijkl"},
      {"invalid right after an ASCII word", "abcdefgh\xc3", "abcdefgh" + replacements(1)},
  };
}

TEST(ValidUtf8Test, RepairsEachMaximalInvalidSubsequenceOnce) {
  for (const Utf8Case& c : utf8Cases()) {
    const bool valid = c.bytes == c.repaired;
    EXPECT_EQ(isValidUtf8(c.bytes), valid) << c.name;
    EXPECT_EQ(replaceInvalidUtf8(c.bytes), c.repaired) << c.name;
    const ValidUtf8 subject(c.bytes);
    EXPECT_EQ(subject.view(), c.repaired) << c.name;
    EXPECT_EQ(subject.repaired(), !valid) << c.name;
    // Valid bytes are used where they are; only invalid ones are copied.
    if (valid) {
      EXPECT_EQ(subject.view().data(), c.bytes.data()) << c.name;
    }
    // The repair reads the bytes as utf8ToText does.
    EXPECT_EQ(utf8ToText(subject.view()), utf8ToText(c.bytes)) << c.name;
  }
}

TEST(ValidUtf8Test, CopiesKeepTheirOwnRepairedBytes) {
  const std::string bytes = "a\xffz";
  ValidUtf8 copy(bytes);
  {
    const ValidUtf8 original(bytes);
    copy = original;
  }
  EXPECT_EQ(copy.view(), "a" + replacements(1) + "z");
}

// The check and the repair must read bytes exactly as the decoder does: bytes are valid when
// the decoder gives them back unchanged, and the repair is what it gives. Every sequence of up
// to two bytes, every three-byte one that starts with a lead byte, four-byte ones around the
// edges of the continuation range, each also behind ASCII and before a lead byte.
TEST(ValidUtf8Test, CheckAndRepairFollowTheDecoderOnShortSequences) {
  int disagreements = 0;
  auto check = [&disagreements](const std::string& sequence) {
    for (const std::string& bytes : {sequence, "abcdefg" + sequence + "\xe4"}) {
      const std::string expected = decodedAndEncodedAgain(bytes);
      if (replaceInvalidUtf8(bytes) != expected || isValidUtf8(bytes) != (expected == bytes)) {
        ++disagreements;
        ADD_FAILURE() << testing::PrintToString(bytes);
      }
    }
  };
  for (int first = 0; first < 256 && disagreements < 10; ++first) {
    check({static_cast<char>(first)});
    for (int second = 0; second < 256; ++second) {
      check({static_cast<char>(first), static_cast<char>(second)});
      if (first < 0xE0 || first > 0xF5) continue;
      for (int third = 0; third < 256; ++third) {
        check({static_cast<char>(first), static_cast<char>(second), static_cast<char>(third)});
      }
      for (int third : {0x7F, 0x80, 0xBF, 0xC0}) {
        for (int fourth : {0x7F, 0x80, 0xBF, 0xC0}) {
          check({static_cast<char>(first), static_cast<char>(second), static_cast<char>(third),
                 static_cast<char>(fourth)});
        }
      }
    }
  }
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace nc
