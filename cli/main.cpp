// novel-crawler-cli: the catalogue crawl and the book download from a terminal.
//
//   novel-crawler-cli categories
//   novel-crawler-cli crawl CATEGORY [--pages N] [--json]
//   novel-crawler-cli download --dir DIR [--list FILE | --url URL [--title TITLE]]
//                     [--single | --threads MIN:MAX] [--merge] [--numbered] [--timeout S]
//                     [--retry-pause MS] [--format FORMAT ...]
//   novel-crawler-cli status --dir DIR
//   novel-crawler-cli export --dir DIR --format FORMAT [--book TITLE]
//
// CATEGORY is an index 0-8 or an entry text ("武侠"). The origins come from the build settings
// or the NOVEL_SITE_ORIGIN and NOTICE_SERVER_ORIGIN environment variables.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "catalogue/book_list.h"
#include "catalogue/catalogue_crawler.h"
#include "catalogue/category_table.h"
#include "catalogue/origins.h"
#include "cli/book_list_io.h"
#include "cli/export_report.h"
#include "cli/library_status.h"
#include "download/book_export.h"
#include "download/download_dispatcher.h"
#include "library/book_library.h"
#include "messages/book_status_writer.h"
#include "pool/thread_pool.h"
#include "text/code_page.h"

namespace {

using namespace nc;

constexpr int kExitOk = 0;
constexpr int kExitFailures = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNothingFound = 3;
constexpr std::chrono::milliseconds kProgressInterval{250};

std::atomic<bool> interrupted{false};

void onInterrupt(int) {
  interrupted = true;
}

// Keeps the book list's status cells as the window would, and prints every failure on standard
// error with its reason as it happens.
class FailurePrinter : public BookStatusWriter {
 public:
  explicit FailurePrinter(BookList& books) : BookStatusWriter(books), books_(books) {}

  void bookStarted(const BookStartedEvent& event) override {
    BookStatusWriter::bookStarted(event);
    if (!event.failure.empty()) print(event.row, "book", event.failure);
  }
  void chapterFinished(const ChapterFinishedEvent& event) override {
    BookStatusWriter::chapterFinished(event);
    if (event.outcome == ChapterOutcome::failed) {
      print(event.row, "chapter " + std::to_string(event.number), event.failure);
    }
  }
  void bookFinished(const BookFinishedEvent& event) override {
    BookStatusWriter::bookFinished(event);
    if (!event.directoryFailed && !event.failure.empty()) print(event.row, "merged file", event.failure);
  }

 private:
  void print(std::size_t row, const std::string& what, const std::string& reason) {
    MutexLock lock(mutex_);
    std::fprintf(stderr, "\rfailed: %s, %s: %s\n", textToUtf8(books_.cell(row, kColumnTitle)).c_str(),
                 what.c_str(), reason.c_str());
  }

