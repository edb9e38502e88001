/*
 * Records each declared option so that check can refuse those given twice after the parse.
 */
#include "cli/single_value_options.h"

namespace nc::cli {

CLI::Option* SingleValueOptions::add(CLI::App* command, const std::string& name, std::string& value,
                                     const std::string& description) {
  CLI::Option* option =
      command->add_option(name, value, description)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  options_.push_back(option);
  return option;
}

Status SingleValueOptions::check() const {
  for (const CLI::Option* option : options_) {
    if (option->count() > 1) {
      return Status::failure(option->get_name() + " was given " + std::to_string(option->count()) +
                             " times; it takes one value");
    }
  }
  return Status::ok();
}

}  // namespace nc::cli
