#include "cli/categories_command_options.h"

namespace nc::cli {

CategoriesCommandOptions::CategoriesCommandOptions(CLI::App* program)
    : CommandOptions(program->add_subcommand("categories",
                                             "List the nine categories: index, name, pinyin, listing "
                                             "URL template, category page")) {}

Result<Command> CategoriesCommandOptions::read() const {
  return Command(CategoriesCommand{});
}

}  // namespace nc::cli
