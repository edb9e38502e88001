/*
 * Samples one download's CPU with perf and turns the report into microseconds per chapter for each
 * entry of cpuStages(). recordCommand builds the "perf record" prefix: CPU-clock at 2000 samples a
 * second, with 16 KiB stack copies for DWARF call chains. perfWorks tries that prefix on `true`
 * first. sampleDownload then runs the download under it and reads "perf report --children" text
 * through reportLines. Each stage is matched to report lines by isSymbol, and its inclusive
 * percentage is scaled by the sampled total per chapter. The perf data file lives in scratchDir
 * and is removed after reading.
 */
#include "bench/site/perf_breakdown.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "bench/site/child_process.h"

namespace nc::bench {
namespace {

constexpr const char* kSamplesPerSecond = "2000";
constexpr const char* kStackBytes = "dwarf,16384";
constexpr double kNanosecondsPerMicrosecond = 1000;

std::vector<std::string> recordCommand(const std::string& dataPath) {
  return {"perf",         "record",    "-q", "-e",     "cpu-clock", "-F", kSamplesPerSecond,
          "--call-graph", kStackBytes, "-o", dataPath, "--"};
}

// Whether perf's `shown` symbol is `name`, perhaps with an ABI tag, template or parameters.
bool isSymbol(std::string_view shown, std::string_view name) {
  if (!shown.starts_with(name)) return false;
  // The character after the prefix must end the name, so "nc::ProfilePage::parse" matches
  // "nc::ProfilePage::parse(char const*)" but not "nc::ProfilePage::parseAll".
  return shown.size() == name.size() || shown[name.size()] == '[' || shown[name.size()] == '<' ||
         shown[name.size()] == '(';
}

// perf report's lines "  19.32%  0.03%  [.] nc::ProfilePage::parse  ...": the symbol and its
// inclusive share in percent.
struct ReportLine {
  double children = 0;
  std::string symbol;
};

std::vector<ReportLine> reportLines(const std::string& report, double& totalNanoseconds) {
  std::vector<ReportLine> lines;
  std::istringstream text(report);
  for (std::string line; std::getline(text, line);) {
    double count = 0;
    // The header's event count is the sampled total, which the code takes as nanoseconds of CPU
    // clock.
    if (std::sscanf(line.c_str(), "# Event count (approx.): %lf", &count) == 1) totalNanoseconds = count;
    double children = 0;
    const std::size_t marker = line.find("] ");
    // Skips comment lines, lines with no "[.] " style marker and lines not starting with a
    // percentage; the first number read is the Children (inclusive) column.
    if (line.starts_with("#") || marker == std::string::npos || std::sscanf(line.c_str(), " %lf%%", &children) != 1) {
      continue;
    }
    std::string symbol = line.substr(marker + 2);
    // Drops the trailing blanks and dashes perf pads the symbol column with.
    symbol.erase(symbol.find_last_not_of(" -") + 1);
    lines.push_back({children, std::move(symbol)});
  }
  return lines;
}

}  // namespace

const std::vector<CpuStage>& cpuStages() {
  static const std::vector<CpuStage> stages = {
      {"chapter fetched and read", "nc::BookDownloader::fetchChapter"},
      {"  HTTP requests", "nc::HttpClient::perform"},
      {"  page decoded from its charset", "nc::decodeCharset"},
      {"  page parsed (UTF-8 check, libxml2 tree)", "nc::ProfilePage::parse"},
      {"    HTML tree built (UTF-8 check, libxml2)", "nc::HtmlDocument::parse"},
      {"    libxml2 tree freed", "xmlFreeDoc"},
      {"  chapter read by the profile", "nc::readChapterPage"},
      {"  chapter read by the built-in reader", "nc::readChapterPageUtf8"},
      {"    regular expressions compiled", "nc::Utf8Regex::Utf8Regex"},
      {"    CSS selectors and XPath run", "nc::selectElements"},
      {"    paragraphs of an element", "nc::paragraphsOf"},
      {"UTF-8 checked (any caller)", "nc::ValidUtf8::ValidUtf8"},
      {"chapter stored (file, library)", "nc::BookDownloader::storeChapter"},
      {"library batches committed", "nc::BatchWriter::commit"},
      {"book pages read (index)", "nc::BookDownloader::startBook"},
      {"books finished (library merge)", "nc::BookDownloader::finishBook"},
  };
  return stages;
}

bool perfWorks(const std::string& scratchDir) {
  std::vector<std::string> probe = recordCommand(scratchDir + "/probe.data");
  probe.push_back("true");
  // The probe records `true`, so a zero exit means perf could sample here.
  const bool works = runChild(probe, "", scratchDir).exitCode == 0;
  std::filesystem::remove(scratchDir + "/probe.data");
  return works;
}

PerfBreakdown sampleDownload(const DownloadCall& call, const std::string& scratchDir) {
  const std::string data = scratchDir + "/download.data";
  PerfBreakdown breakdown;
  const DownloadRun run = runDownload(call, scratchDir, recordCommand(data));
  // The downloaded files are deleted right away; only run.written is needed.
  std::filesystem::remove_all(call.directory);
  if (run.written <= 0) {
    breakdown.failure = "the sampled download wrote nothing: " + run.lastError;
    return breakdown;
  }
  const ChildRun report = runChild(
      {"perf", "report", "-i", data, "--stdio", "--children", "--sort", "symbol", "-g", "none", "--percent-limit", "0"},
      "", scratchDir);
  std::filesystem::remove(data);
  double totalNanoseconds = 0;
  const std::vector<ReportLine> lines = reportLines(report.output, totalNanoseconds);
  if (lines.empty() || totalNanoseconds <= 0) {
    breakdown.failure = "perf report gave no figures";
    return breakdown;
  }
  // E.g. 2,000,000,000 ns over 2000 chapters: 2e9 / 1000 / 2000 = 1000 µs per chapter.
  const double perChapter = totalNanoseconds / kNanosecondsPerMicrosecond / static_cast<double>(run.written);
  breakdown.totalPerChapter = perChapter;
  for (const CpuStage& stage : cpuStages()) {
    double share = 0;
    for (const ReportLine& line : lines) {
      // A symbol can appear on several lines (other templates or parameters), so the largest share
      // is kept; a stage never sampled stays 0.
      if (isSymbol(line.symbol, stage.symbol)) share = std::max(share, line.children);
    }
    // E.g. 19.32% of 1000 µs gives 193.2 µs; entries follow cpuStages() order.
    breakdown.perChapter.push_back(share / 100 * perChapter);
  }
  return breakdown;
}

}  // namespace nc::bench
