/*
 * Escapes a field byte by byte. Backslash, tab, line feed and carriage return get letter escapes,
 * the other bytes below 0x20 and 0x7F become \xHH, and all other bytes are copied.
 */
#include "cli/terminal_field.h"

#include <cstdio>

namespace nc::cli {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

}  // namespace

std::string escapeField(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < kFirstPrintable || byte == kDelete) {
      // Room for the backslash, the x, two hex digits and the terminator, as in \x01.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace nc::cli
