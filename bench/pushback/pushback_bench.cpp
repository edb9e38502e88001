// Pooled downloads from a site that answers 429 to a share of requests: chapters per second with
// the concurrency following the pushback (adaptive) against a fixed pool of the same maximum,
// and the 429 answers each received. The demo site runs in this process (plain HTTP, 20 ms
// latency); the two variants alternate over the rounds, each into a fresh directory.
//
//   pushback_bench [ROUNDS] [SHARE]   (defaults: 3 rounds, 0.2)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/book_list.h"
#include "demo-site/novel_site_server.h"
#include "download/download_dispatcher.h"
#include "pool/thread_pool.h"
#include "text/code_page.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Every answer of the demo site is held back this many milliseconds (passed to the site as
// options.latencyMs in main), so each request spends a fixed wait before its reply arrives.
constexpr int kLatencyMs = 20;
constexpr int kBooks = 4;
constexpr int kChaptersPerBook = 100;
constexpr int kMaxThreads = 10;
constexpr int kAttempts = 10;  // enough that no chapter is lost to the refusals

// What one run measured; all fields stay zero when the download could not be started or did not
// finish in time, so that run's row prints zeros.
struct Figures {
  double seconds = 0;
  std::size_t chapters = 0;
  std::size_t failed = 0;
  std::uint64_t tooMany = 0;  // 429 answers the site sent
  std::size_t decreases = 0;
  // The lowest concurrency the download's summary reports for the run.
  int lowest = 0;
};

// Builds a list of kBooks rows, each pointing at a book page of the in-process site, runs one
// pooled download of them into `directory` and returns its figures; `adaptive` is the only setting
// that differs between the two variants.
Figures run(nc::demo::NovelSiteServer& site, bool adaptive, const fs::path& directory) {
  nc::BookList books;
  for (int id = 1; id <= kBooks; ++id) {
    books.appendRow({nc::utf8ToText(site.origin() + nc::demo::NovelSiteContent::bookPath(id)),
                     {},
                     nc::utf8ToText("book " + std::to_string(id)),
                     {}});
  }
  nc::ThreadPool pool;
  nc::DispatcherOptions options;
  options.site.origin = site.origin();
  options.site.retry.maxAttempts = kAttempts;
  options.adaptiveConcurrency = adaptive;
  nc::DownloadDispatcher dispatcher(books, pool, options);
  nc::DownloadRequest request;
  request.directory = directory;
  request.mode = nc::ThreadMode::pooled;
  // Minimum and maximum are equal, so both variants start from the same pool of kMaxThreads and
  // differ only in options.adaptiveConcurrency.
  request.minThreads = kMaxThreads;
  request.maxThreads = kMaxThreads;
  // The site's 429 counter is cumulative over the whole process, because the same site serves
  // every run; this run's share is the difference with the count taken here, e.g. 120 before and
  // 200 after gives 80.
  const std::uint64_t before = site.stats().faults[static_cast<int>(nc::demo::FaultKind::tooMany)];
  const auto start = std::chrono::steady_clock::now();
  Figures figures;
  // A download that does not start, or does not finish within 600 s, yields zeroed figures rather
  // than ending the program.
  if (!dispatcher.start(request).isOk() || !dispatcher.waitFinished(600s)) return figures;
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const nc::DownloadSummary summary = *dispatcher.lastSummary();
  figures.chapters = summary.chaptersWritten;
  figures.failed = summary.chaptersFailed;
  figures.tooMany = site.stats().faults[static_cast<int>(nc::demo::FaultKind::tooMany)] - before;
  figures.decreases = summary.concurrencyDecreases;
  figures.lowest = summary.lowestConcurrency;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  // A missing or non-numeric count becomes 1 (atoi gives 0, clamped by max), which also keeps the
  // divisions by `rounds` at the end from dividing by zero.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const double share = argc > 2 ? std::atof(argv[2]) : 0.2;
  nc::demo::SiteOptions options;
  // Port 0 lets the system choose a free port; site.origin() then carries the chosen one.
  options.port = 0;
  options.https = false;
  options.latencyMs = kLatencyMs;
  options.content.booksPerPage = kBooks;
  options.content.pagesPerCategory = 1;
  options.content.chaptersPerBook = kChaptersPerBook;
  options.faults.tooManyProbability = share;
  options.faults.onlyChapters = true;
  nc::demo::NovelSiteServer site(options);
  if (!site.start()) {
    std::fprintf(stderr, "the demo site did not start\n");
    return 1;
  }
  // The process id keeps the scratch root of two benchmarks running at once apart.
  const fs::path root = fs::temp_directory_path() / ("novel-pushback-" + std::to_string(getpid()));
  std::printf("%d books of %d chapters, pool of %d, %d ms latency, %.0f%% of index and chapter requests answered 429\n",
              kBooks, kChaptersPerBook, kMaxThreads, kLatencyMs, share * 100);
  std::printf("%-6s %-9s %9s %10s %6s %6s %10s %8s\n", "round", "variant", "chapters", "chapters/s", "failed", "429s",
              "decreases", "lowest");
  double rate[2] = {0, 0};
  std::uint64_t tooMany[2] = {0, 0};
  for (int round = 1; round <= rounds; ++round) {
    // Adaptive runs first and fixed second in every round, so a slow period of the machine tends
    // to touch both variants instead of one.
    for (const bool adaptive : {true, false}) {
      const fs::path directory = root / (std::to_string(round) + (adaptive ? "-adaptive" : "-fixed"));
      const Figures figures = run(site, adaptive, directory);
      // Each run's directory is removed right after it, so the next run writes into a fresh, empty
      // one.
      fs::remove_all(directory);
      // A failed run has zero seconds and is counted as 0 chapters per second instead of dividing
      // by zero.
      const double perSecond = figures.seconds > 0 ? static_cast<double>(figures.chapters) / figures.seconds : 0;
      // Index 0 sums the adaptive runs and index 1 the fixed ones; both are divided by `rounds`
      // below.
      rate[adaptive ? 0 : 1] += perSecond;
      tooMany[adaptive ? 0 : 1] += figures.tooMany;
      std::printf("%-6d %-9s %9zu %10.1f %6zu %6llu %10zu %8d\n", round, adaptive ? "adaptive" : "fixed",
                  figures.chapters, perSecond, figures.failed, static_cast<unsigned long long>(figures.tooMany),
                  figures.decreases, figures.lowest);
    }
  }
  fs::remove_all(root);
  // The ratio is printed as 0 when the fixed variant averaged 0 chapters per second.
  std::printf("mean chapters/s: adaptive %.1f, fixed %.1f; adaptive / fixed = %.2f\n", rate[0] / rounds,
              rate[1] / rounds, rate[1] > 0 ? rate[0] / rate[1] : 0.0);
  std::printf("429s received per run: adaptive %.0f, fixed %.0f\n", static_cast<double>(tooMany[0]) / rounds,
              static_cast<double>(tooMany[1]) / rounds);
  return 0;
}
