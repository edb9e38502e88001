/*
 * Reads a toml++ table into the program's values one key at a time and keeps the first failure,
 * with its line, in a shared TomlReading. Each TomlTableReader remembers the keys it was asked
 * for, so refuseOthers() can name the first key nobody asked about; it must come after every
 * lookup of its table. Once a failure is kept, later lookups find nothing and later failures are
 * dropped. Child readers for tables and arrays of tables share that TomlReading and build dotted
 * paths such as "a.b[2].c"; lines seen are noted by path so lineOf can fall back to the nearest
 * known ancestor.
 */
#include "site/toml_table_reader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace nc {
namespace {

// "a string", "an integer", ... for the messages.
std::string kindOf(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a number with a fraction";
    case toml::node_type::boolean:
      return "true or false";
    // The remaining node types are reported as dates or times.
    default:
      return "a date or time";
  }
}

std::string joined(const std::vector<std::string_view>& names, std::string_view separator) {
  std::string text;
  // A separator goes before every name but the first: {"a", "b"} with ", " gives "a, b".
  for (std::string_view name : names) text += (text.empty() ? "" : std::string(separator)) + std::string(name);
  return text;
}

}  // namespace

void TomlReading::fail(std::size_t line, const std::string& path, const std::string& what) {
  // Only the first failure is kept.
  if (failed()) return;
  const std::string where = line > 0 ? "line " + std::to_string(line) + ": " : std::string();
  first_ = Status::failure(where + path + ": " + what);
}

std::size_t TomlReading::lineOf(std::string path) const {
  while (!path.empty()) {
    if (const auto found = lines_.find(path); found != lines_.end()) return found->second;
    // Walks up: "a.b[2].c" tries "a.b[2]", then "a.b", then "a"; 0 when none was noted.
    const std::size_t cut = path.find_last_of(".[");
    path.resize(cut == std::string::npos ? 0 : cut);
  }
  return 0;
}

TomlTableReader::TomlTableReader(TomlReading& reading, const toml::table* table, std::string path, std::size_t line)
    : reading_(reading), table_(table), path_(std::move(path)), line_(line) {
  // An absent table notes no line, and neither does the root, whose path is empty.
  if (table_ != nullptr && !path_.empty()) reading_.noteLine(path_, line_);
}

