/*
 * Declares the search command, its words, --dir and --json on the program's parser, and reads them
 * into a SearchCommand. The directory goes through the shared SingleValueOptions, so giving it
 * twice is refused there.
 */
#include "cli/search_command_options.h"

namespace nc::cli {
namespace {

const char* const kSearchFooter =
    R"(Searches every book that a crawl with --dir DIR (or the window, with DIR as its download
directory) has listed. A book is found when each WORD is in its title, author or introduction:
Chinese words anywhere, as written (修仙 finds 凡人修仙传), other words by their start, in any
case (dou finds Douluo). The books found are printed as "crawl" prints them, a list that
"download --list - --dir DIR" takes, in the order they were first crawled. Exit status 0 when
a book was found, 1 when none was or DIR holds no library.)";

}  // namespace

SearchCommandOptions::SearchCommandOptions(CLI::App* program, SingleValueOptions& single)
    : CommandOptions(program->add_subcommand("search", "Find crawled books by words of their title, author or intro")) {
  // Set before the option is declared, so "." remains when --dir is not given.
  given_.directory = ".";
  parser()->add_option("WORDS", given_.words, "The words to find")->required();
  single.add(parser(), "--dir", given_.directory, "The download directory whose crawls are searched (default: .)")
      ->type_name("DIR");
  json_ = parser()->add_flag("--json")->description("JSON lines instead of TSV");
  parser()->footer(kSearchFooter);
}

Result<Command> SearchCommandOptions::read() const {
  // A directory that fails checkDirectory fails the read with that check's reason.
  if (Status directory = checkDirectory(given_.directory); !directory.isOk()) return directory;
  SearchCommand command = given_;
  // The flag's count decides the format: given at least once is JSON lines, else TSV.
  command.format = json_->count() > 0 ? ListFormat::jsonLines : ListFormat::tsv;
  return Command(std::move(command));
}

}  // namespace nc::cli
