// Every speed is in megapixels of the full-size picture a second, whatever the level.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/tables.h"
#include "bench/workloads.h"
#include "bench/yardsticks.h"
#include "support/parallel.h"

namespace zenthra::bench {
namespace {

using support::ChromaLayout;
using support::InfoOf;
using support::kFormatInfos;
using support::Source;
using MakeWorkload = std::function<Workload()>;

double SecondsOf(const Workload& workload) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < workload.pieces; ++i) workload.runPiece(i);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// By the median, which a busy machine disturbs least.
double Speed(const Workload& workload, std::vector<double> seconds) {
  std::ranges::sort(seconds);
  return workload.pictures * kWidth * kHeight / 1e6 / seconds[seconds.size() / 2];
}

// A member with a `goal` is compared with the last member of its group, and `goal` is the least
// ratio of its speed to that one's that we want.
struct Member {
  std::string name;
  MakeWorkload make;
  double goal = 0;
};

// The members take turns in each iteration, so that all meet the same state of the machine; an
// iteration lasts the whole turn. Each speed, and each ratio, is a counter named after its members,
// so that with repetitions the median aggregate of a ratio is the median of the runs' ratios.
void Add(const std::string& name, const std::vector<Member>& members) {
  const std::string& yardstick = members.back().name;
  std::string goals;
  for (const Member& member : members) {
    if (member.goal == 0) continue;
    char goal[128];
    std::snprintf(goal, sizeof goal, "%s %s %.2f", goals.empty() ? "goal" : ",",
                  RatioName(member.name, yardstick).c_str(), member.goal);
    goals += goal;
  }
  const auto run = [=](benchmark::State& state) {
    std::vector<Workload> workloads;
    for (const Member& member : members)
      SecondsOf(workloads.emplace_back(member.make()));  // warms up
    std::vector<std::vector<double>> seconds(members.size());
    for ([[maybe_unused]] auto iteration : state) {
      double turn = 0;
      for (size_t i = 0; i < members.size(); ++i) {
        turn += seconds[i].emplace_back(SecondsOf(workloads[i]));
      }
      state.SetIterationTime(turn);
    }
    const double other = Speed(workloads.back(), seconds.back());
    for (size_t i = 0; i < members.size(); ++i) {
      const double speed = Speed(workloads[i], seconds[i]);
      state.counters[members[i].name] = speed;
      if (members[i].goal != 0)
        state.counters[RatioName(members[i].name, yardstick)] = speed / other;
    }
    state.SetLabel(goals);
  };
  benchmark::RegisterBenchmark(name.c_str(), run)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// A benchmark of its own.
void Add(const std::string& name, MakeWorkload make) { Add(name, {{"MP/s", std::move(make)}}); }

// Several pictures to a turn: one alone takes 8 threads little longer than it takes to wake them.
void AddScaling(const std::string& name, MakeWorkload makeOne) {
  constexpr int kPictures = 8;
  const auto on = [=](int threads) -> MakeWorkload {
    return [=]() -> Workload {
      const std::vector<Workload> pictures(kPictures, makeOne());
      const int pieces = pictures[0].pieces;
      const auto runAll = [=](int) {
        support::ParallelFor(kPictures * pieces, threads,
                             [&](int i) { pictures[i / pieces].runPiece(i % pieces); });
      };
      return {1, runAll, kPictures};
    };
  };
  Add("compare/threads/" + name, {{"8-threads", on(8), 6}, {"1-thread", on(1)}});
}

void AddComparisons() {
  for (const int mode : {0, 1, 2}) {
    Add("compare/jpeg/mode" + std::to_string(mode),
        {{"samples", [=] { return Decoding(mode, 0, kDecodeSamples); }, mode == 0 ? 1.1 : 0.9},
         {"libjpeg-turbo", [=] { return JpegDecoding(CodedScene(mode).bitstream.size()); }}});
  }

  const support::FormatInfo planar = InfoOf(Rgb16Planar), rgba = InfoOf(Rgba8);
  const auto toPlanar = [=](Source source, double goal) -> Member {
    return {NameOf(source), [=] { return Converting(source, planar, Stages::kFixed); }, goal};
  };
  const auto zimg = [](ChromaLayout layout) -> Member {
    return {"zimg", [=] { return ZimgConverting(layout); }};
  };
  Add("compare/zimg/4:4:4",
      {toPlanar(Source::kFullResolution, 1.6), zimg(ChromaLayout::kFullResolution)});
  Add("compare/zimg/4:2:0",
      {toPlanar(Source::kMosaic, 1.25), toPlanar(Source::kInterpolating, 1.25),
       toPlanar(Source::kWeighted, 1.0), zimg(ChromaLayout::kMosaic)});

  const auto toRgba = [=](Stages stages) {
    return [=] { return Converting(Source::kFullResolution, rgba, stages); };
  };
  Add("compare/floor", {{"fixed-stages", toRgba(Stages::kFixed), 0.45},
                        {"3d-table", toRgba(Stages::kWithLut3D), 0.18},
                        {"floor", ConversionFloor}});

  AddScaling("decode", [] { return Decoding(0, 0, kDecodeSamples); });
  AddScaling("convert", [=] { return Converting(Source::kMosaic, rgba, Stages::kFixed); });
}

void AddDecoders() {
  for (const uint8_t output : {kDecodeSamples, kDecodePackedCoefficients}) {
    for (int mode = 0; mode < 4; ++mode) {
      for (int level = 0; level < 4; ++level) {
        if (output == kDecodeSamples && IsComparedWithJpeg(mode, level)) continue;
        Add(std::string(output == kDecodeSamples ? "samples" : "packed") + "/mode" +
                std::to_string(mode) + "/level" + std::to_string(level),
            [=] { return Decoding(mode, level, output); });
      }
    }
  }
}

void AddConverters() {
  for (const support::FormatInfo& format : kFormatInfos) {
    if (IsComparedFormat(format)) continue;
    Add("format/" + std::string(format.name),
        [=] { return Converting(Source::kFullResolution, format, Stages::kFixed); });
  }
  for (const Source source : support::kSources) {
    Add("all-stages/" + NameOf(source),
        [=] { return Converting(source, InfoOf(Rgba8), Stages::kAll); });
  }
}

}  // namespace
}  // namespace zenthra::bench

int main(int argc, char** argv) {
  using namespace zenthra::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const double bits = 8.0 * CodedScene(0).bitstream.size() / (kWidth * kHeight);
  benchmark::AddCustomContext("Picture", std::to_string(kWidth) + " x " + std::to_string(kHeight) +
                                             ", " + std::to_string(bits) +
                                             " bits a pixel in mode 0");
  AddComparisons();
  AddDecoders();
  AddConverters();
  // In colour on a terminal only, as Google Benchmark's own reporter does by default.
  TablesReporter reporter(isatty(STDOUT_FILENO) ? TablesReporter::OO_Color
                                                : TablesReporter::OO_None);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
