/*
 * Keeps one Boost.JSON tree in a shared State and answers path queries on it, converting
 * code-page-936 text to UTF-8 on the way in and back again on the way out. Readers resolve the
 * path with State::find and branch on the JsonPlace kind it returns. Writers either merge into an
 * existing object (setText with JSON) or overwrite the slot that State::slot gives. parse swaps in
 * a new State, which is what detaches a copy; every other mutator changes the shared tree in
 * place, so copies see the change.
 */
#include "script/json_object.h"

#include <boost/json.hpp>

#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "script/json_path.h"
#include "script/json_writer.h"
#include "text/code_page.h"

namespace nc {
namespace json = boost::json;

namespace {

// The number reported in ScriptError for any text that does not parse.
constexpr int kSyntaxErrorNumber = 1002;

// Parses UTF-8 JSON text with the nesting bound; on failure fills `error` when given.
std::optional<json::value> parseJson(std::string_view utf8, ScriptError* error) {
  json::parse_options options;
  options.max_depth = JsonObject::kMaxDepth;
  json::parser parser(json::storage_ptr(), options);
  json::error_code code;
  // write reads the whole buffer and returns how many bytes it used. On an error that count is
  // where reading stopped, and the line, column and character position below are derived from it.
  std::size_t used = parser.write(utf8.data(), utf8.size(), code);
  if (!code) {
    // release throws when no complete value was parsed; that case is reported as incomplete input,
    // with the same position reporting as a syntax error.
    try {
      json::value value = parser.release();
      if (error != nullptr) *error = ScriptError();
      return value;
    } catch (const std::exception&) {
      code = json::error::incomplete;
    }
  }
  if (error != nullptr) {
    *error = ScriptError();
    error->number = kSyntaxErrorNumber;
    error->source = Text("JSON");
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t at = 0; at < used && at < utf8.size(); ++at) {
      if (utf8[at] == '\n') {
        ++line;
        lineStart = at + 1;
      }
    }
    error->line = line;
    error->column = static_cast<int>(used - lineStart) + 1;
    error->description =
        Text("Syntax error at character " + std::to_string(used + 1) + " (line " + std::to_string(error->line) +
             ", column " + std::to_string(error->column) + "): " + code.message());
  }
  return std::nullopt;
}

// Merges `source` into the object `target` member by member: objects merge, arrays take the
// source's elements at their end, anything else is replaced.
void extend(json::value& target, const json::value& source, int depth) {
  // Two arrays concatenate, which is also how an array member merges into an array member of the
  // same name.
  if (target.is_array() && source.is_array()) {
    for (const json::value& element : source.get_array()) target.get_array().push_back(element);
    return;
  }
  // When the source is not an object (setText given an array or a scalar for an object), the
  // target is replaced whole. Past kMaxDepth, the value is also replaced rather than merged
  // further.
  if (!target.is_object() || !source.is_object() || depth > JsonObject::kMaxDepth) {
    target = source;
    return;
  }
  json::object& object = target.get_object();
  for (const json::key_value_pair& member : source.get_object()) {
    json::value* existing = object.if_contains(member.key());
    // Only an existing object or array member is merged into; a missing or scalar member is
    // overwritten. An object member that receives an array, or the reverse, is replaced inside the
    // recursive call.
    if (existing != nullptr && (existing->is_object() || existing->is_array())) {
      extend(*existing, member.value(), depth + 1);
    } else {
      object[member.key()] = member.value();
    }
  }
}

std::optional<json::value> valueFrom(const Text& value, bool valueIsJson) {
  // Without valueIsJson the text becomes a JSON string as it stands. With it, text that does not
  // parse gives nullopt, which every mutator turns into false.
  if (!valueIsJson) return json::value(json::string(textToUtf8(value)));
  return parseJson(textToUtf8(value), nullptr);
}

Text toJsonText(const json::value& value) {
  return utf8ToText(writeJson(value));
}

}  // namespace

struct JsonObject::State {
  json::value tree = json::object();

