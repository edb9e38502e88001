// Conversions between JSON values and the script language's values: a value's text form as
// String() gives it, its number as Number() gives it, its truth as Boolean() gives it, and the
// shortest text form of a number. JSON text itself is read by JsonObject and written by
// json_writer. Pure functions; safe from any thread.
#pragma once

#include <boost/json/fwd.hpp>

#include <string>
#include <string_view>

#include "text/text.h"

namespace nc {

// The script language's text form of a number: 12, 1.5, 1e+21, 0.000001, 1e-7, NaN, Infinity.
Text numberToScriptText(double number);

// The number a JSON number holds, whichever of its kinds it is stored as.
double jsonNumber(const boost::json::value& number);

// Appends the UTF-8 text form of `value` (strings as they are, arrays joined by "," with null
// elements empty, objects as "[object Object]", null as nothing). Arrays nest at most as deep
// as the tree, which parsing bounds.
void appendScriptText(std::string& out, const boost::json::value& value);
std::string scriptText(const boost::json::value& value);

// The script language's numeric conversion of a string ("" and blanks are 0; junk is NaN).
double stringToNumber(std::string_view text);
// The numeric conversion of a value: null 0, booleans 0 and 1, strings and arrays through their
// text, objects NaN.
double scriptNumber(const boost::json::value& value);

// The boolean conversion: false for null, false, 0, NaN and the empty string; true otherwise.
bool scriptTruth(const boost::json::value& value);

}  // namespace nc
