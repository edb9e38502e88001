/*
 * Converts between code page 936 Text, UTF-16LE wide ByteSets and UTF-8, using a std::u16string of
 * UTF-16 units in between: each conversion cuts its input at the first zero byte or unit where it
 * must, decodes the input to units, then encodes the units to the target. Code page 936 goes
 * through the cp936 tables and UTF-8 through the utf8 decoder. Only charsetToText uses iconv,
 * which decodes a named character set to UTF-16LE before the result is encoded to code page 936.
 * UTF-8 to Text skips the units and goes straight through cp936::utf8ToCp936.
 */
#include "text/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <string>

#include "text/cp936_table.h"
#include "text/iconv_handle.h"
#include "text/utf8_decoder.h"

namespace nc {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;
constexpr char kDefaultCharacter = '?';
// Size of the stack buffer each iconv call writes into; a longer output is gathered over several
// calls.
constexpr std::size_t kChunkBytes = 4096;

// One iconv descriptor per thread and direction, opened on first use.
std::string_view upToZeroByte(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

// The wide units before the first zero unit; an odd trailing byte is ignored.
std::u16string unitsUpToZero(std::string_view wide) {
  std::u16string units;
  units.reserve(wide.size() / 2);
  // Bytes are read as little-endian pairs, so 0x41 0x00 gives unit 0x0041.
  for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
    auto unit =
        static_cast<char16_t>(static_cast<unsigned char>(wide[i]) | (static_cast<unsigned char>(wide[i + 1]) << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return units;
}

// An empty unit string gives an empty ByteSet rather than a lone terminator; otherwise each unit
// is two bytes, low byte first, followed by two zero bytes.
ByteSet unitsToTerminatedWide(const std::u16string& units) {
  if (units.empty()) return {};
  ByteSet wide;
  wide.reserve(units.size() * 2 + 2);
  for (char16_t unit : units) {
    wide.push_back(static_cast<char>(unit & 0xFF));
    wide.push_back(static_cast<char>(unit >> 8));
  }
  wide.append(2, '\0');
  return wide;
}

// Code points from 0x10000 up become a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, which
// gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
void appendCodePoint(std::u16string& units, char32_t codePoint) {
  if (codePoint < 0x10000) {
    units.push_back(static_cast<char16_t>(codePoint));
  } else {
    codePoint -= 0x10000;
    units.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    units.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
  }
}

std::u16string utf8ToUnits(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  utf8::decode(bytes, [&units](char32_t codePoint) { appendCodePoint(units, codePoint); });
  return units;
}

// UTF-8 straight to code page 936; zero bytes are skipped (a Text holds none).
Text utf8BytesToText(std::string_view bytes) {
  return Text(cp936::utf8ToCp936(bytes));
}

// Encodes UTF-16 units as UTF-8; a lone surrogate gives a replacement character.
std::string unitsToUtf8(const std::u16string& units) {
  std::string out;
  out.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t unit = units[i];
    // A high surrogate followed by a low one is combined and both are consumed: 0xD83D, 0xDE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      utf8::append(out, kReplacementCharacter);
    } else {
      utf8::append(out, unit);
    }
  }
  return out;
}

// Runs `handle` over `input`; `onInvalid` is told how many input bytes an invalid
// sequence at the current position spans and appends its substitute to the output.
template <typename OnInvalid>
std::string convertWithIconv(const IconvHandle& handle, std::string_view input, OnInvalid onInvalid) {
  // The handle is reset first so that no shift state is left over from an earlier conversion; an
  // invalid handle gives empty output.
  std::string output;
  if (!handle.valid()) return output;
  handle.reset();
  output.reserve(input.size() * 2);
  char buffer[kChunkBytes];
  auto* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t result = iconv(handle.get(), &in, &inLeft, &out, &outLeft);
    // errno is saved before output.append runs, because the append may change it.
    int error = errno;
    output.append(buffer, static_cast<std::size_t>(out - buffer));
    // Any result other than (size_t)-1 means all input was converted.
    if (result != static_cast<std::size_t>(-1)) break;
    // E2BIG only means the buffer filled; it has already been flushed to output, so iconv is
    // called again from where it stopped.
    if (error == E2BIG) continue;
    // EILSEQ or EINVAL: an invalid or incomplete sequence at `in`.
    std::size_t skipped = onInvalid(std::string_view(in, inLeft), output);
    in += skipped;
    inLeft -= skipped;
    // The reset drops any partial shift state, so decoding restarts cleanly at the byte after the
    // skipped ones.
    handle.reset();
  }
  return output;
}

// Decoding error handler: one invalid byte becomes one replacement character.
std::size_t skipByteAsReplacement(std::string_view, std::string& out) {
  // The substitute is U+FFFD written low byte first, to match the UTF-16LE output.
  out.push_back(static_cast<char>(kReplacementCharacter & 0xFF));
  out.push_back(static_cast<char>(kReplacementCharacter >> 8));
  return 1;
}

std::u16string cp936ToUnits(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  // decodeNext always advances `at` by one or two bytes, so the loop ends and every byte is
  // consumed.
  for (std::size_t at = 0; at < bytes.size();) units.push_back(cp936::decodeNext(bytes, at));
  return units;
}

std::string unitsToCp936(const std::u16string& units) {
  std::string out;
  out.reserve(units.size() * 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A character outside the basic plane (a pair) or a lone surrogate: one "?".
      if (unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) ++i;
      out.push_back(kDefaultCharacter);
      continue;
    }
    cp936::appendEncoded(out, unit);
  }
  return out;
}

