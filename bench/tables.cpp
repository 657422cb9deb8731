/*
 * Gathers the counters of finished benchmarks and prints them as Markdown tables after the console
 * output. ReportRuns files the counters under each benchmark's name, and Finalize builds four
 * tables from that map and prints them. The builders find figures purely by name, so the strings
 * here must match those registered in benchmarks.cpp: a mismatch gives an empty cell, not an
 * error. Each successful lookup also marks its table as worth printing, so the cells have to be
 * looked up before Print is called.
 */
#include "bench/tables.h"

#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <set>
#include <utility>

#include "bench/workloads.h"

namespace zenthra::bench {
namespace {

using Counters = std::map<std::string, benchmark::UserCounters>;
using Row = std::vector<std::string>;

// Rows are collected first and printed later, because only the finished table knows whether any of
// its figures was measured.
class Table {
 public:
  // Every column but those in `textColumns` holds figures, aligned to the right.
  Table(const Counters& counters, Row header, std::set<size_t> textColumns = {0})
      : counters_(counters), rows_{std::move(header)}, textColumns_(std::move(textColumns)) {}

  // A speed in whole megapixels a second, or nothing if the benchmark did not run.
  std::string Speed(const std::string& benchmark, const std::string& counter) {
    return Figure(benchmark, counter, 0);
  }
  // Reads the stored ratio instead of dividing the two speeds shown: with repetitions, the median
  // of the ratios can differ from the ratio of the medians.
  std::string Ratio(const std::string& benchmark, const std::string& ours,
                    const std::string& other) {
    return Figure(benchmark, RatioName(ours, other), 2);
  }

  void Add(Row row) { rows_.push_back(std::move(row)); }

  void Print(std::ostream& out) const {
    // Labels alone do not count: only a figure that was found sets this flag.
    if (!measured_) return;
    out << '\n';
    PrintRow(out, rows_[0]);
    // The header decides the number of columns, so each row added needs as many cells as the
    // header.
    for (size_t i = 0; i < rows_[0].size(); ++i)
      out << (textColumns_.contains(i) ? "|---" : "|--:");
    out << "|\n";
    for (size_t i = 1; i < rows_.size(); ++i) PrintRow(out, rows_[i]);
  }

 private:
  std::string Figure(const std::string& benchmark, const std::string& counter, int decimals) {
    const auto found = counters_.find(benchmark);
    // The benchmark may have run and still lack this counter, so both are checked before `at`,
    // which would throw.
    if (found == counters_.end() || !found->second.contains(counter)) return "";
    measured_ = true;
    char text[32];
    // With 0 decimals 1234.56 becomes "1235", and with 2 a ratio of 1.254 becomes "1.25".
    std::snprintf(text, sizeof text, "%.*f", decimals, found->second.at(counter).value);
    return text;
  }

  static void PrintRow(std::ostream& out, const Row& row) {
    // A cell "12" gives "| 12 " and an empty one just "| ", so that the next bar follows after a
    // single space.
    for (const std::string& cell : row) out << "| " << cell << (cell.empty() ? "" : " ");
    out << "|\n";
  }