  // The steps of a code-page-936 path below the root (see resolveJsonPath).
  Result<JsonPath> resolve(std::string_view path) { return resolveJsonPath(tree, textToUtf8(Text(path))); }

  // Where a code-page-936 path leads; failed for a malformed path.
  JsonPlace find(std::string_view path) {
    Result<JsonPath> steps = resolve(path);
    // A malformed path yields a default JsonPlace, which the callers treat as a failed look-up.
    return steps.isOk() ? walkJsonPath(tree, *steps) : JsonPlace{};
  }

  // The place a value can be stored at (see storagePlace); null when there is none.
  json::value* slot(std::string_view path) { return storagePlace(tree, textToUtf8(Text(path))); }
};

JsonObject::JsonObject() : state_(std::make_shared<State>()) {}
JsonObject::~JsonObject() = default;
JsonObject::JsonObject(const JsonObject&) = default;
JsonObject& JsonObject::operator=(const JsonObject&) = default;

Text JsonObject::rootName() const {
  return Text(kJsonRootName);
}

bool JsonObject::parse(const Text& text, bool /*direct*/, ScriptError* error) {
  // A fresh State is made before parsing, so copies that shared the old tree keep it untouched.
  // After a failed parse the tree is null, not {}.
  state_ = std::make_shared<State>();
  std::optional<json::value> value = parseJson(textToUtf8(text), error);
  state_->tree = value ? std::move(*value) : json::value();
  // Text that parses to null also returns false, as a syntax error does; only the error number (0
  // here) tells the two apart.
  return !state_->tree.is_null();
}

bool JsonObject::clear() {
  state_->tree = json::object();
  return true;
}

Text JsonObject::toJson() const {
  return toJsonText(state_->tree);
}

bool JsonObject::resolvePath(Text& path) const {
  // found is taken from the path before it is rewritten.
  const bool found = !state_->find(path).isNullish();
  // A path that namesRootedValue accepts keeps its form. Otherwise the root name is put in front,
  // with "." unless the path starts with a bracket: "x.y" becomes "da.x.y", "[3]" becomes "da[3]",
  // and an empty path becomes "da".
  if (!namesRootedValue(state_->tree, textToUtf8(path))) {
    if (path.empty()) {
      path = Text(kJsonRootName);
    } else {
      path = Text(kJsonRootName) + Text(path.front() == '[' ? "" : ".") + path;
    }
  }
  return found;
}

bool JsonObject::exists(TextRef path) const {
  return !state_->find(path).isNullish();
}

int JsonObject::typeOf(TextRef path) const {
  JsonPlace found = state_->find(path);
  // A bad path and a nullish place (missing or null) are sorted out before the switch, so
  // found.value is only dereferenced when it points at a value.
  if (found.kind == JsonPlace::kFailed) return kTypeFailed;
  if (found.isNullish()) return kTypeNull;
  switch (found.value->kind()) {
    case json::kind::bool_:
      return kTypeBoolean;
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_:
      return kTypeNumber;
    case json::kind::object:
      return kTypeObject;
    case json::kind::array:
      return kTypeArray;
    case json::kind::string:
      return kTypeString;
    case json::kind::null:
      break;
  }
  return kTypeNull;
}

Text JsonObject::getText(TextRef path, bool asJson) const {
  JsonPlace found = state_->find(path);
  if (found.kind != JsonPlace::kValue) return {};
  if (asJson) return toJsonText(*found.value);
  return utf8ToText(scriptText(*found.value));
}

int JsonObject::getCount(TextRef path) const {
  JsonPlace found = state_->find(path);
  return (found.kind == JsonPlace::kValue && found.value->is_array())
             ? static_cast<int>(found.value->get_array().size())
             : 0;
}

double JsonObject::getNumber(TextRef path) const {
  JsonPlace found = state_->find(path);
  // A malformed path reads as 0 and a missing value as NaN; every other place is converted by
  // scriptNumber.
  if (found.kind == JsonPlace::kFailed) return 0;
  if (found.kind == JsonPlace::kUndefined) return NAN;
  return scriptNumber(*found.value);
}

