// What reading a site through a site profile costs, against the bundled site's built-in readers,
// and what learning a profile costs. The sites run in this process on loopback (plain HTTP, no
// latency); novel-crawler-cli runs as a child process, and only its own CPU is counted.
//
//   site_profile_bench [--cli PATH] [--rounds N] [--books N] [--chapters N] [--paragraphs N]
//                      [--paragraph-chars N] [--threads MIN:MAX] [--gzip] [--learn-latency MS]
//                      [--profile learned|hand-written] [--perf]
//   (defaults: the build's novel-crawler-cli, 5 rounds, 20 books x 100 chapters of 20 paragraphs
//   x 100 characters, --threads 5:10, pages uncompressed, learning at latency 0, learned profiles;
//   bench/site/profile.sh runs it from a build directory). The command line is copied into a
//   scratch directory first and every run uses the copy.
//
// Learning: for each HTML fixture shape (classic, paged, modern), "site learn BOOK_URL --out FILE"
// on the page of a book of the full chapter count, once a round: the wall time from start to end
// (median and slowest; goal under 5 s), the requests the site counted while it ran and those the
// learner reports (goal at most 20), and the learner's confidence.
//
// CPU per chapter: user + system CPU of the command line (all its threads, from wait4) divided by
// the chapters it wrote, for one pooled download of the same books into a fresh directory:
//   (a) the bundled site read by the built-in readers (no --site);
//   (b) the bundled site read through its own profile ("site show" output passed as --site);
//   (c) each fixture shape read through a profile: the learned one, when it reads every chapter of
//       a book (else the hand-written one of the tests); the table says which.
// Every site serves the same number of books and chapters, with paragraphs of the same count and
// length (a fixture site's pages carry more around them: navigation, adverts, comments; the
// paged shape splits each chapter over two pages, the classic shape is GBK). The variants run in
// turn, the first one moving on each round; the table shows medians over the rounds, and the
// ratio is the median of each round's CPU per chapter over that of (a) (goal: at most 1.25).
// With --perf (perf installed), one more download of each variant is sampled with call chains and
// a table shows, for the functions of the chapter path (HTTP, charset decoding, the HTML parse,
// the profile's reading, regex compiling, CSS selection, storing), their inclusive CPU per chapter.
// KiB/chapter is what the site sent (all pages: book pages, chapter pages and their parts) per
// chapter written: how much markup a chapter's text comes with.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/site/bench_options.h"
#include "bench/site/bench_site.h"
#include "bench/site/child_process.h"
#include "bench/site/download_run.h"
#include "bench/site/learn_run.h"
#include "bench/site/perf_breakdown.h"
#include "tests/support/fixture_site_profiles.h"

#ifndef NC_CLI_PATH
#define NC_CLI_PATH "novel-crawler-cli"
#endif

namespace fs = std::filesystem;

