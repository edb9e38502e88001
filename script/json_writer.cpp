/*
 * Writes a boost::json tree as compact text. appendJson recurses through arrays and objects in
 * their stored order. Strings and keys go through appendJsonString, and every number goes through
 * numberToScriptText, so integers and doubles share one text form.
 */
#include "script/json_writer.h"

#include <boost/json.hpp>

#include <cmath>
#include <string_view>

#include "script/json_script_value.h"

namespace nc {
namespace json = boost::json;
namespace {

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto byte = static_cast<unsigned char>(text[at]);
    // The common control characters take their short escapes, and continue skips the generic
    // handling below.
    switch (byte) {
      case '"':
        out.append("\\\"");
        continue;
      case '\\':
        out.append("\\\\");
        continue;
      case '\b':
        out.append("\\b");
        continue;
      case '\t':
        out.append("\\t");
        continue;
      case '\n':
        out.append("\\n");
        continue;
      case '\f':
        out.append("\\f");
        continue;
      case '\r':
        out.append("\\r");
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      out.append("\\u00");
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    } else if (byte == 0xE2 && at + 2 < text.size() && text[at + 1] == '\x80' &&
               (text[at + 2] == '\xA8' || text[at + 2] == '\xA9')) {
      out.append(text[at + 2] == '\xA8' ? "\\u2028" : "\\u2029");  // line and paragraph separators
      at += 2;
    } else {
      // All other bytes, including the rest of multi-byte UTF-8, are copied unchanged.
      out.push_back(static_cast<char>(byte));
    }
  }
  out.push_back('"');
}

// Compact JSON with numbers in the script language's form (non-finite numbers as null).
void appendJson(std::string& out, const json::value& value) {
  switch (value.kind()) {
    case json::kind::null:
      out.append("null");
      break;
    case json::kind::bool_:
      out.append(value.get_bool() ? "true" : "false");
      break;
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_: {
      double number = jsonNumber(value);
      // NaN and the infinities have no JSON form and become null. 1e21 is written "1e+21".
      out.append(std::isfinite(number) ? numberToScriptText(number).str() : std::string("null"));
      break;
    }
    case json::kind::string:
      appendJsonString(out, value.get_string());
      break;
    case json::kind::array: {
      out.push_back('[');
      bool first = true;
      for (const json::value& element : value.get_array()) {
        if (!first) out.push_back(',');
        first = false;
        appendJson(out, element);
      }
      out.push_back(']');
      break;
    }
    case json::kind::object: {
      out.push_back('{');
      bool first = true;
      for (const json::key_value_pair& member : value.get_object()) {
        if (!first) out.push_back(',');
        first = false;
        // Keys are escaped just as string values are.
        appendJsonString(out, member.key());
        out.push_back(':');
        appendJson(out, member.value());
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

std::string writeJson(const json::value& value) {
  std::string out;
  appendJson(out, value);
  return out;
}

}  // namespace nc
