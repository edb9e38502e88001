/*
 * Turns member-access path text into steps, follows those steps through a boost::json tree, and
 * finds where a value can be stored. parseJsonPath splits the text into JsonPathStep records.
 * resolveJsonPath decides whether a leading root name belongs to the path. walkJsonPath applies
 * childPlace step by step and tells a value, a missing place (undefined) or a step below nothing
 * (failed). storagePlace walks every step but the last, then creates the last member or grows the
 * array. Index steps read objects by their decimal name, and digit names index arrays.
 */
#include "script/json_path.h"

#include <boost/json.hpp>

#include <charconv>
#include <optional>
#include <utility>

namespace nc {
namespace json = boost::json;
namespace {

// The byte is reported 1-based: a fault at offset 0 reads "byte 1".
Status malformed(std::string_view text, std::size_t at) {
  return Status::failure("malformed path at byte " + std::to_string(at + 1) + ": " + std::string(text));
}

void skipSpaces(std::string_view text, std::size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
}

// Reads the quoted name that starts at `at` (on the quote) into `name`; false when it is not closed.
bool readQuotedName(std::string_view text, std::size_t& at, std::string& name) {
  // Precondition: `at` is on the opening quote. A backslash makes the next byte literal, so
  // ['a\'b'] names a'b.
  const char quote = text[at++];
  while (at < text.size() && text[at] != quote) {
    if (text[at] == '\\' && at + 1 < text.size()) ++at;
    name.push_back(text[at++]);
  }
  // The loop ran out of text before the closing quote.
  if (at >= text.size()) return false;
  ++at;
  return true;
}

// Reads a "[...]" step; `at` is just after the "[".
bool readBracketStep(std::string_view text, std::size_t& at, JsonPathStep& step) {
  skipSpaces(text, at);
  if (at >= text.size()) return false;
  if (text[at] == '\'' || text[at] == '"') {
    if (!readQuotedName(text, at, step.name)) return false;
  } else {
    // from_chars on an unsigned index takes digits only, so [-1] and [+1] fail, [007] is 7, and an
    // index too large for size_t fails.
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), step.index);
    if (error != std::errc() || end == text.data() + at) return false;
    at = static_cast<std::size_t>(end - text.data());
    step.isIndex = true;
  }
  skipSpaces(text, at);
  // Blanks may come before the closing bracket, so "[ 3 ]" is index 3.
  if (at >= text.size() || text[at] != ']') return false;
  ++at;
  return true;
}

// A member name that is an array index ("0", "12"; no sign, no leading zero).
std::optional<std::size_t> indexName(std::string_view name) {
  // "0" and "12" are indices; "", "01" and "-1" are not, so ".01" never reaches an array element.
  if (name.empty() || (name.size() > 1 && name[0] == '0')) return std::nullopt;
  std::size_t index = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), index);
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return index;
}

std::optional<std::size_t> elementIndex(const JsonPathStep& step) {
  // ".3", "['3']" and "[3]" all reach element 3 of an array.
  return step.isIndex ? std::optional(step.index) : indexName(step.name);
}

}  // namespace

std::string JsonPathStep::key() const {
  return isIndex ? std::to_string(index) : name;
}

bool JsonPlace::isNullish() const {
  return kind != kValue || value->is_null();
}

Result<JsonPath> parseJsonPath(std::string_view text) {
  JsonPath path;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t stepStart = at;
    JsonPathStep step;
    if (text[at] == '.') {
      // A dotted name runs to the next "." or "[", so ".a.b[0]" gives a, b, 0. Blanks and quotes
      // stay in the name.
      std::size_t end = text.find_first_of(".[", at + 1);
      if (end == std::string_view::npos) end = text.size();
      step.name = std::string(text.substr(at + 1, end - at - 1));
      // ".." or a trailing "." leaves an empty name and fails at that dot.
      if (step.name.empty()) return malformed(text, stepStart);
      at = end;
    } else if (text[at] == '[') {
      ++at;
      if (!readBracketStep(text, at, step)) return malformed(text, stepStart);
    } else {
      // Every step must start with "." or "[": "a.b" fails at byte 1. resolveJsonPath adds the
      // leading dot.
      return malformed(text, stepStart);
    }
    path.push_back(std::move(step));
  }
  return path;
}

