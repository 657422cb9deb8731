// After Google Benchmark's own output, the speeds again as the Markdown tables of the README.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace zenthra::bench {

// The counter of the ratio of one member's speed to another's.
inline std::string RatioName(const std::string& ours, const std::string& other) {
  return ours + "/" + other;
}

// Each figure is a counter of one benchmark, found by the names that benchmarks.cpp gives them:
// with repetitions their median, else the one run. The cells of benchmarks that did not run are
// empty, and a table with no figure is left out.
class TablesReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  std::map<std::string, benchmark::UserCounters> counters_;  // by benchmark
};

}  // namespace zenthra::bench
