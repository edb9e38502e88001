/*
 * Declares the export subcommand's options on the program parser and turns their parsed text into
 * an ExportCommand. The constructor registers the options, with the single-value ones going
 * through the shared SingleValueOptions registry. read(), called after the parse, checks the
 * directory, then the format, then the chapter range, and returns the first failure it meets. The
 * title is copied only when --book was given, so a given but empty --book stays distinct from no
 * --book at all.
 */
#include "cli/export_command_options.h"

#include <optional>
#include <utility>

#include "cli/option_values.h"
#include "cli/site_profile_file.h"

namespace nc::cli {
namespace {

const char* const kExportFooter =
    R"(Writes each book of DIR's library (or those titled TITLE) from what the library keeps, without
any request: txt-utf8 (one UTF-8 text, a heading line per chapter) or epub (EPUB 3), as
<book directory>/<name>.utf8.txt or .epub; with --first or --last, only those chapters, as
<name>.FIRST-LAST.epub beside the whole. Prints one line per book: TITLE<tab>FILE<tab>N chapters,
and below it each chapter left out (failed or not fetched yet) as <tab>POSITION<tab>URL<tab>REASON.
Exit status 0 when every book was exported whole, 1 when a book failed or chapters were left out.)";

}  // namespace

ExportCommandOptions::ExportCommandOptions(CLI::App* program, SingleValueOptions& single)
    : CommandOptions(
          program->add_subcommand("export", "Export downloaded books to a reader format, without a request")) {
  addDirectory(single, directory_, "The download directory");
  single.add(parser(), "--format", format_, exportFormatList())->type_name("FORMAT")->required();
  titleOption_ = single.add(parser(), "--book", title_, "Only the books of this title")->type_name("TITLE");
  addSiteProfileOption(parser(), single, siteProfile_, "Only the books read with this site profile");
  // Built in place here, once parser() exists; read() dereferences range_ without a check, so this
  // must run before any read().
  range_.emplace(parser(), single, "Export");
  parser()->add_flag("--json", json_, "One JSON document: per book its file, chapters and those left out");
  parser()->footer(kExportFooter);
}

Result<Command> ExportCommandOptions::read() const {
  if (Status directory = checkDirectory(directory_); !directory.isOk()) return directory;
  const Result<ExportFormat> format = readExportFormat(format_);
  // Only format failures are named after their option here; directory and range failures come back
  // with their own status.
  if (!format.isOk()) return optionFailure("--format", format.status());
  const Result<ChapterRange> range = range_->read();
  if (!range.isOk()) return range.status();
  // The title starts as nullopt and is filled on the next line only when the option was counted.
  ExportCommand command{siteProfile_, directory_, *format, std::nullopt, *range, json_};
  if (titleOption_->count() > 0) command.title = title_;
  return Command(std::move(command));
}

}  // namespace nc::cli
