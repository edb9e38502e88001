// The options that take one value, across every command of one parser: declared so that CLI11
// keeps the last value it reads, and checked after the parse, since a value given twice is a
// usage error rather than a choice. One thread; lives as long as the parser it declares on.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "base/status.h"

namespace nc::cli {

class SingleValueOptions {
 public:
  // Declares `name` on `command`, read into `value`; the caller adds its type name, group and
  // whether it is required.
  CLI::Option* add(CLI::App* command, const std::string& name, std::string& value, const std::string& description);

  // Ok, or the usage error for the first option (in the order declared) given more than once.
  Status check() const;

 private:
  std::vector<CLI::Option*> options_;
};

}  // namespace nc::cli