bool namesRootedValue(json::value& root, std::string_view path) {
  // The test is on the text alone: "data.x" passes it, but its rest "ta.x" fails to parse, so the
  // result is false.
  if (!path.starts_with(kJsonRootName)) return false;
  const Result<JsonPath> rooted = parseJsonPath(path.substr(kJsonRootName.size()));
  return rooted.isOk() && !walkJsonPath(root, *rooted).isNullish();
}

Result<JsonPath> resolveJsonPath(json::value& root, std::string_view path) {
  // Reading "da.x" as ".x" happens only when root.x exists and is not null. Otherwise "da.x"
  // becomes ".da.x", which reaches a member literally named "da".
  if (namesRootedValue(root, path)) return parseJsonPath(path.substr(kJsonRootName.size()));
  // The empty path stays empty and names the root, and "[0]" already starts with a step.
  if (path.empty() || path.front() == '[') return parseJsonPath(path);
  return parseJsonPath("." + std::string(path));
}

JsonPlace childPlace(json::value& parent, const JsonPathStep& step) {
  if (parent.is_object()) {
    json::value* member = parent.get_object().if_contains(step.key());
    return member ? JsonPlace{JsonPlace::kValue, member} : JsonPlace{JsonPlace::kUndefined, nullptr};
  }
  if (parent.is_array()) {
    std::optional<std::size_t> index = elementIndex(step);
    json::array& array = parent.get_array();
    if (index && *index < array.size()) return {JsonPlace::kValue, &array[*index]};
    return {JsonPlace::kUndefined, nullptr};
  }
  // Null is the one scalar whose members are failed rather than undefined.
  if (parent.is_null()) return {JsonPlace::kFailed, nullptr};
  return {JsonPlace::kUndefined, nullptr};  // a member of a string, number or boolean
}

JsonPlace walkJsonPath(json::value& root, const JsonPath& path) {
  JsonPlace place{JsonPlace::kValue, &root};
  for (const JsonPathStep& step : path) {
    // Once a place is not a value, any further step fails: in {} the path ".a" is undefined, but
    // ".a.b" is failed.
    if (place.kind != JsonPlace::kValue) return {JsonPlace::kFailed, nullptr};
    place = childPlace(*place.value, step);
  }
  return place;
}

json::value* elementToStore(json::array& array, std::size_t index) {
  // With 3 elements, index 1,000,003 is accepted and 1,000,004 is not. resize fills the gap with
  // nulls.
  if (index > array.size() + kMaxJsonArrayPadding) return nullptr;
  if (index >= array.size()) array.resize(index + 1);
  return &array[index];
}

json::value* storagePlace(json::value& root, std::string_view path) {
  Result<JsonPath> steps = resolveJsonPath(root, path);
  if (!steps.isOk()) return nullptr;
  // The empty path stores into the root itself.
  if (steps->empty()) return &root;
  const JsonPathStep last = std::move(steps->back());
  steps->pop_back();
  const JsonPlace parent = walkJsonPath(root, *steps);
  if (parent.kind != JsonPlace::kValue) return nullptr;
  // operator[] inserts a null member when the key is missing, so the caller gets a slot to fill.
  if (parent.value->is_object()) return &parent.value->get_object()[last.key()];
  if (!parent.value->is_array()) return nullptr;
  const std::optional<std::size_t> index = elementIndex(last);
  // A name that is not an index, such as ".x" on an array, has nowhere to go.
  return index ? elementToStore(parent.value->get_array(), *index) : nullptr;
}

}  // namespace nc