Text JsonObject::getJson(TextRef path) const {
  JsonPlace found = state_->find(path);
  return found.kind == JsonPlace::kValue ? toJsonText(*found.value) : Text();
}

int JsonObject::getMemberNames(std::vector<Text>& names, TextRef path) const {
  names.clear();
  JsonPlace found = state_->find(path);
  if (found.kind != JsonPlace::kValue || !found.value->is_object()) return 0;
  for (const json::key_value_pair& member : found.value->get_object()) names.push_back(utf8ToText(member.key()));
  return static_cast<int>(names.size());
}

int JsonObject::getValues(std::vector<Text>& values, TextRef path, bool recursive) const {
  values.clear();
  JsonPlace found = state_->find(path);
  if (found.kind != JsonPlace::kValue) return 0;
  // Depth-first in enumeration order with an explicit stack of (container, next position).
  struct Level {
    const json::value* container;
    std::size_t next;
  };
  // The walk keeps a stack of (container, next index) instead of recursing, so deep trees do not
  // deepen the call stack. A scalar at the path is neither object nor array, so its level pops at
  // once and no values are returned.
  std::vector<Level> stack{{found.value, 0}};
  while (!stack.empty()) {
    // level refers into stack and is only used before the push_back below, which may reallocate
    // the vector.
    Level& level = stack.back();
    const json::value* item = nullptr;
    if (level.container->is_object()) {
      const json::object& object = level.container->get_object();
      if (level.next < object.size()) item = &(object.begin() + level.next)->value();
    } else if (level.container->is_array()) {
      const json::array& array = level.container->get_array();
      if (level.next < array.size()) item = &array[level.next];
    }
    if (item == nullptr) {
      stack.pop_back();
      continue;
    }
    ++level.next;
    // Without recursive, nested objects and arrays are skipped, not descended; nulls are always
    // skipped.
    if (item->is_object() || item->is_array()) {
      if (recursive) stack.push_back({item, 0});
    } else if (!item->is_null()) {
      values.push_back(utf8ToText(scriptText(*item)));
    }
  }
  return static_cast<int>(values.size());
}

JsonObject JsonObject::getObject(TextRef path) const {
  JsonObject copy;
  JsonPlace found = state_->find(path);
  // The copy holds its own deep copy of the value, so changes to it never reach this tree. A bad
  // path or a missing value gives a null tree.
  copy.state_->tree = found.kind == JsonPlace::kValue ? *found.value : json::value();
  return copy;
}

JsonObject JsonObject::getElementObject(int index, TextRef path) const {
  JsonObject copy;
  copy.state_->tree = json::value();
  JsonPlace found = state_->find(path);
  // Negative indexes are rejected before the size_t cast, which would otherwise turn -1 into a
  // huge position.
  if (index >= 0 && found.kind == JsonPlace::kValue) {
    JsonPlace element = childPlace(*found.value, JsonPathStep{true, {}, static_cast<std::size_t>(index)});
    if (element.kind == JsonPlace::kValue) copy.state_->tree = *element.value;
  }
  return copy;
}

Text JsonObject::getElementText(int index, TextRef path, bool asJson) const {
  JsonPlace found = state_->find(path);
  if (index < 0 || found.kind != JsonPlace::kValue) return {};
  JsonPlace element = childPlace(*found.value, JsonPathStep{true, {}, static_cast<std::size_t>(index)});
  if (element.kind != JsonPlace::kValue) return {};
  if (asJson) return toJsonText(*element.value);
  // Without asJson a non-string element gives empty text, unlike getText, which converts numbers
  // and booleans to text.
  return element.value->is_string() ? utf8ToText(element.value->get_string()) : Text();
}

bool JsonObject::setText(TextRef path, const Text& value, bool valueIsJson) {
  // With valueIsJson an empty value is taken as {}, so it merges nothing into an object or stores
  // an empty object.
  std::optional<json::value> parsed = valueFrom(valueIsJson && value.empty() ? Text("{}") : value, valueIsJson);
  if (!parsed) return false;
  JsonPlace found = state_->find(path);
  // JSON given for a path that holds an object is merged into it by extend and answers true. Every
  // other case overwrites the slot.
  if (valueIsJson && found.kind == JsonPlace::kValue && found.value->is_object()) {
    extend(*found.value, *parsed, 0);
    return true;  // the merged object
  }
  json::value* target = state_->slot(path);
  if (target == nullptr) return false;
  *target = std::move(*parsed);
  return scriptTruth(*target);
}

