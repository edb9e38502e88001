/*
 * Declares the download subcommand on the CLI11 parser and turns what it parsed into a
 * DownloadCommand. Most options are read straight into given_. The text of --threads, --max-wait
 * and --format is kept raw and parsed only in read(), and the CLI::Option pointers kept by the
 * constructor let checkChoices ask whether an option was given at all. read() runs checkChoices
 * first, then copies given_ and adds the thread range, export formats, chapter range, site options
 * and wait bound to the copy. It returns the first failure as the usage error, so it means
 * something only after the parser has run.
 */
#include "cli/download_command_options.h"

#include <chrono>
#include <string>
#include <utility>

#include "cli/option_values.h"
#include "cli/site_profile_file.h"
#include "download/download_request.h"

namespace nc::cli {
namespace {

// The week is 7 × 24 × 3600 = 604800 seconds, and this one constant sets both the range printed in
// the --max-wait help and the upper bound read() enforces, so the two cannot disagree.
constexpr long kMostMaxWaitSeconds = 7L * 24 * 3600;  // a week: any longer is no bound

// Printed under the option list of "download --help"; its rules for --list, --url and --book match
// the checks in checkChoices, and its exit statuses match the ones runDownload declares.
const char* const kDownloadFooter =
    R"(A list holds one book a line: the crawl's TSV or JSON lines, or just an index URL (the book's
title is then its last path component). Blank lines and lines starting with "#" are skipped.
Without --list and --url, every book of the directory's library is updated (new chapters, failed
ones, files deleted since), or with --book only the books of those titles.

Run the same download again to resume, update or retry: the directory's library knows what is
there. A chapter file edited since it was written is kept as it is and reported ("kept: ..."),
unless --refetch-edited. --first and --last take only those chapters of each book (positions in
reading order, as "status" shows them; the others stay as they are). --numbered puts each chapter's position in front of its file name
("0001 第一章 开始.txt"); a chapter keeps the name it was first given. With --site, the books are
read as the site profile says (see "site --help"), and the library remembers it: a later run
without --site reads each book as it was read before. With --site and --url, the book's page
names the book.

When it ends, each book is one line on standard output: TITLE<tab>STATUS, the status as the
window's book list shows it; then one summary line. With --json, the same as one JSON document:
per book its counts and every failed chapter with its URL and reason. While it runs, a progress
bar (books, chapters, rate, time left) goes to standard error when that is a terminal, and each
failure as it happens. A site that stops answering, or that asks for a longer wait than one wait
may last or than --max-wait allows in all, ends the download with one line saying so; run it
again to resume. Exit status 0 when every chapter was written, 1 when some failed or the site
asked for too long a wait, 3 when no book's index page could be loaded or the site stopped
answering, 130 when interrupted.)";

}  // namespace

DownloadCommandOptions::DownloadCommandOptions(CLI::App* program, SingleValueOptions& single)
    : CommandOptions(
          program->add_subcommand("download", "Download the books of a list, or one book, into a directory")) {
  CLI::App* download = parser();
  // Options are declared in the order the help lists them.
  addDirectory(single, given_.directory, "The download directory (made when missing)");
  // The returned option is kept so checkChoices can tell "given but empty" from "not given", which
  // given_.listPath alone cannot.
  list_ = single.add(download, "--list", given_.listPath, "The books to download, one a line (\"-\" = standard input)")
              ->type_name("FILE");
  url_ = single.add(download, "--url", given_.url, "One book, by its index page's URL")->type_name("URL");
  download
      ->add_option("--book", given_.bookTitles,
                   "Without --list and --url: only the library's book of this title (repeatable)")
      ->type_name("TITLE");
  title_ =
      single
          .add(download, "--title", given_.title, "The book's title for --url (default: the URL's last path component)")
          ->type_name("TITLE");
  // No variable is bound, because one thread is already the default; only the flag's count
  // matters, in the --single/--threads exclusion check.
  singleThread_ = download->add_flag("--single")->description("One thread for the whole download (the default)");
  // The MIN:MAX text stays raw in threads_ and is checked against DownloadRequest::kMaxThreads
  // only in read(); the help's range and example come from the same constants.
  threadPool_ = single
                    .add(download, "--threads", threads_,
                         "A thread pool of MIN permanent and at most MAX workers (1-" +
                             std::to_string(DownloadRequest::kMaxThreads) + ", e.g. " +
                             std::to_string(DownloadRequest::kDefaultMinThreads) + ":" +
                             std::to_string(DownloadRequest::kDefaultMaxThreads) + ")")
                    ->type_name("MIN:MAX");
  download->add_flag("--merge", given_.merge, "One file per book instead of one per chapter");
  download->add_flag("--numbered", given_.numbered, "Chapter positions in front of new chapter file names");
  download->add_flag("--refetch-edited", given_.refetchEdited,
                     "Chapter files edited since they were written are fetched again (default: kept)");
  // Emplaced here, after --refetch-edited, so the chapter-range options appear in the help before
  // --format; the chapter range itself is read later, by read().
  range_.emplace(download, single, "Download");
  download
      ->add_option("--format", formats_,
                   "Also export the downloaded books when the download ends: " + exportFormatList() + " (repeatable)")
      ->type_name("FORMAT");
  download->add_flag("--json", given_.json, "The end report as one JSON document");
  addSiteProfileOption(download, single, given_.siteProfile,
                       "Read the books' site as this site profile says (default: the profile each book was "
                       "downloaded with, else the bundled site's)");
  // The shared network options follow --site in the help; their values are written into the
  // command by readInto in read().
  siteOptions_.emplace(download, single);
  // An empty maxWait_ means the option was not given, and read() then leaves the command's wait
  // bound as it was.
  single
      .add(download, "--max-wait", maxWait_,
           "The most the site may make the download wait with Retry-After, in all, in seconds (0-" +
               std::to_string(kMostMaxWaitSeconds) + "; default " +
               std::to_string(DownloadRequest::kDefaultMaxWaitPerBook.count()) + " a book)")
      ->type_name("S")
      ->group("Network");
  download->footer(kDownloadFooter);
}

