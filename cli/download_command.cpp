#include "cli/download_command.h"

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "catalogue/book_list.h"
#include "cli/download_report.h"
#include "cli/download_watcher.h"
#include "cli/exit_status.h"
#include "cli/export_report.h"
#include "cli/progress_meter.h"
#include "download/download_dispatcher.h"
#include "library/book_library.h"
#include "pool/thread_pool.h"
#include "site/origins.h"
#include "text/code_page.h"

namespace nc::cli {
namespace {

constexpr std::chrono::milliseconds kProgressInterval{250};

// The book list of the command: its one URL, or its list. False (with the message reported)
// when the list cannot be read.
bool fillBooks(const DownloadCommand& command, BookList& books, Console& console) {
  if (!command.url.empty()) {
    const std::string title = command.title.empty() ? titleFromIndexUrl(command.url) : command.title;
    books.appendBook({command.url, {}, title, {}});
    return true;
  }
  std::ifstream file;
  const bool fromInput = command.listPath == "-";
  if (!fromInput) {
    file.open(command.listPath);
    if (!file) {
      console.report("cannot read the list " + command.listPath + ": " + std::strerror(errno));
      return false;
    }
  }
  std::size_t badLine = 0;
  const auto entries = readBookList(fromInput ? std::cin : file, badLine);
  if (!entries) {
    console.report((fromInput ? std::string("standard input") : command.listPath) + ":" + std::to_string(badLine) +
                   ": not a book: a line is a crawl's TSV or JSON line, or an index URL");
    return false;
  }
  for (const SourceBook& entry : *entries) books.appendBook(entry);
  return true;
}

long peakRssKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Exports the downloaded books in every format asked for.
std::vector<FormatExport> exportBooks(const DownloadCommand& command, const std::filesystem::path& directory,
                                      const BookList& books) {
  std::vector<std::string> sourceUrls;
  for (std::size_t row = 0; row < books.rowCount(); ++row)
    sourceUrls.push_back(textToUtf8(books.cell(row, kColumnUrl)));
  std::vector<FormatExport> runs;
  for (const ExportFormat format : command.exports) {
    FormatExport run;
    run.format = format;
    run.status = nc::exportBooks(directory, format, sourceUrls, run.books);
    runs.push_back(std::move(run));
  }
  return runs;
}

// The exports as the export command prints them.
void describeAll(const std::vector<FormatExport>& runs, const std::string& dir, Console& console) {
  for (const FormatExport& run : runs) {
    ExportReport report;
    if (!run.status.isOk()) {
      console.report("cannot export from " + dir + ": " + run.status.reason());
      report.failed = 1;
    }
    describeExports(run.books, report);
    console.print(report.text);
  }
}

bool exportsComplete(const std::vector<FormatExport>& runs) {
  for (const FormatExport& run : runs) {
    if (!run.status.isOk()) return false;
    for (const LibraryBookExport& book : run.books) {
      if (!book.status.isOk() || !book.exported.leftOut.empty()) return false;
    }
  }
  return true;
}

}  // namespace

int runDownload(const DownloadCommand& command, Console& console) {
  BookList books;
  if (!fillBooks(command, books, console)) return kExitUsage;
  DownloadRequest request;
  // The directory exactly as given; a relative one is taken against the working directory.
  request.directory = std::filesystem::path(command.directory);
  request.mode = command.pooled ? ThreadMode::pooled : ThreadMode::single;
  if (command.pooled) {
    request.minThreads = command.minThreads;
    request.maxThreads = command.maxThreads;
  }
  request.mergeChapters = command.merge;
  request.numberChapterFiles = command.numbered;

  const bool quiet = command.verbosity == Verbosity::quiet;
  DownloadWatcher watcher(
      books, quiet ? DownloadWatcher::LineSink() : [&console](const std::string& line) { console.report(line); },
      command.verbosity == Verbosity::verbose ? [&console](const std::string& line) { console.report(line); }
                                              : DownloadWatcher::LineSink());
  DispatcherOptions options;
  options.site = command.site;
  options.site.origin = textToUtf8(novelSiteOrigin());
  options.observer = &watcher;
  ThreadPool pool;
  const bool progress = console.showsProgress() && !quiet;
  const auto started = std::chrono::steady_clock::now();
  RateMeter meter;
  DownloadMoment moment;
  std::optional<DownloadSummary> summary;
  {
    DownloadDispatcher dispatcher(books, pool, options);
    const DownloadStart start = dispatcher.start(request);
    if (start == DownloadStart::directoryInUse) {
      console.report("another download is writing into " + command.directory + "; try again when it has ended");
      return kExitFailures;
    }
    if (start == DownloadStart::libraryUnavailable) {
      console.report("cannot use the library of " + command.directory + ": " + dispatcher.startFailure());
      return kExitFailures;
    }
    if (start != DownloadStart::started) {
      console.report("the download did not start");
      return kExitUsage;
    }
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
    while (!dispatcher.waitFinished(kProgressInterval)) {
      if (console.interrupted() && !stopAsked) {
        stopAsked = true;
        dispatcher.stop();
      }
      takeMoment();
      if (progress) console.progress(downloadProgressLine(moment, meter.perSecond(), console.columns()));
    }
    takeMoment();
    summary = dispatcher.lastSummary();
  }
  if (!summary) {
    console.report("the download ended without a summary");
    return kExitFailures;
  }
  const bool interrupted = summary->stopped || console.interrupted();
  console.endProgress();
  if (progress) console.report(downloadFinalLine(moment, interrupted ? "interrupted" : "done"));

  DownloadEnd end;
  end.books = &books;
  end.outcomes = watcher.outcomes();
  end.origin = options.site.origin;
  end.summary = *summary;
  end.seconds = moment.seconds;
  end.peakRssKiB = peakRssKiB();
  if (!interrupted) end.exports = exportBooks(command, request.directory, books);
  if (interrupted) {
    end.exitStatus = kExitInterrupted;
  } else if (summary->books > 0 && summary->indexPagesFailed == summary->books) {
    end.exitStatus = kExitUnreachable;
  } else if (summary->anyFailure() || !exportsComplete(end.exports)) {
    end.exitStatus = kExitFailures;
  } else {
    end.exitStatus = kExitOk;
  }
  if (command.json) {
    Status failure;
    if (const std::unique_ptr<BookLibrary> library = BookLibrary::openForReading(request.directory, failure)) {
      failure = library->tallies(end.tallies);
    }
    if (!failure.isOk()) console.report("cannot read the library of " + command.directory + ": " + failure.reason());
    console.print(downloadReportJson(end));
  } else {
    console.print(downloadReportText(end));
    describeAll(end.exports, command.directory, console);
  }
  return end.exitStatus;
}

}  // namespace nc::cli