  BookList& books_;
  Mutex mutex_;  // one failure line at a time
};

const char* crawlEndText(CrawlEnd end) {
  switch (end) {
    case CrawlEnd::listingEnded:
      return "the whole listing was read";
    case CrawlEnd::nothingFound:
      return "the first listing page held no book or could not be loaded";
    case CrawlEnd::pageLimitReached:
      return "the page limit was reached";
    case CrawlEnd::stopped:
      return "stopped";
    case CrawlEnd::pageFailed:
      return "a listing page could not be loaded";
  }
  return "";
}

int usage() {
  std::fputs(
      "usage: novel-crawler-cli categories\n"
      "       novel-crawler-cli crawl CATEGORY [--pages N] [--json]\n"
      "       novel-crawler-cli download --dir DIR [--list FILE|- | --url URL [--title TITLE]]\n"
      "                         [--single | --threads MIN:MAX] [--merge] [--numbered] [--timeout S]\n"
      "                         [--retry-pause MS] [--format txt-utf8|epub ...]\n"
      "       novel-crawler-cli status --dir DIR\n"
      "       novel-crawler-cli export --dir DIR --format txt-utf8|epub [--book TITLE]\n"
      "\n"
      "--numbered puts each chapter's position in front of its file name (\"0001 第一章 开始.txt\"), so that\n"
      "a plain listing sorts the files in reading order; a chapter keeps the name it was first given.\n"
      "\n"
      "status reads what the downloads into DIR recorded (it may run while one is writing there) and\n"
      "prints one line per book: TITLE<tab>WRITTEN/FAILED/TOTAL<tab>DIRECTORY, where WRITTEN counts the\n"
      "chapters with their text (own file, or kept for the merged file) and TOTAL less WRITTEN and\n"
      "FAILED the chapters not fetched yet; below it, each failed chapter as\n"
      "<tab>POSITION<tab>URL<tab>LAST FAILURE (POSITION \"index\" for a book whose index page failed);\n"
      "then one line with the totals. A backslash, tab, line break or other control character in a\n"
      "field shows as \\\\, \\t, \\n, \\r or \\xHH. Exit status 0 when nothing failed, 1 when something\n"
      "did or DIR holds no library.\n"
      "\n"
      "export writes each book of DIR's library (or those titled TITLE) in a reader format, from what\n"
      "the library keeps, without any request: txt-utf8 (one UTF-8 text, a heading line per chapter)\n"
      "or epub (EPUB 3), as <book directory>/<name>.utf8.txt or .epub. It prints one line per book:\n"
      "TITLE<tab>FILE<tab>N chapters, and below it each chapter left out (failed or not fetched yet)\n"
      "as <tab>POSITION<tab>URL<tab>REASON. download --format FORMAT (repeatable) exports the books\n"
      "it downloaded the same way when it ends. Exit status 0 when every book was exported whole,\n"
      "1 when a book failed or chapters were left out.\n",
      stderr);
  return kExitUsage;
}

std::optional<int> toInt(const std::string& text) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (...) {
    return std::nullopt;
  }
}

int listCategories() {
  const CategoryTable table(novelSiteOrigin());
  for (int index = 0; index < CategoryTable::kCategoryCount; ++index) {
    const CategoryRow& row = table.row(index);
    std::printf("%d\t%s\t%s\t%s\n", index, textToUtf8(row.entryText).c_str(), row.listingTemplate.c_str(),
                row.refererUrl.c_str());
  }
  return kExitOk;
}

int crawl(const std::vector<std::string>& args) {
  if (args.empty()) return usage();
  const CategoryTable table(novelSiteOrigin());
  int category = -1;
  if (const std::optional<int> index = toInt(args[0])) {
    category = *index;
  } else {
    const std::vector<Text> entries = table.entryTexts();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
      if (entries[i] == utf8ToText(args[0])) category = i;
    }
  }
  if (category < 0 || category >= CategoryTable::kCategoryCount) {
    std::fprintf(stderr, "unknown category: %s\n", args[0].c_str());
    return kExitUsage;
  }
  CrawlerOptions options;
  options.origin = novelSiteOrigin();
  cli::ListFormat format = cli::ListFormat::tsv;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--json") {
      format = cli::ListFormat::jsonLines;
    } else if (args[i] == "--pages" && i + 1 < args.size() && toInt(args[i + 1]).value_or(0) > 0) {
      options.maxPages = *toInt(args[++i]);
    } else {
      return usage();
    }
  }
  CrawlResult result;
  // Written on the crawl thread, read after its thread has been joined.
  options.onFinished = [&result](const CrawlResult& ended) { result = ended; };
  const CategoryRow& chosen = table.row(category);
  options.categoryUrls = [&chosen] { return chosen.urls(); };

  BookList books;
  {
    CatalogueCrawler crawler(books, options);
    crawler.start();
    while (!crawler.waitAll(kProgressInterval)) {
      if (interrupted) crawler.stop();
    }
  }
  for (std::size_t row = 0; row < books.rowCount(); ++row) {
    std::printf("%s\n", cli::formatBookRow(books.row(row), format).c_str());
  }
  std::fflush(stdout);
  std::fprintf(stderr, "%zu books from %d pages: %s%s%s\n", result.rowsAppended, result.pagesRead,
               crawlEndText(result.end), result.failure.empty() ? "" : ": ", result.failure.c_str());
  const bool failed = result.end == CrawlEnd::nothingFound || result.end == CrawlEnd::pageFailed;
  return failed ? kExitNothingFound : kExitOk;
}

