/*
 * Runs a download from the book list to the end report. The books to fetch and an optional site
 * profile are read first. A DownloadDispatcher then runs on a thread pool with a DownloadWatcher
 * as its observer, which turns events into console lines and keeps the counts and outcomes that
 * the progress line and the report read. The dispatcher lives in an inner block, so it is
 * destroyed once it has finished and its last summary has been taken. Exports, the exit status and
 * the report then follow from that summary, and exports are skipped when the run was interrupted.
 */
#include "cli/download_command.h"

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/book_list.h"
#include "cli/chapter_urls.h"
#include "cli/download_report.h"
#include "cli/download_sources.h"
#include "cli/download_watcher.h"
#include "cli/exit_status.h"
#include "cli/export_report.h"
#include "cli/progress_meter.h"
#include "cli/site_profile_file.h"
#include "download/download_dispatcher.h"
#include "library/book_library.h"
#include "pool/thread_pool.h"
#include "site/origins.h"
#include "site/politeness.h"
#include "text/code_page.h"
#include "web/http_client.h"

namespace nc::cli {
namespace {

// How often the progress line is redrawn and the interrupt flag polled.
constexpr std::chrono::milliseconds kProgressInterval{250};

DownloadRequest requestFor(const DownloadCommand& command) {
  DownloadRequest request;
  // The directory exactly as given; a relative one is taken against the working directory.
  request.directory = std::filesystem::path(command.directory);
  // Thread bounds are copied only for a pooled download; a single-threaded one keeps the request's
  // own values.
  request.mode = command.pooled ? ThreadMode::pooled : ThreadMode::single;
  if (command.pooled) {
    request.minThreads = command.minThreads;
    request.maxThreads = command.maxThreads;
  }
  request.mergeChapters = command.merge;
  request.numberChapterFiles = command.numbered;
  request.refetchEditedFiles = command.refetchEdited;
  request.chapters = command.chapters;
  return request;
}

// Starts the download: kExitOk once it runs; otherwise why it did not is reported, and the exit
// status returned.
int startDownload(DownloadDispatcher& dispatcher, const DownloadRequest& request, const std::string& directory,
                  Console& console) {
  // The outcome is judged from the status: a directory in use or an unusable library exits with
  // failures, and any other refusal exits with a usage status.
  const Status started = dispatcher.start(request);
  const DownloadStart outcome = startOutcome(started);
  if (outcome == DownloadStart::directoryInUse) {
    console.report("another download is writing into " + directory + "; try again when it has ended");
    return kExitFailures;
  }
  if (outcome == DownloadStart::libraryUnavailable) {
    console.report("cannot use the library of " + directory + ": " + started.reason());
    return kExitFailures;
  }
  if (outcome != DownloadStart::started) {
    console.report("the download did not start");
    return kExitUsage;
  }
  return kExitOk;
}

// Follows the running download until it ends: the progress bar every kProgressInterval when
// `progress`, and the request to stop on the first interrupt. Its last moment.
DownloadMoment followDownload(DownloadDispatcher& dispatcher, const DownloadWatcher& watcher, Console& console,
                              bool progress, std::chrono::steady_clock::time_point started) {
  RateMeter meter;
  DownloadMoment moment;
  // Dispatcher counters and watcher counts are combined into one moment. Each moment feeds the
  // meter its time and fetched-chapter count, from which perSecond gives the rate.
  auto takeMoment = [&] {
    const DownloadProgress::Snapshot counters = dispatcher.progress();
    moment.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    moment.booksTotal = counters.booksTotal;
    moment.booksStarted = watcher.booksStarted();
    moment.booksDone = counters.booksDone;
    moment.chaptersKnown = counters.chaptersListed;
    moment.chaptersDone = counters.chaptersDone;
    moment.chaptersFailed = counters.chaptersFailed;
    moment.chaptersFetched = watcher.chaptersFetched();
    meter.add(moment.seconds, moment.chaptersFetched);
  };
  bool stopAsked = false;
  // waitFinished returns false each time the interval passes unfinished; the stop is asked only
  // once, though the interrupt flag stays set.
  while (!dispatcher.waitFinished(kProgressInterval)) {
    if (console.interrupted() && !stopAsked) {
      stopAsked = true;
      dispatcher.stop();
    }
    takeMoment();
    if (progress) console.progress(downloadProgressLine(moment, meter.perSecond(), console.columns()));
  }
  // One last moment is taken after the end, so the returned counts and seconds are final even when
  // no loop pass ran.
  takeMoment();
  return moment;
}

long peakRssKiB() {
  // Zeroed first, so a failing getrusage yields 0.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Exports the downloaded books in every format asked for.
std::vector<FormatExport> exportBooks(const DownloadCommand& command, const std::filesystem::path& directory,
                                      const BookList& books) {
  std::vector<std::string> sourceUrls;
  // Source URLs in the order of the list's rows, converted to UTF-8.
  for (std::size_t row = 0; row < books.rowCount(); ++row)
    sourceUrls.push_back(textToUtf8(books.cell(row, kColumnUrl)));
  std::vector<FormatExport> runs;
  // Each format is exported in turn and keeps its own status, so one failing format does not stop
  // the others.
  for (const ExportFormat format : command.exports) {
    FormatExport run;
    run.format = format;
    run.status = nc::exportBooks(directory, format, sourceUrls, command.chapters, run.books);
    runs.push_back(std::move(run));
  }
  return runs;
}

// The exports as the export command prints them.
void describeAll(const std::vector<FormatExport>& runs, const std::string& dir, const std::string& origin,
                 Console& console) {
  ChapterUrls urls(origin);
  for (const FormatExport& run : runs) {
    ExportReport report;
    // A failed export is reported and counted, and its books are still described.
    if (!run.status.isOk()) {
      console.report("cannot export from " + dir + ": " + run.status.reason());
      report.failed = 1;
    }
    describeExports(run.books, urls, report);
    console.print(report.text);
  }
}

bool exportsComplete(const std::vector<FormatExport>& runs) {
  for (const FormatExport& run : runs) {
    if (!run.status.isOk()) return false;
    for (const LibraryBookExport& book : run.books) {
      // A book with any part left out counts as incomplete, as does a failed book or format.
      if (!book.status.isOk() || !book.exported.leftOut.empty()) return false;
    }
  }
  return true;
}

int exitStatusOf(const DownloadSummary& summary, bool interrupted, const std::vector<FormatExport>& exports) {
  // Checked in order of precedence: an interrupt wins even when the site stopped answering, and a
  // site that stopped answering outranks other failures.
  if (interrupted) return kExitInterrupted;
  if (summary.siteHalt.kind == SiteHalt::Kind::notAnswering) return kExitUnreachable;
  // A failed index page for every book counts as an unreachable site: 3 books with 3 failed index
  // pages give kExitUnreachable, and an empty list never does.
  if (summary.books > 0 && summary.indexPagesFailed == summary.books) return kExitUnreachable;
  if (summary.anyFailure() || !exportsComplete(exports)) return kExitFailures;
  return kExitOk;
}

// The library's counts after the download, for the JSON report; a library that cannot be read
// is reported and leaves them empty.
std::vector<BookTally> libraryTallies(const std::filesystem::path& directory, const std::string& shownDirectory,
                                      Console& console) {
  std::vector<BookTally> tallies;
  const Result<std::unique_ptr<BookLibrary>> library = BookLibrary::openForReading(directory);
  // Either the open or the tally read can fail, and both failures are reported the same way.
  const Status failure = library.isOk() ? (*library)->tallies(tallies) : library.status();
  if (!failure.isOk()) console.report("cannot read the library of " + shownDirectory + ": " + failure.reason());
  return tallies;
}

// The end report on standard output: one JSON document, or the book lines, the summary and the
// exports.
void reportEnd(const DownloadCommand& command, const std::filesystem::path& directory, DownloadEnd& end,
               Console& console) {
  // The JSON document carries the library tallies; the text report instead prints the exports
  // after the summary.
  if (command.json) {
    end.tallies = libraryTallies(directory, command.directory, console);
    console.print(downloadReportJson(end));
  } else {
    console.print(downloadReportText(end));
    describeAll(end.exports, command.directory, end.origin, console);
  }
}

}  // namespace

int runDownload(const DownloadCommand& command, Console& console) {
  // The transfer library sets itself up on a thread of its own while the books are read (when no
  // thread can be made, the first request does it); this returns once that thread has ended.
  const std::future<bool> httpReady = std::async(httpServiceAvailable);
  const Result<std::vector<SourceBook>> sources = booksToDownload(command);
  if (!sources.isOk()) {
    console.report(sources.reason());
    // Failing to find the books gives a failure status when the library is being updated, and a
    // usage error otherwise.
    return updatesLibrary(command) ? kExitFailures : kExitUsage;
  }
  BookList books;
  for (const SourceBook& source : *sources) books.appendBook(source);
  const DownloadRequest request = requestFor(command);
  std::optional<ProfileFile> profile;
  if (!command.siteProfile.empty()) {
    Result<ProfileFile> loaded = loadProfileFile(command.siteProfile);
    if (!loaded.isOk()) {
      console.report(loaded.reason());
      return kExitUsage;
    }
    profile = std::move(loaded).value();
  }

  const bool quiet = command.verbosity == Verbosity::quiet;
  // The first line sink reports to the console unless quiet; the second reports only when verbose.
  DownloadWatcher watcher(
      books, quiet ? DownloadWatcher::LineSink() : [&console](const std::string& line) { console.report(line); },
      command.verbosity == Verbosity::verbose ? [&console](const std::string& line) { console.report(line); }
                                              : DownloadWatcher::LineSink());
  DispatcherOptions options;
  // The profile's politeness settings are merged into the network options; the origin is then set
  // to the bundled site's origin in either case.
  options.site = profile ? withPoliteness(command.site, profile->profile.politeness) : command.site;
  options.site.origin = textToUtf8(novelSiteOrigin());
  options.observer = &watcher;
  if (profile) options.siteProfile = std::move(profile->toml);
  ThreadPool pool;
  const bool progress = console.showsProgress() && !quiet;
  const auto started = std::chrono::steady_clock::now();
  DownloadMoment moment;
  std::optional<DownloadSummary> summary;
  {
    DownloadDispatcher dispatcher(books, pool, options);
    // A refused start returns at once, and leaving the block destroys the dispatcher.
    if (const int refused = startDownload(dispatcher, request, command.directory, console); refused != kExitOk) {
      return refused;
    }
    moment = followDownload(dispatcher, watcher, console, progress, started);
    // Taken before the block ends and the dispatcher is destroyed.
    summary = dispatcher.lastSummary();
  }
  if (!summary) {
    console.report("the download ended without a summary");
    return kExitFailures;
  }
  // An interrupt noticed after the dispatcher ended still counts.
  const bool interrupted = summary->stopped || console.interrupted();
  // The progress line is ended first, so it stays above the final and halt lines.
  console.endProgress();
  if (progress) console.report(downloadFinalLine(moment, interrupted));
  if (summary->siteHalt) console.report(siteHaltLine(summary->siteHalt));

  DownloadEnd end;
  end.books = &books;
  end.outcomes = watcher.outcomes();
  end.origin = options.site.origin;
  end.summary = *summary;
  end.seconds = moment.seconds;
  end.peakRssKiB = peakRssKiB();
  end.verbose = command.verbosity == Verbosity::verbose;
  // An interrupted download exports nothing.
  if (!interrupted) end.exports = exportBooks(command, request.directory, books);
  end.exitStatus = exitStatusOf(*summary, interrupted, end.exports);
  reportEnd(command, request.directory, end, console);
  return end.exitStatus;
}

}  // namespace nc::cli