std::u16string multiByteToUnits(std::string_view bytes, int codePage) {
  std::string_view source = upToZeroByte(bytes);
  // Any code page other than 65001 is decoded as code page 936.
  return codePage == kCodePageUtf8 ? utf8ToUnits(source) : cp936ToUnits(source);
}

}  // namespace

// Example: "AB" in either code page gives 41 00 42 00 00 00, six bytes; empty input, or input
// starting with a zero byte, gives an empty ByteSet.
ByteSet multiByteToWide(std::string_view bytes, int codePage) {
  return unitsToTerminatedWide(multiByteToUnits(bytes, codePage));
}

ByteSet textToWide(const Text& text) {
  return multiByteToWide(text.view(), kCodePage936);
}

ByteSet wideToMultiByte(const ByteSet& wide, int codePage) {
  std::u16string units = unitsUpToZero(wide.view());
  if (units.empty()) return {};
  return ByteSet(codePage == kCodePageUtf8 ? unitsToUtf8(units) : unitsToCp936(units));
}

Text wideToText(const ByteSet& wide) {
  std::u16string units = unitsUpToZero(wide.view());
  return Text(units.empty() ? std::string() : unitsToCp936(units));
}

// The input is cut at the first zero byte, like the other multibyte inputs; utf8ToCp936 alone
// would only drop zero bytes and keep converting what follows.
Text utf8ToText(std::string_view utf8) {
  return utf8BytesToText(upToZeroByte(utf8));
}

std::string textToUtf8(const Text& text) {
  return cp936::toUtf8(text.view());
}

Result<Text> charsetToText(std::string_view bytes, std::string_view charset) {
  std::string name(charset);
  std::string lower;
  // Only the UTF-8 check uses the lowercased name; iconv receives the name as given.
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower == "utf-8" || lower == "utf8") return utf8BytesToText(bytes);
  const Status unknown = Status::failure("unknown character set \"" + name + "\"");
  // A slash would let the name carry iconv suffixes such as //TRANSLIT or //IGNORE, which change
  // how errors are handled, so such names are refused.
  if (name.empty() || name.find('/') != std::string::npos) return unknown;  // no iconv suffixes
  IconvHandle decoder("UTF-16LE", name.c_str());
  if (!decoder.valid()) return unknown;
  // Decoding into UTF-16LE and encoding with the shared tables turns characters that code page 936
  // lacks into "?" instead of an iconv failure.
  std::string wide = convertWithIconv(decoder, bytes, skipByteAsReplacement);
  std::u16string units;
  units.reserve(wide.size() / 2);
  for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
    auto unit =
        static_cast<char16_t>(static_cast<unsigned char>(wide[i]) | (static_cast<unsigned char>(wide[i + 1]) << 8));
    if (unit != 0) units.push_back(unit);  // a Text holds no zero byte
  }
  return units.empty() ? Text() : Text(unitsToCp936(units));
}

ByteSet bstrToWide(const char16_t* wide) {
  if (wide == nullptr || *wide == 0) return {};
  // The std::u16string constructor reads units up to the first zero unit; a null pointer or an
  // empty string gives an empty ByteSet with no terminator.
  return unitsToTerminatedWide(std::u16string(wide));
}

}  // namespace nc
