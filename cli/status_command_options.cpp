/*
 * Declares the status command's options: the download directory, --site to keep only the books
 * read with one profile, and --json. The parser writes them straight into given_, a StatusCommand.
 * read returns a copy of it once the directory passes its check.
 */
#include "cli/status_command_options.h"

#include "cli/site_profile_file.h"

namespace nc::cli {
namespace {

const char* const kStatusFooter =
    R"(Reads what the downloads into DIR recorded (it may run while one is writing there) and prints
one line per book: TITLE<tab>WRITTEN/FAILED/TOTAL<tab>DIRECTORY, where WRITTEN counts the
chapters with their text (own file, or kept for the merged file) and TOTAL less WRITTEN and
FAILED the chapters not fetched yet; below it, each failed chapter as
<tab>POSITION<tab>URL<tab>LAST FAILURE (POSITION "index" for a book whose index page failed);
then one line with the totals. With --json, the same as one JSON document. A backslash, tab, line break or other control character in a
field shows as \\, \t, \n, \r or \xHH. Exit status 0 when nothing failed, 1 when something did
or DIR holds no library.)";

}  // namespace

StatusCommandOptions::StatusCommandOptions(CLI::App* program, SingleValueOptions& single)
    : CommandOptions(program->add_subcommand("status", "Show what the library of a download directory holds")) {
  addDirectory(single, given_.directory, "The download directory");
  // Uses the program's shared set of one-value options, which the caller passes in.
  addSiteProfileOption(parser(), single, given_.siteProfile, "Only the books read with this site profile");
  parser()->add_flag("--json", given_.json, "One JSON document: per book its counts and failed chapters");
  parser()->footer(kStatusFooter);
}

Result<Command> StatusCommandOptions::read() const {
  // Only the directory is validated; siteProfile and json are passed on as parsed.
  if (Status directory = checkDirectory(given_.directory); !directory.isOk()) return directory;
  return Command(given_);
}

}  // namespace nc::cli
