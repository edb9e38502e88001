/*
 * Copies JSON text in one pass with a single inside-string flag, which an unescaped quote toggles.
 * Inside a string, each escape is consumed whole, so an escaped quote never ends the string. Only
 * string contents are ever rewritten, and `mended` counts each rewrite.
 */
#include "script/json_repair.h"

namespace nc {
namespace {

constexpr char kUndecodable = '?';
constexpr std::size_t kUnicodeEscapeBytes = 6;  // \uXXXX

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the \uXXXX escape at `at`, or -1 when there is none.
int unicodeEscapeAt(std::string_view json, std::size_t at) {
  if (at + kUnicodeEscapeBytes > json.size() || json[at] != '\\' || json[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t k = at + 2; k < at + kUnicodeEscapeBytes; ++k) {
    const int digit = hexValue(json[k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHighSurrogate(int unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(int unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool isSimpleEscape(char c) {
  return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't';
}

}  // namespace

std::string repairJsonStrings(std::string_view json, std::size_t* repairs) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(json.size());
  std::size_t mended = 0;
  bool inString = false;
  for (std::size_t at = 0; at < json.size();) {
    const char c = json[at];
    if (!inString) {
      // Outside strings, only a quote changes state; every byte is copied.
      inString = c == '"';
      out += c;
      ++at;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') {
      inString = false;
      out += c;
      ++at;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
      ++mended;
      ++at;
    } else if (c != '\\') {
      out += c;
      ++at;
    } else if (at + 1 < json.size() && isSimpleEscape(json[at + 1])) {
      // Simple escapes are copied as a pair, so \" leaves the string open.
      out.append(json.substr(at, 2));
      at += 2;
    } else if (const int unit = unicodeEscapeAt(json, at); unit >= 0) {
      // When no escape follows, partner is -1, which no surrogate test accepts.
      const int partner = unicodeEscapeAt(json, at + kUnicodeEscapeBytes);
      if (isHighSurrogate(unit) && isLowSurrogate(partner)) {
        out.append(json.substr(at, 2 * kUnicodeEscapeBytes));
        at += 2 * kUnicodeEscapeBytes;
      } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
        // One "?" replaces the six-byte lone surrogate.
        out += kUndecodable;
        ++mended;
        at += kUnicodeEscapeBytes;
      } else {
        out.append(json.substr(at, kUnicodeEscapeBytes));
        at += kUnicodeEscapeBytes;
      }
    } else {
      // An unknown escape, or a \u without its digits: the backslash and the letter after it go.
      out += kUndecodable;
      ++mended;
      at += at + 1 < json.size() && json[at + 1] != '"' ? 2 : 1;
    }
  }
  if (repairs != nullptr) *repairs = mended;
  return out;
}

}  // namespace nc