bool JsonObject::setJson(TextRef path, const Text& jsonText) {
  std::optional<json::value> parsed = parseJson(textToUtf8(jsonText), nullptr);
  if (!parsed) return false;
  json::value* target = state_->slot(path);
  if (target == nullptr) return false;
  *target = std::move(*parsed);
  return scriptTruth(*target);
}

bool JsonObject::append(const Text& value, TextRef path, bool valueIsJson, bool atFront) {
  std::optional<json::value> parsed = valueFrom(value, valueIsJson);
  if (!parsed) return false;
  json::value* target = state_->slot(path);
  if (target == nullptr) return false;
  // Any value at the slot that is not an array is replaced by an empty array first, so append
  // drops whatever was stored there.
  if (!target->is_array()) *target = json::array();
  json::array& array = target->get_array();
  if (atFront) {
    array.insert(array.begin(), std::move(*parsed));
  } else {
    array.push_back(std::move(*parsed));
  }
  return true;
}

bool JsonObject::setElement(int index, TextRef path, const Text& value, bool valueIsJson) {
  std::optional<json::value> parsed = valueFrom(value, valueIsJson);
  if (!parsed || index < 0) return false;
  JsonPlace found = state_->find(path);
  if (found.kind != JsonPlace::kValue) return false;
  json::value& container = *found.value;
  auto position = static_cast<std::size_t>(index);
  if (container.is_object()) {
    // On an object the index becomes a member name: index 3 writes member "3", adding it when
    // missing.
    json::value& element = container.get_object()[std::to_string(position)];
    element = std::move(*parsed);
    return scriptTruth(element);
  }
  if (!container.is_array()) return false;
  json::value* element = elementToStore(container.get_array(), position);
  // A null from elementToStore means the array cannot take a value at that position.
  if (element == nullptr) return false;
  *element = std::move(*parsed);
  return scriptTruth(*element);
}

bool JsonObject::removeElement(int index, TextRef path) {
  JsonPlace found = state_->find(path);
  if (found.kind != JsonPlace::kValue || !found.value->is_array()) return false;
  json::array& array = found.value->get_array();
  // A negative index counts from the end. With 4 elements, -1 gives 3 and removes the last one,
  // while -9 gives -5, which is clamped to 0 and removes the first. An index at or past the end
  // removes nothing but still answers true.
  long long position = index < 0 ? static_cast<long long>(array.size()) + index : index;  // from the end
  if (position < 0) position = 0;
  if (static_cast<std::size_t>(position) < array.size()) array.erase(array.begin() + position);
  return true;
}

bool JsonObject::remove(TextRef path) {
  Result<JsonPath> steps = state_->resolve(path);
  if (!steps.isOk() || steps->empty()) return false;  // the root itself cannot be removed
  // The path is split into the parent's steps and the last step, so that the last one can be taken
  // out of its parent.
  const JsonPathStep last = std::move(steps->back());
  steps->pop_back();
  const JsonPlace parent = walkJsonPath(state_->tree, *steps);
  if (parent.isNullish()) return false;
  if (parent.value->is_object()) {
    // The last step is erased by name. A missing member erases nothing, and true is returned
    // either way, also when the parent is a scalar.
    parent.value->get_object().erase(last.key());
  } else if (parent.value->is_array()) {
    JsonPlace element = childPlace(*parent.value, last);
    if (element.kind == JsonPlace::kValue) *element.value = nullptr;  // leaves a hole, as delete does
  }
  return true;
}

bool JsonObject::setNumber(TextRef path, double number) {
  json::value* target = state_->slot(path);
  if (target == nullptr) return false;
  *target = number;
  return scriptTruth(*target);
}

}  // namespace nc
