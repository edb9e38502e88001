// Where one download's CPU goes: the download run once under "perf record" (CPU-clock samples
// with DWARF call chains), then, for a few functions of the chapter path, their inclusive share of
// the samples (the function and everything it calls) as CPU microseconds per chapter written.
// perf's own work makes every figure larger than an unsampled run's, and a call chain cut short
// (a deep stack beyond the copy perf takes) loses its callers, so a caller may show less than its
// callee: read the figures as sizes, not sums. Call from one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bench/site/download_run.h"

namespace nc::bench {

// One line of the breakdown: a function, by its name as perf shows it.
struct CpuStage {
  std::string_view label;
  std::string_view symbol;  // the name, without parameters or an ABI tag
};

// The stages the breakdown shows, in order; stages overlap (a caller holds its callees).
const std::vector<CpuStage>& cpuStages();

struct PerfBreakdown {
  std::string failure;  // empty when the figures are there
  double totalPerChapter = 0;
  std::vector<double> perChapter;  // microseconds, one per cpuStages() entry
};

// Whether "perf record" can sample a program here.
bool perfWorks(const std::string& scratchDir);

PerfBreakdown sampleDownload(const DownloadCall& call, const std::string& scratchDir);

}  // namespace nc::bench
