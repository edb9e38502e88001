#include "cli/site_profile_command_options.h"

namespace nc::cli {
namespace {

constexpr const char* kActions = "show";

const char* const kSiteFooter =
    R"(A site profile is a TOML file that says where a novel site is and how its catalogue, book pages
and chapter pages are read. Run "novel-crawler-cli site ACTION --help" for an action's options.)";

const char* const kShowFooter =
    R"(Prints the built-in site profile as TOML on standard output: the bundled site's catalogue (nine
categories of a JSON listing) and how its book and chapter pages are read, each table with a
comment saying what it is for. Its origin is NOVEL_SITE_ORIGIN when that is set, else the build's.
Exit status 0.)";

}  // namespace

SiteProfileCommandOptions::SiteProfileCommandOptions(CLI::App* program)
    : CommandOptions(program->add_subcommand("site", "Work with site profiles: show prints the built-in one")) {
  parser()->footer(kSiteFooter);
  show_ = parser()->add_subcommand("show", "Print the built-in site profile as TOML on standard output");
  show_->footer(kShowFooter);
}

Result<Command> SiteProfileCommandOptions::read() const {
  if (show_->parsed()) return Command(SiteProfileCommand{SiteProfileAction::show});
  return Status::failure(std::string("an action is required: use ") + kActions);
}

}  // namespace nc::cli