namespace nc::bench {
namespace {

constexpr double kCpuGoalRatio = 1.25;
constexpr double kLearnGoalSeconds = 5;
constexpr std::uint64_t kLearnGoalRequests = 20;
constexpr double kMicroseconds = 1e6;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

const char* goal(bool met) {
  return met ? "met" : "NOT met";
}

std::string readText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

Status writeText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.flush();
  return file ? Status::ok() : Status::failure("could not write " + path);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// ---- Learning

struct ShapeLearning {
  demo::SiteShape shape = demo::SiteShape::classic;
  std::string bookUrl;
  std::string origin;       // of the site it was learned from
  std::string profilePath;  // the last profile learned; empty = none
  std::vector<LearnRun> runs;
};

Result<std::vector<ShapeLearning>> learnEveryShape(const BenchOptions& options, const std::string& scratch) {
  BookSizes sizes = options.sizes;
  sizes.latencyMs = options.learnLatencyMs;
  std::vector<std::unique_ptr<BenchSite>> sites;
  std::vector<ShapeLearning> shapes;
  for (demo::SiteShape shape : demo::kSiteShapes) {
    Result<std::unique_ptr<BenchSite>> site = startBenchSite(shape, sizes);
    if (!site.isOk()) return site.status();
    shapes.push_back({shape, (*site)->books.front().url, (*site)->origin(), {}, {}});
    sites.push_back(std::move(*site));
  }
  for (int round = 0; round < options.rounds; ++round) {
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      const std::string path = scratch + "/learned-" + sites[i]->name + ".toml";
      LearnRun run = learnProfile(options.cli, *sites[i]->server, shapes[i].bookUrl, path, scratch);
      if (run.learned) shapes[i].profilePath = path;
      shapes[i].runs.push_back(std::move(run));
    }
  }
  return shapes;
}

void printLearning(const std::vector<ShapeLearning>& shapes, const BenchOptions& options) {
  std::printf("Learning: \"site learn BOOK_URL --out FILE\" from a book of %d chapters, site latency %d ms; %d runs\n",
              options.sizes.chapters, options.learnLatencyMs, options.rounds);
  std::printf("%-8s %9s %9s %-8s %15s %-8s %s\n", "shape", "median s", "slowest s", "< 5 s", "site / learner", "<= 20",
              "confidence (last run)");
  for (const ShapeLearning& shape : shapes) {
    std::vector<double> seconds;
    std::uint64_t most = 0, least = UINT64_MAX;
    int learned = 0;
    for (const LearnRun& run : shape.runs) {
      seconds.push_back(run.seconds);
      most = std::max(most, run.siteRequests);
      least = std::min(least, run.siteRequests);
      learned += run.learned ? 1 : 0;
    }
    const LearnRun& last = shape.runs.back();
    const std::string site = least == most ? std::to_string(most) : std::to_string(least) + "-" + std::to_string(most);
    const std::string requests = site + " / " + std::to_string(last.learnerRequests);
    const double slowest = *std::max_element(seconds.begin(), seconds.end());
    std::printf("%-8s %9.3f %9.3f %-8s %15s %-8s %s%s\n", std::string(demo::shapeName(shape.shape)).c_str(),
                median(seconds), slowest, goal(slowest < kLearnGoalSeconds), requests.c_str(),
                goal(most <= kLearnGoalRequests), last.confidence.c_str(),
                learned == static_cast<int>(shape.runs.size()) ? "" : ("; not learned: " + last.failure).c_str());
  }
}

// ---- CPU per chapter

struct Variant {
  std::string label;
  std::string profile;  // which profile reads the site, for people
  const BenchSite* site = nullptr;
  std::string listPath;
  std::string profilePath;  // empty = the built-in readers
  std::vector<DownloadRun> runs;
  std::vector<std::uint64_t> bytesServed;  // by the site, in each run
};

struct Probe {
  long written = -1;
  std::uintmax_t bytes = 0;
};

// Downloads the site's first book as `profilePath` says.
Probe probeProfile(const BenchOptions& options, const BenchSite& site, const std::string& profilePath,
                   const std::string& scratch) {
  const std::string directory = scratch + "/probe";
  const DownloadRun run = runDownload(
      {options.cli, site.origin(), {"--url", site.books.front().url}, directory, options.threads, profilePath},
      scratch);
  const Probe probe{run.written, bookFileBytes(directory)};
  fs::remove_all(directory);
  return probe;
}

// The profile that reads fixture site `site` in the CPU figures, and why that one.
std::pair<std::string, std::string> chooseFixtureProfile(const BenchOptions& options, const BenchSite& site,
                                                         const ShapeLearning& learning, const std::string& scratch) {
  const std::string hand = scratch + "/hand-" + site.name + ".toml";
  (void)writeText(hand, fixtures::fixtureProfileText(learning.shape, site.origin()));
  if (options.profile == FixtureProfile::handWritten) return {hand, "hand-written"};
  if (learning.profilePath.empty()) return {hand, "hand-written (none learned)"};
  const std::string learned = scratch + "/learned-" + site.name + "-here.toml";
  (void)writeText(learned, replaceAll(readText(learning.profilePath), learning.origin, site.origin()));
  const Probe byLearned = probeProfile(options, site, learned, scratch);
  if (byLearned.written != options.sizes.chapters) {
    return {hand, "hand-written (the learned one read " + std::to_string(byLearned.written) + " of " +
                      std::to_string(options.sizes.chapters) + " chapters of a book)"};
  }
  const Probe byHand = probeProfile(options, site, hand, scratch);
  if (byLearned.bytes == byHand.bytes) return {learned, "learned (a book's files as the hand-written one's)"};
  return {learned, "learned (a book: " + std::to_string(byLearned.bytes) + " bytes, hand-written " +
                       std::to_string(byHand.bytes) + ")"};
}

Result<std::vector<Variant>> makeVariants(const BenchOptions& options,
                                          const std::vector<std::unique_ptr<BenchSite>>& sites,
                                          const std::vector<ShapeLearning>& learning, const std::string& scratch) {
  std::vector<Variant> variants;
  for (const auto& site : sites) {
    const std::string list = scratch + "/" + site->name + ".tsv";
    if (Status written = writeBookList(*site, list); !written.isOk()) return written;
    if (site->name == "bundled") {
      variants.push_back({"(a) bundled, built-in readers", "-", site.get(), list, {}, {}, {}});
      const std::string profile = scratch + "/bundled.toml";
      const ChildRun shown = runChild({options.cli, "site", "show"}, site->origin(), scratch);
      if (shown.exitCode != 0) return Status::failure("site show failed: " + shown.errors);
      if (Status saved = writeText(profile, shown.output); !saved.isOk()) return saved;
      variants.push_back({"(b) bundled, its own profile", "site show", site.get(), list, profile, {}, {}});
      continue;
    }
    const auto shape = std::find_if(learning.begin(), learning.end(), [&](const ShapeLearning& shape) {
      return demo::shapeName(shape.shape) == site->name;
    });
    auto [profile, note] = chooseFixtureProfile(options, *site, *shape, scratch);
    variants.push_back({"(c) " + site->name + ", a profile", note, site.get(), list, profile, {}, {}});
  }
  return variants;
}

void runRounds(std::vector<Variant>& variants, const BenchOptions& options, const std::string& scratch) {
  const std::string directory = scratch + "/download";
  for (int round = 0; round < options.rounds; ++round) {
    std::fprintf(stderr, "round %d of %d\n", round + 1, options.rounds);
    for (std::size_t i = 0; i < variants.size(); ++i) {
      Variant& variant = variants[(i + round) % variants.size()];
      const std::uint64_t bytesBefore = variant.site->server->stats().bytes;
      DownloadRun run = runDownload({options.cli,
                                     variant.site->origin(),
                                     {"--list", variant.listPath},
                                     directory,
                                     options.threads,
                                     variant.profilePath},
                                    scratch);
      if (run.written != variant.site->chapters) {
        std::fprintf(stderr, "%s: %ld of %d chapters written, exit %d: %s\n", variant.label.c_str(), run.written,
                     variant.site->chapters, run.exitCode, run.lastError.c_str());
      }
      variant.bytesServed.push_back(variant.site->server->stats().bytes - bytesBefore);
      variant.runs.push_back(std::move(run));
      fs::remove_all(directory);
    }
  }
}

double microsecondsPerChapter(const DownloadRun& run) {
  return run.written > 0 ? kMicroseconds * run.cpuSeconds / static_cast<double>(run.written) : 0;
}

// One variant's figures over the rounds, medians.
struct CpuRow {
  double cpuSeconds = 0;
  double perChapter = 0;  // microseconds of CPU
  double wallSeconds = 0;
  double ratio = 0;             // of each round's CPU per chapter to that of the first variant
  double pageKbPerChapter = 0;  // bytes the site served per chapter written, in KiB
  bool complete = true;         // every run wrote every chapter
};

CpuRow cpuRow(const Variant& variant, const Variant& base) {
  constexpr double kKib = 1024;
  std::vector<double> cpu, perChapter, wall, ratio, pageKb;
  CpuRow row;
  for (std::size_t round = 0; round < variant.runs.size(); ++round) {
    const DownloadRun& run = variant.runs[round];
    cpu.push_back(run.cpuSeconds);
    perChapter.push_back(microsecondsPerChapter(run));
    wall.push_back(run.wallSeconds);
    const double baseline = microsecondsPerChapter(base.runs[round]);
    ratio.push_back(baseline > 0 ? microsecondsPerChapter(run) / baseline : 0);
    pageKb.push_back(run.written > 0 ? variant.bytesServed[round] / kKib / static_cast<double>(run.written) : 0);
    row.complete = row.complete && run.written == variant.site->chapters;
  }
  row.cpuSeconds = median(cpu);
  row.perChapter = median(perChapter);
  row.wallSeconds = median(wall);
  row.ratio = median(ratio);
  row.pageKbPerChapter = median(pageKb);
  return row;
}

void printCpu(const std::vector<Variant>& variants, const BenchOptions& options) {
  const BookSizes& sizes = options.sizes;
  std::printf(
      "\nCPU per chapter: user + system CPU of the command line per chapter written; %d books x %d chapters"
      " (%d) of %d paragraphs x %d characters, latency 0, --threads %s, pages %s; %d interleaved rounds, "
      "medians\n",
      sizes.books, sizes.chapters, sizes.books * sizes.chapters, sizes.paragraphs, sizes.paragraphChars,
      options.threads.c_str(), sizes.gzip ? "gzip" : "uncompressed", options.rounds);
  std::printf("%-31s %7s %10s %7s %6s %-8s %10s %s\n", "variant", "CPU s", "us/chapter", "wall s", "x (a)", "<= 1.25x",
              "KiB/chapter", "profile");
  const Variant& base = variants.front();
  for (const Variant& variant : variants) {
    const CpuRow row = cpuRow(variant, base);
    std::printf("%-31s %7.3f %10.1f %7.3f %6.3f %-8s %10.1f %s%s\n", variant.label.c_str(), row.cpuSeconds,
                row.perChapter, row.wallSeconds, row.ratio, &variant == &base ? "-" : goal(row.ratio <= kCpuGoalRatio),
                row.pageKbPerChapter, variant.profile.c_str(),
                row.complete ? "" : " [some runs did not write every chapter]");
  }
  std::printf("rounds, us per chapter:\n");
  for (const Variant& variant : variants) {
    std::printf("  %-31s", variant.label.c_str());
    for (const DownloadRun& run : variant.runs) std::printf(" %7.1f", microsecondsPerChapter(run));
    std::printf("\n");
  }
}

// One more download of each variant, sampled by perf: where its CPU goes.
void printPerfBreakdown(const std::vector<Variant>& variants, const BenchOptions& options, const std::string& scratch) {
  if (!perfWorks(scratch)) {
    std::printf("\nperf: \"perf record\" does not run here; no breakdown\n");
    return;
  }
  std::vector<PerfBreakdown> breakdowns;
  for (const Variant& variant : variants) {
    std::fprintf(stderr, "perf: %s\n", variant.label.c_str());
    breakdowns.push_back(sampleDownload({options.cli,
                                         variant.site->origin(),
                                         {"--list", variant.listPath},
                                         scratch + "/download",
                                         options.threads,
                                         variant.profilePath},
                                        scratch));
  }
  std::printf(
      "\nperf: one download of each, CPU us per chapter by function, inclusive (with what it calls;"
      " lines overlap), sampled so larger than above\n%-44s",
      "function");
  for (const Variant& variant : variants) std::printf(" %9s", variant.label.substr(0, variant.label.find(',')).c_str());
  std::printf("\n%-44s", "all");
  for (const PerfBreakdown& breakdown : breakdowns) std::printf(" %9.1f", breakdown.totalPerChapter);
  std::printf("\n");
  for (std::size_t stage = 0; stage < cpuStages().size(); ++stage) {
    std::printf("%-44s", std::string(cpuStages()[stage].label).c_str());
    for (const PerfBreakdown& breakdown : breakdowns) {
      std::printf(" %9.1f", breakdown.failure.empty() ? breakdown.perChapter[stage] : 0.0);
    }
    std::printf("\n");
  }
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (!breakdowns[i].failure.empty())
      std::printf("%s: %s\n", variants[i].label.c_str(), breakdowns[i].failure.c_str());
  }
}

