// The path language of JsonObject: member-access expressions below the root variable "da".
//
// A path is a run of steps: ".name" (an identifier up to the next "." or "["), "[12]" (a
// decimal index) and "['name']" or "[\"name\"]" (a quoted name, a backslash taking the next
// byte as it is; blanks allowed inside the brackets). Walking a path through a tree tells a
// value, a missing member or element (undefined), or a step below something that has no
// members at all (failed), as the script language tells them apart. Paths here are UTF-8.
// Pure functions; a tree is read and changed by one thread at a time.
#pragma once

#include <boost/json/fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace nc {

inline constexpr std::string_view kJsonRootName = "da";
// The furthest past its end an array may be grown to take a value.
inline constexpr std::size_t kMaxJsonArrayPadding = 1'000'000;

// One step of a path: a member name or an element index.
struct JsonPathStep {
  bool isIndex = false;
  std::string name;
  std::size_t index = 0;

  // The member name this step reads in an object ("12" for the index 12).
  std::string key() const;
};
using JsonPath = std::vector<JsonPathStep>;

// Where a path leads.
struct JsonPlace {
  enum Kind {
    kFailed,     // a step below null, or below a place that is missing itself
    kUndefined,  // a missing member or element, or a member of a string, number or boolean
    kValue,
  };
  Kind kind = kFailed;
  boost::json::value* value = nullptr;  // only for kValue

  // Nothing there, or null.
  bool isNullish() const;
};

// The steps of `text`; a failure for a malformed path. The empty text is the empty path.
Result<JsonPath> parseJsonPath(std::string_view text);

// The steps `path` names below `root`: a path that starts with the root name and names an
// existing, non-null value as written is taken so; any other path is read as if the root name
// stood before it ("a.b" as "da.a.b", "[0]" as "da[0]").
Result<JsonPath> resolveJsonPath(boost::json::value& root, std::string_view path);

// True when `path` starts with the root name and, read as written, names a non-null value.
bool namesRootedValue(boost::json::value& root, std::string_view path);

JsonPlace childPlace(boost::json::value& parent, const JsonPathStep& step);
JsonPlace walkJsonPath(boost::json::value& root, const JsonPath& path);

// The place where a value can be stored at `path`: the root, a member of an object (made when
// missing) or an element of an array (grown with nulls up to it, at most kMaxJsonArrayPadding
// past its end). Null when the path is malformed or its parent is missing or not a container.
boost::json::value* storagePlace(boost::json::value& root, std::string_view path);

// The element `index` of `array` to store a value in, the array grown with nulls up to it; null
// when it lies more than kMaxJsonArrayPadding past the end.
boost::json::value* elementToStore(boost::json::array& array, std::size_t index);

}  // namespace nc
