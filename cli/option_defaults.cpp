/*
 * Reads the options file of defaults: a TOML document whose top-level keys apply to every command
 * and whose top-level tables each hold one command's keys. readOptionDefaults bounds and parses
 * the text, then walks it through keysOf, first for each table and then for the top level, where
 * tables are skipped. Each key becomes a DefaultValue of option text. Scalars are written as
 * strings, with a leading "~/" expanded from HOME, and an array gives one value per item. A
 * failure names the file and, where the parser gives one, the line.
 */
#include "cli/option_defaults.h"

#include <toml++/toml.h>

#include <charconv>
#include <cstdlib>
#include <system_error>

#include "site/toml_bounds.h"

namespace nc::cli {
namespace {

// A leading "~/" as the home directory.
std::string withHome(std::string text) {
  const char* home = std::getenv("HOME");
  // Only "~/" is expanded, and only when HOME is set and non-empty: with HOME=/home/a, "~/books"
  // becomes "/home/a/books", while "~other/books" is kept as written.
  if (text.starts_with("~/") && home != nullptr && *home != '\0') text = std::string(home) + text.substr(1);
  return text;
}

// One scalar as option text; nullopt for a table, a date or a time.
std::optional<std::string> scalarText(const toml::node& node) {
  if (const auto* text = node.as_string()) return withHome(text->get());
  if (const auto* number = node.as_integer()) return std::to_string(number->get());
  if (const auto* number = node.as_floating_point()) {
    // The shortest text that reads back as the same number ("1e-07", "250"): fixed decimals would
    // round a small rate to "0" and spell a huge one out in hundreds of digits.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, number->get());
    return std::string(text, written.ptr);
  }
  if (const auto* flag = node.as_boolean()) return flag->get() ? "true" : "false";
  return std::nullopt;
}

Result<DefaultValue> valueOf(const std::string& key, const toml::node& node) {
  DefaultValue value;
  // An array is never marked boolean, since booleans inside one are rejected below.
  value.boolean = node.is_boolean();
  if (const auto* array = node.as_array()) {
    for (const toml::node& item : *array) {
      // Booleans are turned away inside arrays even though scalarText would write them; nested
      // arrays, tables, dates and times are turned away too, because scalarText gives nullopt for
      // them.
      const std::optional<std::string> text = item.is_boolean() ? std::nullopt : scalarText(item);
      if (!text) return Status::failure(key + ": an array holds strings or numbers");
      value.values.push_back(*text);
    }
    return value;
  }
  const std::optional<std::string> text = scalarText(node);
  if (!text) return Status::failure(key + ": not a string, number, boolean or array");
  value.values.push_back(*text);
  return value;
}

// The keys of `table` (the top level when `where` is empty, whose tables are the commands' and
// read apart; a command's table holds none).
Result<DefaultKeys> keysOf(const toml::table& table, const std::string& where) {
  DefaultKeys keys;
  for (const auto& [name, node] : table) {
    const std::string key(name.str());
    const std::string shown = where.empty() ? key : where + "." + key;
    // At the top level a table is a command's section, which the caller reads with its own keysOf
    // call; inside a command's table, a table is an error.
    if (node.is_table() && where.empty()) continue;
    Result<DefaultValue> value =
        node.is_table() ? Result<DefaultValue>(Status::failure(shown + ": a table in a table")) : valueOf(shown, node);
    if (!value.isOk()) {
      const auto line = node.source().begin.line;
      return Status::failure("line " + std::to_string(line) + ": " + value.reason());
    }
    keys.emplace_back(key, std::move(value).value());
  }
  return keys;
}

}  // namespace

std::filesystem::path defaultOptionsFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only when it is absolute; otherwise HOME/.config is used, and with
  // neither the path is empty.
  if (config != nullptr && *config == '/') return std::filesystem::path(config) / "novel-crawler" / "cli.toml";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::filesystem::path(home) / ".config" / "novel-crawler" / "cli.toml";
  return {};
}

Result<std::optional<OptionDefaults>> readOptionDefaults(const std::filesystem::path& file, bool mustExist) {
  std::error_code error;
  // Without mustExist, an empty path, a file that is absent, or a file whose existence cannot be
  // checked gives no defaults rather than a failure; with mustExist the read is tried anyway.
  if (!mustExist && (file.empty() || !std::filesystem::exists(file, error))) return std::optional<OptionDefaults>();
  const auto failed = [&file](const std::string& why) { return Status::failure(file.string() + ": " + why); };
  const Result<std::string> text = readBoundedTomlFile(file);
  if (!text.isOk()) return failed(text.reason());
  if (Status bounded = checkTomlBounds(*text); !bounded.isOk()) return failed(bounded.reason());
  toml::table document;
  try {
    document = toml::parse(*text);
  } catch (const toml::parse_error& parseError) {
    return failed("line " + std::to_string(parseError.source().begin.line) + ": " +
                  std::string(parseError.description()));
  }
  OptionDefaults defaults;
  defaults.source = file.string();
  for (const auto& [name, node] : document) {
    if (const auto* table = node.as_table()) {
      Result<DefaultKeys> keys = keysOf(*table, std::string(name.str()));
      if (!keys.isOk()) return failed(keys.reason());
      defaults.commands[std::string(name.str())] = std::move(keys).value();
    }
  }
  Result<DefaultKeys> keys = keysOf(document, "");
  // The top-level keys are read after every command table, so a bad command key is reported before
  // a bad top-level one.
  if (!keys.isOk()) return failed(keys.reason());
  defaults.everywhere = std::move(keys).value();
  return std::optional<OptionDefaults>(std::move(defaults));
}

}  // namespace nc::cli
