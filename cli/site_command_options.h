// The options every command that speaks to the site has (crawl, download): how much it tells on
// standard error (-q, -v) and how it speaks to the site (the network options). Declared on the
// command's parser after its own options, and read into its command. One thread; lives as long
// as the parser it declares on.
#pragma once

#include <CLI/CLI.hpp>

#include <utility>

#include "base/result.h"
#include "base/status.h"
#include "cli/network_options.h"
#include "cli/single_value_options.h"
#include "cli/verbosity_options.h"

namespace nc::cli {

class SiteCommandOptions {
 public:
  // Declares the verbosity flags, then the network options, on `command`.
  SiteCommandOptions(CLI::App* command, SingleValueOptions& single) : verbosity_(command), network_(command, single) {}

  // Sets `command.site` (its origin left out) and `command.verbosity`; otherwise the usage error,
  // a network value before the verbosity.
  template <typename SiteCommand>
  Status readInto(SiteCommand& command) const {
    Result<SiteSettings> site = network_.read();
    if (!site.isOk()) return site.status();
    const Result<Verbosity> verbosity = verbosity_.read();
    if (!verbosity.isOk()) return verbosity.status();
    command.site = std::move(site).value();
    command.verbosity = *verbosity;
    return Status::ok();
  }

 private:
  VerbosityOptions verbosity_;
  NetworkOptions network_;
};

}  // namespace nc::cli
