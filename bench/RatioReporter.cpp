/*
 * Stores the time per iteration of measured runs as results arrive, then divides chosen pairs,
 * matched by exact benchmark name.
 */
#include "bench/RatioReporter.h"

#include <cstdio>

namespace bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Aggregates such as a mean are passed over; zero iterations would divide by zero below.
    if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
    const double iterations = static_cast<double>(run.iterations);
    // A repeated name overwrites its entry, so the last repetition counts.
    seconds_[run.benchmark_name()] = {run.cpu_accumulated_time / iterations,
                                      run.real_accumulated_time / iterations};
  }
}

void RatioReporter::PrintRatios(const std::vector<Ratio>& ratios, std::ostream& out) const {
  out << "\nRatios per iteration:                     CPU time    real time\n";
  for (const Ratio& ratio : ratios) {
    const auto numerator = seconds_.find(ratio.numerator);
    const auto denominator = seconds_.find(ratio.denominator);
    if (numerator == seconds_.end() || denominator == seconds_.end()) continue;
    const Seconds& a = numerator->second;
    const Seconds& b = denominator->second;
    char line[200];
    // Times are kept in seconds: 0.003 against 0.002 prints 1.50 and 3.000 ms / 2.000 ms.
    std::snprintf(line, sizeof line, "  %-40s %8.2f %12.2f   (CPU %.3f ms / %.3f ms)\n",
                  ratio.label.c_str(), a.cpu / b.cpu, a.real / b.real, a.cpu * 1e3, b.cpu * 1e3);
    out << line;
  }
}

}  // namespace bench
