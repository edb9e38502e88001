/*
 * Declares the quiet and verbose flags on a command and, after parsing, maps them to one
 * Verbosity, which is normal when neither flag is given.
 */
#include "cli/verbosity_options.h"

namespace nc::cli {

VerbosityOptions::VerbosityOptions(CLI::App* command)
    : quiet_(command->add_flag("-q,--quiet")
                 ->description("No progress and no failure lines on standard error, only errors")),
      verbose_(command->add_flag("-v,--verbose")->description("Also each listing page, each book as it ends")) {}

Result<Verbosity> VerbosityOptions::read() const {
  // count() is above zero however often the flag is given, so -q -q is still just quiet.
  const bool quiet = quiet_->count() > 0;
  const bool verbose = verbose_->count() > 0;
  if (quiet && verbose) return Status::failure("--quiet and --verbose exclude each other");
  return quiet ? Verbosity::quiet : verbose ? Verbosity::verbose : Verbosity::normal;
}

}  // namespace nc::cli