// The checks run in a fixed order and the first that fails is the one reported; for example,
// "--list a --url b --title t" reports the --list/--url clash, not --title.
Status DownloadCommandOptions::checkChoices() const {
  if (list_->count() > 0 && url_->count() > 0) return Status::failure("--list and --url exclude each other: give one");
  if (!given_.bookTitles.empty() && (list_->count() > 0 || url_->count() > 0)) {
    return Status::failure("--book picks books of the library to update; --list and --url name their own");
  }
  if (title_->count() > 0 && url_->count() == 0) {
    return Status::failure("--title names the book of --url; a list names its own books");
  }
  if (singleThread_->count() > 0 && threadPool_->count() > 0) {
    return Status::failure("--single and --threads exclude each other");
  }
  // count() > 0 with an empty value catches, for example, --list "", which would otherwise mean
  // "no list" and silently switch to updating the library.
  for (const CLI::Option* option : {list_, url_}) {
    if (option->count() > 0 && option->as<std::string>().empty()) {
      return Status::failure(option->get_name() + ": the value is empty");
    }
  }
  if (url_->count() > 0) {
    // Only the status of this check is used; the command keeps the URL exactly as typed.
    if (const Result<std::string> url = readHttpUrl(given_.url); !url.isOk())
      return optionFailure("--url", url.status());
  }
  // The directory is checked last, so option-combination errors are reported before any problem
  // with the path.
  return checkDirectory(given_.directory);
}

Result<Command> DownloadCommandOptions::read() const {
  // read() never builds a command from a combination that checkChoices rejects.
  if (Status choices = checkChoices(); !choices.isOk()) return choices;
  // Filling a copy keeps read() const and leaves given_ as CLI11 wrote it.
  DownloadCommand command = given_;
  // Without --threads, the command keeps given_'s thread fields, and --single adds nothing to
  // them.
  if (threadPool_->count() > 0) {
    const Result<ThreadRange> range = readThreadRange(threads_, DownloadRequest::kMaxThreads);
    if (!range.isOk()) return optionFailure("--threads", range.status());
    command.pooled = true;
    command.minThreads = range->least;
    command.maxThreads = range->most;
  }
  // Formats are added in the order given; the first unknown name fails the whole read, and a
  // format given twice appears twice in exports.
  for (const std::string& text : formats_) {
    const Result<ExportFormat> format = readExportFormat(text);
    if (!format.isOk()) return optionFailure("--format", format.status());
    command.exports.push_back(*format);
  }
  const Result<ChapterRange> range = range_->read();
  if (!range.isOk()) return range.status();
  command.chapters = *range;
  if (Status site = siteOptions_->readInto(command); !site.isOk()) return site;
  if (!maxWait_.empty()) {
    // The range is 0 to 604800, with 0 allowed; for example, "--max-wait 3600" limits the total
    // Retry-After wait the site may impose to one hour.
    const Result<long> seconds = readWholeNumber(maxWait_, 0, kMostMaxWaitSeconds, "seconds");
    if (!seconds.isOk()) return optionFailure("--max-wait", seconds.status());
    command.site.traffic.maxTotalHold = std::chrono::seconds(*seconds);
  }
  return Command(std::move(command));
}

}  // namespace nc::cli
