// The network options of a command (--timeout, --retry-pause, --least-rate, --deadline, --delay,
// --max-rate, --proxy): declared on the command's parser, and read after the parse into the site
// settings the crawl and the download are handed. An option not given keeps the core's default;
// without --proxy the environment's proxies apply, as they do for curl. One thread.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "site/site_settings.h"

namespace nc::cli {

class NetworkOptions {
 public:
  // Declares the options on `command`, in their own help group.
  explicit NetworkOptions(CLI::App* command);
  NetworkOptions(const NetworkOptions&) = delete;
  NetworkOptions& operator=(const NetworkOptions&) = delete;

  // The options declared; each takes one value.
  const std::vector<CLI::Option*>& declared() const { return declared_; }
  // The settings the given values make (no origin); nothing, with `error` naming the option and
  // what it accepts, when a value is out of its range.
  std::optional<SiteSettings> read(std::string& error) const;

 private:
  CLI::Option* add(CLI::App* command, const std::string& name, std::string& value, const std::string& description,
                   const std::string& type);

  std::string timeout_, retryPause_, leastRate_, deadline_, delay_, maxRate_, proxy_;
  CLI::Option* proxyOption_ = nullptr;
  std::vector<CLI::Option*> declared_;
};

}  // namespace nc::cli