std::string TomlTableReader::pathOf(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

const toml::node* TomlTableReader::find(std::string_view key) {
  // Recorded before any check, so an absent optional key, or one asked after a failure, is never
  // called unknown by refuseOthers.
  asked_.emplace_back(key);
  if (table_ == nullptr || reading_.failed()) return nullptr;
  const toml::node* node = table_->get(key);
  if (node != nullptr) reading_.noteLine(pathOf(key), node->source().begin.line);
  return node;
}

void TomlTableReader::wrongType(std::string_view key, const toml::node& node, const std::string& expected) {
  reading_.fail(node.source().begin.line, pathOf(key), "expected " + expected + ", found " + kindOf(node));
}

void TomlTableReader::text(std::string_view key, std::string& value) {
  const toml::node* node = find(key);
  // An absent key leaves `value` as it was, so the caller's default stays.
  if (node == nullptr) return;
  if (!node->is_string()) return wrongType(key, *node, "a string");
  value = node->as_string()->get();
}

void TomlTableReader::integer(std::string_view key, int& value) {
  const toml::node* node = find(key);
  if (node == nullptr) return;
  if (!node->is_integer()) return wrongType(key, *node, "an integer");
  const std::int64_t number = node->as_integer()->get();
  // TOML integers are 64-bit; a value such as 3000000000 is refused rather than cut.
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
    return reading_.fail(node->source().begin.line, pathOf(key), std::to_string(number) + " is out of range");
  value = static_cast<int>(number);
}

void TomlTableReader::boolean(std::string_view key, bool& value) {
  const toml::node* node = find(key);
  if (node == nullptr) return;
  if (!node->is_boolean()) return wrongType(key, *node, "true or false");
  value = node->as_boolean()->get();
}

void TomlTableReader::textArray(std::string_view key, std::vector<std::string>& values) {
  const toml::node* node = find(key);
  if (node == nullptr) return;
  if (!node->is_array()) return wrongType(key, *node, "an array of strings");
  // Elements are gathered apart and replace `values` only when all are strings, so a bad element
  // leaves the old values.
  std::vector<std::string> read;
  std::size_t index = 0;
  for (const toml::node& element : *node->as_array()) {
    const std::string path = pathOf(key) + "[" + std::to_string(index++) + "]";
    if (!element.is_string())
      return reading_.fail(element.source().begin.line, path, "expected a string, found " + kindOf(element));
    reading_.noteLine(path, element.source().begin.line);
    read.push_back(element.as_string()->get());
  }
  values = std::move(read);
}

std::optional<std::size_t> TomlTableReader::choiceIndex(std::string_view key,
                                                        const std::vector<std::string_view>& names) {
  const toml::node* node = find(key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_string()) {
    wrongType(key, *node, "one of " + joined(names, ", "));
    return std::nullopt;
  }
  const std::string& name = node->as_string()->get();
  const auto chosen = std::find(names.begin(), names.end(), name);
  if (chosen == names.end()) {
    reading_.fail(node->source().begin.line, pathOf(key), "\"" + name + "\" is not one of " + joined(names, ", "));
    return std::nullopt;
  }
  return static_cast<std::size_t>(chosen - names.begin());
}

TomlTableReader TomlTableReader::table(std::string_view key) {
  const toml::node* node = find(key);
  if (node != nullptr && !node->is_table()) {
    wrongType(key, *node, "a table");
    // A wrong type yields a reader with no table, on which every lookup finds nothing.
    node = nullptr;
  }
  const std::size_t line = node != nullptr ? node->source().begin.line : 0;
  return TomlTableReader(reading_, node != nullptr ? node->as_table() : nullptr, pathOf(key), line);
}

std::vector<TomlTableReader> TomlTableReader::tables(std::string_view key) {
  std::vector<TomlTableReader> readers;
  const toml::node* node = find(key);
  // An empty array is taken as no tables before the type check.
  if (node == nullptr || (node->is_array() && node->as_array()->empty())) return readers;
  if (!node->is_array() || !node->as_array()->is_array_of_tables()) {
    wrongType(key, *node, "tables ([[" + pathOf(key) + "]] sections)");
    return readers;
  }
  std::size_t index = 0;
  for (const toml::node& element : *node->as_array()) {
    readers.emplace_back(reading_, element.as_table(), pathOf(key) + "[" + std::to_string(index++) + "]",
                         element.source().begin.line);
  }
  return readers;
}

void TomlTableReader::refuse(std::string_view key, const std::string& what) {
  // Looks up the key without find(), so it is not added to asked_; an absent key uses the table's
  // own line.
  const toml::node* node = table_ != nullptr ? table_->get(key) : nullptr;
  reading_.fail(node != nullptr ? node->source().begin.line : line_, pathOf(key), what);
}

void TomlTableReader::refuseOthers() {
  if (table_ == nullptr || reading_.failed()) return;
  for (const auto& [key, node] : *table_) {
    if (std::find(asked_.begin(), asked_.end(), key.str()) != asked_.end()) continue;
    std::vector<std::string_view> known;
    // A key asked more than once is listed once, in the order first asked.
    for (const std::string& asked : asked_) {
      if (std::find(known.begin(), known.end(), asked) == known.end()) known.push_back(asked);
    }
    // Stops at the first unknown key.
    return reading_.fail(
        key.source().begin.line, pathOf(key.str()),
        "unknown key" + (known.empty() ? std::string() : " (known here: " + joined(known, ", ") + ")"));
  }
}

}  // namespace nc
