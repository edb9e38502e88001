/*
 * Converts boost::json values to the script language's text, number and truth. Numbers become text
 * through numberToScriptText, which appendScriptText and the JSON writer both use. Strings and
 * arrays become numbers through stringToNumber, arrays after first being turned to text by
 * scriptText.
 */
#include "script/json_script_value.h"

#include <boost/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace nc {
namespace json = boost::json;
namespace {

// A number whose decimal point sits after at most this many digits is written without exponent.
constexpr int kMostPlainIntegerDigits = 21;
// A number below 1 is written without exponent while at most this many zeros follow the point
// before its first digit (0.000001 is, 1e-7 is not).
constexpr int kMostZerosAfterPoint = 5;

}  // namespace

Text numberToScriptText(double number) {
  if (std::isnan(number)) return Text("NaN");
  if (std::isinf(number)) return Text(number < 0 ? "-Infinity" : "Infinity");
  // Negative zero also compares equal here and prints "0".
  if (number == 0) return Text("0");
  char buffer[64];
  // Without a precision, to_chars gives the shortest digits that read back to the same double:
  // 1234.5 gives "1.2345e+03".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::string out;
  if (scientific.front() == '-') {
    out.push_back('-');
    scientific.remove_prefix(1);
  }
  std::size_t exponentAt = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, exponentAt)) {
    if (c != '.') digits.push_back(c);
  }
  // atoi accepts the sign, so "+03" gives 3.
  int exponent = std::atoi(std::string(scientific.substr(exponentAt + 1)).c_str());
  const int k = static_cast<int>(digits.size());
  // For 1234.5, digits is "12345" (k=5) and the exponent is 3, so n=4.
  const int n = exponent + 1;  // the decimal point sits after n digits
  // 1.5e3 has digits "15" and n=4, giving "1500". 1e21 has n=22 and falls through to exponent
  // form, giving "1e+21".
  if (k <= n && n <= kMostPlainIntegerDigits) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= kMostPlainIntegerDigits) {
    out += digits.substr(0, static_cast<std::size_t>(n));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(n));
  } else if (-n <= kMostZerosAfterPoint && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    // 1.5e-7 gives digits "15" and is written "1.5e-7", with no leading zero in the exponent.
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out.push_back('e');
    out.push_back(n - 1 < 0 ? '-' : '+');
    out += std::to_string(std::abs(n - 1));
  }
  return Text(std::move(out));
}

double jsonNumber(const json::value& value) {
  if (value.is_double()) return value.get_double();
  if (value.is_int64()) return static_cast<double>(value.get_int64());
  // Callers pass numbers only; after the two other kinds, what remains is uint64.
  return static_cast<double>(value.get_uint64());
}

void appendScriptText(std::string& out, const json::value& value) {
  switch (value.kind()) {
    case json::kind::string:
      out.append(value.get_string().data(), value.get_string().size());
      break;
    case json::kind::bool_:
      out.append(value.get_bool() ? "true" : "false");
      break;
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_:
      out.append(numberToScriptText(jsonNumber(value)));
      break;
    case json::kind::object:
      out.append("[object Object]");
      break;
    // Nested arrays flatten: [1,null,[2,3]] gives "1,,2,3".
    case json::kind::array: {
      bool first = true;
      for (const json::value& element : value.get_array()) {
        if (!first) out.push_back(',');
        first = false;
        if (!element.is_null()) appendScriptText(out, element);
      }
      break;
    }
    case json::kind::null:
      break;
  }
}

std::string scriptText(const json::value& value) {
  std::string text;
  appendScriptText(text, value);
  return text;
}

double stringToNumber(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return 0;
  std::string_view body = text;
  bool negative = false;
  // The sign is kept out of `body`, so the checks below see the text after it.
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body == "Infinity") return negative ? -HUGE_VAL : HUGE_VAL;
  // Hex is read only when the trimmed text itself starts with "0x": "0x1F" is 31, but "-0x10"
  // reaches the character check and is NaN.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint64_t number = 0;
    auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), number, 16);
    return (error == std::errc() && end == text.data() + text.size()) ? static_cast<double>(number) : NAN;
  }
  // This filter keeps out the words and hex forms that strtod would accept, such as "inf" and
  // "nan".
  if (body.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return NAN;
  // strtod needs a NUL-terminated string, and the view may not end in one.
  std::string copy(text);
  char* end = nullptr;
  double number = std::strtod(copy.c_str(), &end);
  // Text must be read to its end: "1.2.3" stops at the second point and "." reads nothing, so both
  // are NaN.
  return (end == copy.c_str() + copy.size()) ? number : NAN;
}

double scriptNumber(const json::value& value) {
  switch (value.kind()) {
    case json::kind::null:
      return 0;
    case json::kind::bool_:
      return value.get_bool() ? 1 : 0;
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_:
      return jsonNumber(value);
    case json::kind::string:
      return stringToNumber(value.get_string());
    case json::kind::array:
      // [] becomes "" and then 0, [5] becomes 5, and [1,2] becomes "1,2" and then NaN.
      return stringToNumber(scriptText(value));
    case json::kind::object:
      break;
  }
  return NAN;
}

bool scriptTruth(const json::value& value) {
  switch (value.kind()) {
    case json::kind::null:
      return false;
    case json::kind::bool_:
      return value.get_bool();
    case json::kind::int64:
      return value.get_int64() != 0;
    case json::kind::uint64:
      return value.get_uint64() != 0;
    case json::kind::double_:
      // Both 0 and -0 compare equal to 0, so both are false, and so is NaN.
      return value.get_double() != 0 && !std::isnan(value.get_double());
    case json::kind::string:
      return !value.get_string().empty();
    case json::kind::array:
    case json::kind::object:
      return true;
  }
  return true;
}

}  // namespace nc
