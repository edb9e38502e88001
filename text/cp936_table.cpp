/*
 * Keeps two lookup tables between code page 936 byte pairs and UTF-16 units and uses them to
 * decode and encode single characters and to convert whole strings to and from UTF-8. The tables
 * are built once, on first use, by asking iconv to decode every candidate lead and trail pair.
 * They live in one static object reached only through tables(), so no caller has to set anything
 * up first. When iconv cannot open CP936, the tables hold only ASCII and the euro byte: every
 * double-byte sequence then decodes to the replacement unit, and other characters encode as "?".
 */
#include "text/cp936_table.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "text/utf8_decoder.h"

namespace nc::cp936 {
namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFE;
constexpr unsigned char kEuroByte = 0x80;
constexpr char16_t kEuroUnit = 0x20AC;

// decoded has one row of 256 entries per lead byte and is indexed by the raw trail byte, so no
// trail offset is needed; lead 0xB0 with trail 0xA1 lands at 47 * 256 + 161 = 12193. encoded
// covers every 16-bit unit, so any char16_t indexes it without a range check.
struct Tables {
  // (lead - 0x81) * 256 + trail -> unit; 0 = no character.
  std::array<char16_t, (kLastLead - kFirstLead + 1) * 256> decoded{};
  // unit -> bytes: below 0x100 one byte, otherwise lead * 256 + trail; 0 = none.
  std::array<std::uint16_t, 0x10000> encoded{};
};

std::unique_ptr<Tables> buildTables() {
  auto fill = std::make_unique<Tables>();
  {
    // Byte 0 is left out so that encoded[0] keeps meaning "none"; ASCII units map to themselves.
    for (unsigned byte = 1; byte < 0x80; ++byte) fill->encoded[byte] = static_cast<std::uint16_t>(byte);
    fill->encoded[kEuroUnit] = kEuroByte;
    iconv_t decoder = iconv_open("UTF-16LE", "CP936");
    if (decoder != reinterpret_cast<iconv_t>(-1)) {
      for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
        for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
          if (trail == 0x7F) continue;
          char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
          char out[8];
          char* inPointer = in;
          char* outPointer = out;
          std::size_t inLeft = 2;
          std::size_t outLeft = sizeof out;
          // Resetting before each pair keeps a failed conversion's state from affecting the next
          // one.
          iconv(decoder, nullptr, nullptr, nullptr, nullptr);
          // A pair is kept only when iconv turns it into exactly two bytes, one UTF-16 unit;
          // failures and anything longer are skipped.
          if (iconv(decoder, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1) ||
              outPointer - out != 2) {
            continue;
          }
          auto unit =
              static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
          fill->decoded[(lead - kFirstLead) * 256 + trail] = unit;
          // Leads and trails run upward, so when several pairs decode to the same unit, the lowest
          // pair becomes its encoding; ASCII and the euro unit, filled in earlier, keep their
          // single byte.
          if (fill->encoded[unit] == 0) fill->encoded[unit] = static_cast<std::uint16_t>(lead * 256 + trail);
        }
      }
      iconv_close(decoder);
    }
  }
  return fill;
}

const Tables& tables() {
  static const std::unique_ptr<Tables> built = buildTables();  // thread-safe, built once
  return *built;
}

}  // namespace

// Requires at < text.size(). A lead byte whose next byte is missing or forms no known pair gives
// the replacement unit and advances one byte only, so the following byte is decoded on its own
// next time.
char16_t decodeNext(std::string_view text, std::size_t& at) {
  auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) {
    ++at;
    return byte;
  }
  if (byte == kEuroByte) {
    ++at;
    return kEuroUnit;
  }
  if (byte >= kFirstLead && byte <= kLastLead && at + 1 < text.size()) {
    char16_t unit = tables().decoded[(byte - kFirstLead) * 256 + static_cast<unsigned char>(text[at + 1])];
    if (unit != 0) {
      at += 2;
      return unit;
    }
  }
  ++at;
  return kReplacementUnit;
}

// Units below 0x80, zero included, are written as one byte; the only single-byte table entry
// reached after that is the euro unit 0x20AC, written as 0x80.
void appendEncoded(std::string& out, char16_t unit) {
  if (unit < 0x80) {
    out.push_back(static_cast<char>(unit));
    return;
  }
  std::uint16_t bytes = tables().encoded[unit];
  if (bytes == 0) {
    out.push_back('?');
  } else if (bytes < 0x100) {
    out.push_back(static_cast<char>(bytes));
  } else {
    // Double-byte entries hold the lead in the high byte, which is written first.
    out.push_back(static_cast<char>(bytes >> 8));
    out.push_back(static_cast<char>(bytes & 0xFF));
  }
}

std::string toUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  std::size_t at = 0;
  while (at < text.size()) {
    // ASCII runs are copied whole; conversion stops at the first zero byte.
    std::size_t run = at;
    while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80 && text[run] != 0) ++run;
    out.append(text.data() + at, run - at);
    if (run == text.size() || text[run] == 0) break;
    at = run;
    char16_t unit = decodeNext(text, at);
    // Every unit here is at least 0x80 and below 0x10000, so two or three UTF-8 bytes always
    // suffice; a surrogate cannot be encoded alone, so it becomes the replacement unit.
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = kReplacementUnit;
    if (unit < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
      out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
      // Example: 0x20AC gives 0xE0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2C, that is E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
      out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
  }
  return out;
}

std::string utf8ToCp936(std::string_view utf8) {
  const Tables& codes = tables();
  // No code point takes more bytes in code page 936 than in UTF-8 (two for two or three, one
  // "?" for four or for each invalid byte), so the output is written into room made once.
  std::string out(utf8.size(), '\0');
  char* const begin = out.data();
  char* to = begin;
  auto put = [&codes, &to](char32_t codePoint) {
    // Code points above the 16-bit range have no entry and become "?".
    const std::uint16_t bytes = codePoint < 0x10000 ? codes.encoded[codePoint] : 0;
    if (bytes == 0) {
      *to++ = '?';
    } else if (bytes < 0x100) {
      *to++ = static_cast<char>(bytes);
    } else {
      *to++ = static_cast<char>(bytes >> 8);
      *to++ = static_cast<char>(bytes & 0xFF);
    }
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  std::size_t at = 0;
  while (at < size) {
    const unsigned char lead = bytes[at];
    if (lead < 0x80) {
      if (lead != 0) *to++ = static_cast<char>(lead);  // zero bytes are dropped
      ++at;
      continue;
    }
    // The common case, a well-formed three-byte sequence (every CJK character), inline.
    if (lead >= 0xE1 && lead <= 0xEC && at + 2 < size && (bytes[at + 1] & 0xC0) == 0x80 &&
        (bytes[at + 2] & 0xC0) == 0x80) {
      put(static_cast<char32_t>(((lead & 0x0F) << 12) | ((bytes[at + 1] & 0x3F) << 6) | (bytes[at + 2] & 0x3F)));
      at += 3;
      continue;
    }
    // Everything else up to the next ASCII byte, by the shared decoder.
    std::size_t end = at;
    while (end < size && bytes[end] >= 0x80) ++end;
    // Only bytes of 0x80 and above are passed, so a truncated sequence ends at the next ASCII byte
    // and cannot swallow it.
    utf8::decode(utf8.substr(at, end - at), put);
    at = end;
  }
  // The string is trimmed from the room made up front to what was actually written.
  out.resize(static_cast<std::size_t>(to - begin));
  return out;
}

}  // namespace nc::cp936
