// The network options of a command (--timeout, --tries, --retry-pause, --least-rate, --deadline,
// --delay, --max-rate, --proxy, --insecure): declared on the command's parser, and read after the parse into
// the site settings the crawl and the download are handed. An option not given keeps the core's
// default; without --proxy the environment's proxies apply, as they do for curl. Each whole-number
// option is one row of a table that both declares and reads it. One thread; lives as long as the
// parser it declares on.
#pragma once

#include <CLI/CLI.hpp>

#include <map>
#include <string>

#include "base/result.h"
#include "cli/single_value_options.h"
#include "site/site_settings.h"

namespace nc::cli {

class NetworkOptions {
 public:
  // Declares the options on `command`, in their own help group; each takes one value.
  NetworkOptions(CLI::App* command, SingleValueOptions& single);
  NetworkOptions(const NetworkOptions&) = delete;
  NetworkOptions& operator=(const NetworkOptions&) = delete;

  // The settings the given values make (no origin); a usage error naming the first option (in
  // the order of the help) whose value is out of its range, and what it accepts.
  Result<SiteSettings> read() const;

 private:
  std::map<std::string, std::string> given_;  // by option name; stable, the parser writes into it
  std::string maxRate_, proxy_;
  CLI::Option* proxyOption_ = nullptr;
  bool insecure_ = false;
};

}  // namespace nc::cli