void printProgress(const DownloadProgress::Snapshot& progress, double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(progress.chaptersDone) / seconds : 0.0;
  std::fprintf(stderr, "\rbooks %zu/%zu  chapters %zu/%zu  failed %zu  %.1f chapters/s   ",
               progress.booksDone, progress.booksTotal, progress.chaptersDone, progress.chaptersListed,
               progress.chaptersFailed, rate);
}

int download(const std::vector<std::string>& args) {
  std::string dir, listPath, url, title;
  std::vector<ExportFormat> formats;
  DownloadRequest request;
  request.mode = ThreadMode::single;
  DispatcherOptions options;
  options.origin = novelSiteOrigin();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--dir" && hasValue) {
      dir = args[++i];
    } else if (arg == "--list" && hasValue) {
      listPath = args[++i];
    } else if (arg == "--url" && hasValue) {
      url = args[++i];
    } else if (arg == "--title" && hasValue) {
      title = args[++i];
    } else if (arg == "--single") {
      request.mode = ThreadMode::single;
    } else if (arg == "--threads" && hasValue) {
      const std::string value = args[++i];
      const std::size_t colon = value.find(':');
      if (colon == std::string::npos) return usage();
      request.mode = ThreadMode::pooled;
      request.minThreads = parseThreadCount(utf8ToText(value.substr(0, colon)));
      request.maxThreads = parseThreadCount(utf8ToText(value.substr(colon + 1)));
    } else if (arg == "--merge") {
      request.mergeChapters = true;
    } else if (arg == "--numbered") {
      request.numberChapterFiles = true;
    } else if (arg == "--format" && hasValue) {
      const std::optional<ExportFormat> format = exportFormatNamed(args[++i]);
      if (!format) {
        std::fprintf(stderr, "unknown format %s: use txt-utf8 or epub\n", args[i].c_str());
        return kExitUsage;
      }
      formats.push_back(*format);
    } else if (arg == "--timeout" && hasValue && toInt(args[i + 1])) {
      options.requestTimeoutSeconds = *toInt(args[++i]);
    } else if (arg == "--retry-pause" && hasValue && toInt(args[i + 1])) {
      options.retryPause = std::chrono::milliseconds(*toInt(args[++i]));
    } else {
      return usage();
    }
  }
  if (dir.empty() || (listPath.empty() == url.empty())) return usage();

  BookList books;
  if (!url.empty()) {
    if (title.empty()) {
      // The last path component of the index URL names the book's directory.
      std::string path = url;
      while (!path.empty() && path.back() == '/') path.pop_back();
      title = path.substr(path.rfind('/') + 1);
    }
    books.appendRow({utf8ToText(url), {}, utf8ToText(title), {}});
  } else {
    std::ifstream file;
    if (listPath != "-") {
      file.open(listPath);
      if (!file) {
        std::fprintf(stderr, "cannot read %s\n", listPath.c_str());
        return kExitUsage;
      }
    }
    std::size_t badLine = 0;
    const auto entries = cli::readBookList(listPath == "-" ? std::cin : file, badLine);
    if (!entries) {
      std::fprintf(stderr, "%s:%zu: not a book list line\n", listPath.c_str(), badLine);
      return kExitUsage;
    }
    for (const BookEntry& entry : *entries) books.appendRow(entry);
  }
  // The directory exactly as given; a relative one is taken against the working directory.
  request.directory = std::filesystem::path(dir);

  FailurePrinter failures(books);
  options.observer = &failures;
  ThreadPool pool;
  const bool showProgress = ::isatty(STDERR_FILENO) != 0;
  std::optional<DownloadSummary> summary;
  const auto started = std::chrono::steady_clock::now();
  {
    DownloadDispatcher dispatcher(books, pool, options);
    if (const DownloadStart started = dispatcher.start(request); started != DownloadStart::started) {
      if (started == DownloadStart::directoryInUse) {
        std::fprintf(stderr, "another download is writing into %s; try again when it has ended\n", dir.c_str());
        return kExitFailures;
      }
      if (started == DownloadStart::libraryUnavailable) {
        std::fprintf(stderr, "cannot use the library of %s: %s\n", dir.c_str(), dispatcher.startFailure().c_str());
        return kExitFailures;
      }
      return kExitUsage;
    }
    while (!dispatcher.waitFinished(kProgressInterval)) {
      if (interrupted) dispatcher.stop();
      if (showProgress) {
        printProgress(dispatcher.progress(),
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      }
    }
    summary = dispatcher.lastSummary();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (showProgress) std::fputs("\n", stderr);
  if (!summary) return kExitFailures;
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const std::size_t finished = summary->chaptersWritten + summary->chaptersFailed;
  std::fprintf(stderr,
               "%zu books, %zu chapters written, %zu already there, %zu failed, %zu without text, "
               "%zu kept for a merged file, %zu index pages failed, "
               "%zu books without a directory%s, %.2f s, %.1f chapters/s, peak RSS %ld KiB\n",
               summary->books, summary->chaptersWritten, summary->chaptersAlreadyThere, summary->chaptersFailed,
               summary->chaptersEmpty, summary->chaptersKept,
               summary->indexPagesFailed, summary->booksFailed, summary->stopped ? ", stopped" : "", seconds,
               seconds > 0 ? static_cast<double>(finished) / seconds : 0.0, usage.ru_maxrss);
  bool exportsComplete = true;
  if (!formats.empty() && !summary->stopped) {
    std::vector<std::string> sourceUrls;
    for (std::size_t row = 0; row < books.rowCount(); ++row) sourceUrls.push_back(textToUtf8(books.cell(row, kColumnUrl)));
    for (const ExportFormat format : formats) {
      std::vector<LibraryBookExport> exports;
      cli::ExportReport report;
      if (const Status exported = exportBooks(request.directory, format, sourceUrls, exports); !exported.isOk()) {
        std::fprintf(stderr, "cannot export from %s: %s\n", dir.c_str(), exported.reason().c_str());
        report.failed = 1;
      }
      cli::describeExports(exports, report);
      std::fputs(report.text.c_str(), stdout);
      exportsComplete = exportsComplete && report.complete();
    }
  }
  return summary->anyFailure() || summary->stopped || !exportsComplete ? kExitFailures : kExitOk;
}

int status(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "--dir") return usage();
  const std::filesystem::path dir(args[1]);
  // Status only ever reads: it neither creates a library nor writes to one.
  std::error_code error;
  if (!std::filesystem::exists(dir / BookLibrary::kFileName, error)) {
    std::fprintf(stderr, "no library in %s: nothing was downloaded there\n", args[1].c_str());
    return kExitFailures;
  }
  Status failure;
  const std::unique_ptr<BookLibrary> library = BookLibrary::openForReading(dir, failure);
  cli::LibraryReport report;
  if (library) failure = cli::describeLibrary(*library, report);
  if (!failure.isOk()) {
    std::fprintf(stderr, "cannot read the library of %s: %s\n", args[1].c_str(), failure.reason().c_str());
    return kExitFailures;
  }
  std::fputs(report.text.c_str(), stdout);
  return report.anyFailure() ? kExitFailures : kExitOk;
}