int runBench(const BenchOptions& options, const std::string& scratch) {
  Result<std::vector<ShapeLearning>> learning = learnEveryShape(options, scratch);
  if (!learning.isOk()) {
    std::fprintf(stderr, "%s\n", learning.reason().c_str());
    return 1;
  }
  printLearning(*learning, options);
  std::fflush(stdout);
  std::vector<std::unique_ptr<BenchSite>> sites;
  Result<std::unique_ptr<BenchSite>> bundled = startBenchSite(std::nullopt, options.sizes);
  if (!bundled.isOk()) {
    std::fprintf(stderr, "%s\n", bundled.reason().c_str());
    return 1;
  }
  sites.push_back(std::move(*bundled));
  for (demo::SiteShape shape : demo::kSiteShapes) {
    Result<std::unique_ptr<BenchSite>> site = startBenchSite(shape, options.sizes);
    if (!site.isOk()) {
      std::fprintf(stderr, "%s\n", site.reason().c_str());
      return 1;
    }
    sites.push_back(std::move(*site));
  }
  Result<std::vector<Variant>> variants = makeVariants(options, sites, *learning, scratch);
  if (!variants.isOk()) {
    std::fprintf(stderr, "%s\n", variants.reason().c_str());
    return 1;
  }
  runRounds(*variants, options, scratch);
  printCpu(*variants, options);
  if (options.perf) printPerfBreakdown(*variants, options, scratch);
  return 0;
}

}  // namespace
}  // namespace nc::bench

int main(int argc, char** argv) {
  nc::Result<nc::bench::BenchOptions> options = nc::bench::parseBenchOptions(argc, argv, NC_CLI_PATH);
  if (!options.isOk()) {
    std::fprintf(stderr, "%s\n", options.reason().c_str());
    return 2;
  }
  std::string scratch = (fs::temp_directory_path() / "site-profile-bench-XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr) {
    std::fprintf(stderr, "could not make a scratch directory in %s\n", fs::temp_directory_path().c_str());
    return 1;
  }
  // Every run uses this copy, so that a rebuild while the benchmark runs does not mix two builds.
  nc::bench::BenchOptions settled = *options;
  settled.cli = scratch + "/novel-crawler-cli";
  std::error_code copyError;
  fs::copy_file(options->cli, settled.cli, copyError);
  if (copyError) {
    std::fprintf(stderr, "could not copy %s: %s\n", options->cli.c_str(), copyError.message().c_str());
    fs::remove_all(scratch);
    return 1;
  }
  const int status = nc::bench::runBench(settled, scratch);
  fs::remove_all(scratch);
  return status;
}
