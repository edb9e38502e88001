// The values the command line's options take, read and checked: each gives the value, or a
// failure whose reason says what is wrong with the text and which values are accepted (the
// caller puts the option's name in front with optionFailure). Pure functions; any thread.
#pragma once

#include <string>

#include "base/result.h"
#include "formats/export_format.h"

namespace nc::cli {

struct ThreadRange {
  int least = 0;  // the pool's permanent workers
  int most = 0;   // the pool's maximum
};

// "MIN:MAX", whole numbers with 1 <= MIN <= MAX <= `most`.
Result<ThreadRange> readThreadRange(const std::string& text, int most);

// A whole decimal number from `least` to `most`; `unit` ("seconds") names what it counts.
Result<long> readWholeNumber(const std::string& text, long least, long most, const std::string& unit);

// Requests a second: "N" or "N/s", a decimal number from `least` (above 0) to `most`.
Result<double> readRequestRate(const std::string& text, double least, double most);

// An absolute http:// or https:// URL with a host, as given.
Result<std::string> readHttpUrl(const std::string& text);

// A proxy as curl takes it: "[SCHEME://][USER:PASSWORD@]HOST[:PORT]", the scheme one of
// kProxySchemes (none = http); "" = no proxy.
Result<std::string> readProxyUrl(const std::string& text);
inline constexpr const char* kProxySchemes = "http, https, socks4, socks4a, socks5 or socks5h";

// An export format by its name, as exportFormatList lists them.
Result<ExportFormat> readExportFormat(const std::string& text);

// Every export format's name, "txt-utf8|epub".
std::string exportFormatList();

// A number as the messages show it: "2.5" rather than "2.500000", "1e-09".
std::string shortDecimal(double value);

// `failure` as the usage error of `option`: "--threads: <its reason>".
Status optionFailure(const std::string& option, const Status& failure);

}  // namespace nc::cli
