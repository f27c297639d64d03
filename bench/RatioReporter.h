#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

// The console report, plus the time per iteration of every benchmark so that
// comparisons can be printed as ratios once all have run. Both CPU and real
// time are kept: on a machine shared with other work the real time includes
// waiting for a processor, and the CPU time is the steadier comparison.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Ratio {
    std::string label;
    std::string numerator;  // benchmark names, e.g. "OpenAndScan/1000"
    std::string denominator;
  };

  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override;

  // One line per ratio; a ratio whose benchmarks did not run (filtered out,
  // or skipped with an error) is left out.
  void PrintRatios(const std::vector<Ratio>& ratios, std::ostream& out) const;

 private:
  struct Seconds {
    double cpu = 0;
    double real = 0;
  };
  std::map<std::string, Seconds> seconds_;  // per iteration, by benchmark name
};

}  // namespace bench
