/*
 * Turns option texts into checked values, each either the value or a failure that quotes the text
 * and names what is accepted. The numeric readers go through std::from_chars, which must consume
 * the whole text, so trailing characters are refused. The URL and proxy readers inspect the text's
 * structure and hand back the text itself unchanged when it passes. optionFailure prefixes a
 * reason with the option's name for the caller.
 */
#include "cli/option_values.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "web/url_parts.h"

namespace nc::cli {
namespace {

// The whole text as a decimal number without sign or blanks.
std::optional<long> digitsOnly(const std::string& text) {
  if (text.empty()) return std::nullopt;
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  // from_chars accepts a leading minus, so "-0" would parse as 0; the first-character test refuses
  // it. It takes no '+' or blanks, and an overflowing number comes back as an error and is
  // refused.
  if (failure != std::errc() || stop != end || text[0] == '-') return std::nullopt;
  return value;
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

std::string shortDecimal(double value) {
  char text[32];
  // %g keeps six significant digits and drops trailing zeros: 2.5 gives "2.5", 0.000000001 gives
  // "1e-09".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

Result<ThreadRange> readThreadRange(const std::string& text, int most) {
  const std::string accepted = "MIN:MAX with whole numbers 1 <= MIN <= MAX <= " + std::to_string(most);
  const std::size_t colon = text.find(':');
  // With no colon, substr(0, npos) is the whole text, but the missing colon fails the check below.
  // For "3:8" least is 3 and greatest 8; "3:8:9" fails because "8:9" is not digits; ":5" fails on
  // the empty half.
  const std::optional<long> least = digitsOnly(text.substr(0, colon));
  const std::optional<long> greatest =
      colon == std::string::npos ? std::optional<long>() : digitsOnly(text.substr(colon + 1));
  if (colon == std::string::npos || !least || !greatest) return Status::failure(quoted(text) + " is not " + accepted);
  // With most = 16, "0:4" and "2:20" fail here, while "9:4" passes this test and fails the
  // ordering test next.
  if (*least < 1 || *greatest < 1 || *least > most || *greatest > most) {
    return Status::failure(quoted(text) + ": thread counts go from 1 to " + std::to_string(most) + " (" + accepted +
                           ")");
  }
  if (*least > *greatest)
    return Status::failure(quoted(text) + ": the minimum is above the maximum (" + accepted + ")");
  // Both casts fit, since each value is between 1 and `most`, an int.
  return ThreadRange{static_cast<int>(*least), static_cast<int>(*greatest)};
}

Result<long> readWholeNumber(const std::string& text, long least, long most, const std::string& unit) {
  const std::optional<long> value = digitsOnly(text);
  if (!value || *value < least || *value > most) {
    return Status::failure(quoted(text) + " is not a whole number of " + unit + " from " + std::to_string(least) +
                           " to " + std::to_string(most));
  }
  return *value;
}

Result<double> readRequestRate(const std::string& text, double least, double most) {
  std::string number = text;
  // The size test keeps "/s" alone from becoming the empty string; "5/s" becomes "5".
  if (number.size() > 2 && number.ends_with("/s")) number.resize(number.size() - 2);
  double value = 0;
  const char* end = number.data() + number.size();
  // On a parse failure from_chars leaves `value` at 0, and the failure test then refuses it
  // regardless of the range. The general format it reads also accepts exponents such as "1e1".
  const auto [stop, failure] = std::from_chars(number.data(), end, value);
  // The comparisons are false for NaN, so NaN is refused with the rest.
  const bool inRange = value >= least && value <= most;
  if (number.empty() || failure != std::errc() || stop != end || !inRange) {
    return Status::failure(quoted(text) + " is not a rate of requests a second from " + shortDecimal(least) + " to " +
                           shortDecimal(most) + " (\"N\" or \"N/s\")");
  }
  return value;
}

Result<std::string> readHttpUrl(const std::string& text) {
  const bool http = text.starts_with("http://") || text.starts_with("https://");
  // Both the scheme prefix, matched case-sensitively, and a successful parse by parseHttpUrl are
  // needed; the text is returned as given.
  if (!http || !parseHttpUrl(text).valid()) return Status::failure(quoted(text) + " is not an http(s) URL");
  return text;
}

Result<std::string> readProxyUrl(const std::string& text) {
  // The empty text means no proxy and is accepted as it is.
  if (text.empty()) return text;
  static constexpr std::array<std::string_view, 6> kSchemes = {"http",    "https",  "socks4",
                                                               "socks4a", "socks5", "socks5h"};
  const std::size_t separator = text.find("://");
  std::string scheme = separator == std::string::npos ? "http" : text.substr(0, separator);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (std::find(kSchemes.begin(), kSchemes.end(), scheme) == kSchemes.end()) {
    return Status::failure(quoted(text) + ": \"" + scheme + "\" is not a proxy scheme: use " + kProxySchemes);
  }
  std::string_view place(text);
  if (separator != std::string::npos) place.remove_prefix(separator + 3);
  place = place.substr(0, place.find('/'));
  if (const std::size_t at = place.rfind('@'); at != std::string_view::npos) place.remove_prefix(at + 1);
  if (place.empty() || place.front() == ':') return Status::failure(quoted(text) + " names no proxy host");
  return text;
}

Result<ExportFormat> readExportFormat(const std::string& text) {
  const std::optional<ExportFormat> format = exportFormatNamed(text);
  if (!format) return Status::failure(quoted(text) + " is not a format: use " + exportFormatList());
  return *format;
}

std::string exportFormatList() {
  std::string names;
  // Names joined by '|' with none before the first: "txt-utf8|epub".
  for (const std::string_view name : exportFormatNames()) names += (names.empty() ? "" : "|") + std::string(name);
  return names;
}

Status optionFailure(const std::string& option, const Status& failure) {
  return Status::failure(option + ": " + failure.reason());
}

}  // namespace nc::cli
