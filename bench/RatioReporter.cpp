#include "bench/RatioReporter.h"

#include <cstdio>

namespace bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
    seconds_[run.benchmark_name()] = run.real_accumulated_time / run.iterations;
  }
}

void RatioReporter::PrintRatios(const std::vector<Ratio>& ratios, std::ostream& out) const {
  out << "\nRatios (real time per iteration):\n";
  for (const Ratio& ratio : ratios) {
    const auto numerator = seconds_.find(ratio.numerator);
    const auto denominator = seconds_.find(ratio.denominator);
    if (numerator == seconds_.end() || denominator == seconds_.end()) continue;
    char line[160];
    std::snprintf(line, sizeof line, "  %-40s %8.2f  (%.3f ms / %.3f ms)\n", ratio.label.c_str(),
                  numerator->second / denominator->second, numerator->second * 1e3,
                  denominator->second * 1e3);
    out << line;
  }
}

}  // namespace bench
