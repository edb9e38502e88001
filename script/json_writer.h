// The writer of JSON text for JsonObject: compact JSON (no blanks), numbers in the script
// language's text form, non-finite numbers as null, and strings escaped as the script language
// escapes them (control characters, DEL and the line and paragraph separators U+2028 and U+2029
// as \u escapes). UTF-8 in and out. Pure; safe from any thread.
#pragma once

#include <boost/json/fwd.hpp>

#include <string>

namespace nc {

std::string writeJson(const boost::json::value& value);

}  // namespace nc
