/*
 * Declares the categories subcommand, whose one option is a site profile file, and after the parse
 * hands what was read on as a CategoriesCommand, unchanged.
 */
#include "cli/categories_command_options.h"

#include "cli/site_profile_file.h"

namespace nc::cli {

CategoriesCommandOptions::CategoriesCommandOptions(CLI::App* program, SingleValueOptions& single)
    : CommandOptions(program->add_subcommand("categories",
                                             "List the nine categories: index, name, pinyin, listing "
                                             "URL template, category page")) {
  addSiteProfileOption(parser(), single, given_.siteProfile,
                       "List the categories of this site profile instead: index, name, key, listing URL, referer");
}

// Nothing to check here: an empty siteProfile stands for the built-in profile.
Result<Command> CategoriesCommandOptions::read() const {
  return Command(given_);
}

}  // namespace nc::cli
