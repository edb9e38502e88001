// Reads a parsed TOML document strictly, table by table, into plain values. Each key is asked
// for by name and type; a value of another type, or a number beyond an int, fails; and a key
// that nobody asked for is refused by name, so a misspelt key is never silently ignored. Failures
// read "line 12: chapter.content: expected a string, found an integer". The first failure is
// kept in the TomlReading and every later read does nothing. The line of every key and table
// read is noted there too, so that a later check that names a key by its path can name its line.
// One document, one thread; the readers refer to the parsed document, which must outlive them.
#pragma once

#include <toml++/toml.h>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace nc {

// The reading of one document: its first failure and the lines of the keys read.
class TomlReading {
 public:
  bool failed() const { return !first_.isOk(); }
  const Status& status() const { return first_; }

  // Keeps "line N: PATH: what" ("PATH: what" for line 0) unless a failure is kept already.
  void fail(std::size_t line, const std::string& path, const std::string& what);
  void noteLine(const std::string& path, std::size_t line) { lines_.emplace(path, line); }
  // The line of `path` ("catalogue.category[2].listing"), else of the nearest key or table around
  // it that was read ("catalogue.category[2]", "catalogue"); 0 when none was.
  std::size_t lineOf(std::string path) const;

 private:
  Status first_;
  std::map<std::string, std::size_t> lines_;
};

// One table of the document. A reader of an absent table (`table` null) finds no key.
class TomlTableReader {
 public:
  TomlTableReader(TomlReading& reading, const toml::table* table, std::string path, std::size_t line);

  bool present() const { return table_ != nullptr; }
  // Whether `key` is in the table; asks for nothing.
  bool contains(std::string_view key) const { return table_ != nullptr && table_->contains(key); }
  std::string pathOf(std::string_view key) const;
  std::size_t line() const { return line_; }

  // Each reads `key` into `value` when it is there; an absent key leaves `value` as it is.
  void text(std::string_view key, std::string& value);
  void integer(std::string_view key, int& value);
  void boolean(std::string_view key, bool& value);
  void textArray(std::string_view key, std::vector<std::string>& values);
  // One of `names`' values by its name ("utf-8"); another name fails, listing the names.
  template <typename Named, std::size_t N>
  void choice(std::string_view key, decltype(Named::value)& value, const std::array<Named, N>& names) {
    std::vector<std::string_view> texts;
    for (const Named& named : names) texts.push_back(named.name);
    if (const std::optional<std::size_t> chosen = choiceIndex(key, texts)) value = names[*chosen].value;
  }
  // The table at `key`; absent (or failed) = a reader of no table.
  TomlTableReader table(std::string_view key);
  // The tables of the array at `key` ([[key]] sections or an array of inline tables).
  std::vector<TomlTableReader> tables(std::string_view key);

  // Fails naming `key`, at its line when it is there: "line 7: catalogue.html: `what`".
  void refuse(std::string_view key, const std::string& what);
  // Fails on the first key of the table that nobody asked for, naming the keys known here.
  void refuseOthers();

 private:
  // The node at `key`, marked as asked for and its line noted; null when absent or after a failure.
  const toml::node* find(std::string_view key);
  void wrongType(std::string_view key, const toml::node& node, const std::string& expected);
  std::optional<std::size_t> choiceIndex(std::string_view key, const std::vector<std::string_view>& names);

  TomlReading& reading_;
  const toml::table* table_;
  std::string path_;
  std::size_t line_;
  std::vector<std::string> asked_;
};

}  // namespace nc