  // Refers to the reporter's own map, so a table must not outlive the reporter.
  const Counters& counters_;
  std::vector<Row> rows_;  // the header first
  std::set<size_t> textColumns_;
  bool measured_ = false;
};

// "a / b", or nothing if neither is there.
std::string Pair(const std::string& a, const std::string& b) {
  // With one speed missing the slash stays, as in "850 / ", which shows which of the two was
  // measured.
  return a.empty() && b.empty() ? "" : a + " / " + b;
}

// One row for each mode: four cells of paired speeds, then the JPEG decoder's speed and the ratio
// to it.
Table Decoding(const Counters& counters) {
  Table table(counters, {"samples / packed coefficients", "level 0", "level 1", "level 2",
                         "level 3", "libjpeg-turbo, 4:2:0, same file size", "ratio"});
  for (int mode = 0; mode < 4; ++mode) {
    const std::string m = "mode" + std::to_string(mode), jpeg = "compare/jpeg/" + m;
    Row row = {"mode " + std::to_string(mode)};
    for (int level = 0; level < 4; ++level) {
      const std::string at = m + "/level" + std::to_string(level);
      // Samples measured against JPEG have no benchmark of their own. Mode 0 at level 0 is
      // therefore read from "compare/jpeg/mode0", counter "samples", but at level 1 from
      // "samples/mode0/level1", counter "MP/s".
      const std::string samples = IsComparedWithJpeg(mode, level)
                                      ? table.Speed(jpeg, "samples")
                                      : table.Speed("samples/" + at, "MP/s");
      row.push_back(Pair(samples, table.Speed("packed/" + at, "MP/s")));
    }
    // Mode 3 has no JPEG comparison, so this cell and the next stay empty there.
    row.push_back(table.Speed(jpeg, "libjpeg-turbo"));
    row.push_back(table.Ratio(jpeg, "samples", "libjpeg-turbo"));
    table.Add(std::move(row));
  }
  return table;
}

Table Comparisons(const Counters& counters) {
  Table table(counters, {"Zenthra", "speed", "compared with", "speed", "ratio"}, {0, 2});
  std::string previous;
  // Member `ours` of `benchmark` against its last, `other`, whose speed is on the first row only.
  const auto add = [&](const std::string& benchmark, const std::string& ours,
                       const std::string& oursLabel, const std::string& other,
                       const std::string& otherLabel) {
    // The exchange stores the new name and returns the old one, so rows of one benchmark must
    // follow each other. For "compare/zimg/4:2:0" the mosaic row shows zimg's speed and the next
    // two leave it out.
    const bool first = std::exchange(previous, benchmark) != benchmark;
    table.Add({oursLabel, table.Speed(benchmark, ours), otherLabel,
               first ? table.Speed(benchmark, other) : "", table.Ratio(benchmark, ours, other)});
  };
  add("compare/zimg/4:4:4", "full-resolution", R"(full-resolution chroma to "16pl")", "zimg",
      "zimg, 12-bit 4:4:4 to 16-bit RGB, new curve and primaries");
  // Labels such as "the same" refer to the row above, so these rows cannot be reordered without
  // rewording them.
  add("compare/zimg/4:2:0", "mosaic", R"(mosaic chroma to "16pl")", "zimg",
      "zimg, the same from 4:2:0");
  add("compare/zimg/4:2:0", "interpolating", R"(block colour, interpolating, to "16pl")", "zimg",
      "the same");
  add("compare/zimg/4:2:0", "weighted", R"(block colour, weighted, to "16pl")", "zimg", "the same");
  add("compare/floor", "fixed-stages", R"(full-resolution chroma to "rgba")", "floor",
      "a loop that only loads, gathers and stores");
  add("compare/floor", "3d-table", "the same with a 33-point 3D table", "floor", "that loop");
  add("compare/threads/decode", "8-threads", "decode mode 0 on 8 threads", "1-thread", "1 thread");
  add("compare/threads/convert", "8-threads", R"(mosaic chroma to "rgba" on 8 threads)", "1-thread",
      "1 thread");
  return table;
}

// One row of speeds, of the benchmarks `prefix` + each name.
Table SpeedRow(const Counters& counters, const std::string& title, const Row& names,
               const std::string& prefix) {
  Row header = {title}, speeds = {"speed"};
  // The title heads the label column and the names follow, in the order in which the loop below
  // adds their speeds.
  header.insert(header.end(), names.begin(), names.end());
  Table table(counters, header);
  for (const std::string& name : names) speeds.push_back(table.Speed(prefix + name, "MP/s"));
  table.Add(speeds);
  return table;
}

Table Formats(const Counters& counters) {
  Row names;
  for (const support::FormatInfo& format : support::kFormatInfos) {
    // The same test decides in benchmarks.cpp which formats get a "format/" benchmark, so no
    // column is made for a format without one.
    if (!IsComparedFormat(format)) names.emplace_back(format.name);
  }
  return SpeedRow(counters, "full-resolution chroma to", names, "format/");
}

Table AllStages(const Counters& counters) {
  Row names;
  for (const support::Source source : support::kSources) names.push_back(NameOf(source));
  return SpeedRow(counters, R"(every stage on, to "rgba")", names, "all-stages/");
}

}  // namespace

void TablesReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // The median comes after the repetitions, and replaces them.
    if (!run.error_occurred &&
        (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")) {
      // The function name lacks the suffixes, such as "/manual_time", that Google Benchmark adds
      // to the full name, so it equals the name that was registered and that the tables look up.
      counters_[run.run_name.function_name] = run.counters;
    }
  }
}

void TablesReporter::Finalize() {
  ConsoleReporter::Finalize();
  // All four tables are built from the complete map before the first is printed.
  for (const Table& table :
       {Decoding(counters_), Comparisons(counters_), Formats(counters_), AllStages(counters_)}) {
    table.Print(GetOutputStream());
  }
}

}  // namespace zenthra::bench