int exportBooks(const std::vector<std::string>& args) {
  std::string dir;
  std::optional<ExportFormat> format;
  std::optional<std::string> title;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--dir" && hasValue) {
      dir = args[++i];
    } else if (args[i] == "--format" && hasValue) {
      format = exportFormatNamed(args[++i]);
      if (!format) {
        std::fprintf(stderr, "unknown format %s: use txt-utf8 or epub\n", args[i].c_str());
        return kExitUsage;
      }
    } else if (args[i] == "--book" && hasValue) {
      title = args[++i];
    } else {
      return usage();
    }
  }
  if (dir.empty() || !format) return usage();
  std::vector<LibraryBookExport> exports;
  if (const Status exported = exportLibrary(dir, *format, title, exports); !exported.isOk()) {
    std::fprintf(stderr, "cannot export from %s: %s\n", dir.c_str(), exported.reason().c_str());
    return kExitFailures;
  }
  cli::ExportReport report;
  cli::describeExports(exports, report);
  std::fputs(report.text.c_str(), stdout);
  return report.complete() ? kExitOk : kExitFailures;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string command = args[0];
  args.erase(args.begin());
  int code = kExitUsage;
  if (command == "categories") {
    code = listCategories();
  } else if (command == "crawl") {
    code = crawl(args);
  } else if (command == "download") {
    code = download(args);
  } else if (command == "status") {
    code = status(args);
  } else if (command == "export") {
    code = exportBooks(args);
  } else {
    code = usage();
  }
  return code;
}
