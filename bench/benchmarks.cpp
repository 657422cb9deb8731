// Every speed is in megapixels of the full-size picture a second, whatever the level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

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

constexpr const char* kSourceNames[] = {"mosaic", "full-resolution", "interpolating", "weighted"};

double SecondsOf(const Workload& workload) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < workload.pieces; ++i) workload.runPiece(i);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// By the median, which a busy machine disturbs least.
double Speed(std::vector<double> seconds) {
  std::ranges::sort(seconds);
  return kWidth * kHeight / 1e6 / seconds[seconds.size() / 2];
}

// The two sides take turns, so that both meet the same state of the machine. `goal` is the least
// ratio of our speed to the other's that we want.
void Add(const std::string& name, MakeWorkload makeOurs, MakeWorkload makeOther = {},
         double goal = 0, int pictures = 1) {
  const auto run = [=](benchmark::State& state) {
    const Workload ours = makeOurs(), other = makeOther ? makeOther() : Workload{};
    std::vector<double> ourSeconds, otherSeconds;
    SecondsOf(ours), SecondsOf(other);  // to warm up
    for ([[maybe_unused]] auto iteration : state) {
      state.SetIterationTime(ourSeconds.emplace_back(SecondsOf(ours)));
      otherSeconds.push_back(SecondsOf(other));
    }
    state.counters["MP/s"] = pictures * Speed(ourSeconds);
    if (makeOther) {
      state.counters["other_MP/s"] = pictures * Speed(otherSeconds);
      char ratio[64];
      std::snprintf(ratio, sizeof ratio, "ratio %.2f, goal %.2f",
                    Speed(ourSeconds) / Speed(otherSeconds), goal);
      state.SetLabel(ratio);
    }
  };
  benchmark::RegisterBenchmark(name.c_str(), run)->UseManualTime()->Unit(benchmark::kMillisecond);
}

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
      return {1, runAll};
    };
  };
  Add("compare/8-threads/" + name, on(8), on(1), 6, kPictures);
}

std::string NameOf(Source source) { return kSourceNames[static_cast<int>(source)]; }

void AddComparisons() {
  for (const int mode : {0, 1, 2}) {
    Add(
        "compare/jpeg/mode" + std::to_string(mode),
        [=] { return Decoding(mode, 0, kDecodeSamples); },
        [=] { return JpegDecoding(CodedScene(mode).bitstream.size()); }, mode == 0 ? 1.1 : 0.9);
  }

  const support::FormatInfo planar = InfoOf(Rgb16Planar), rgba = InfoOf(Rgba8);
  for (const Source source : support::kSources) {
    const bool full = source == Source::kFullResolution;
    Add(
        "compare/zimg/" + NameOf(source),
        [=] { return Converting(source, planar, Stages::kFixed); },
        [=] {
          return ZimgConverting(full ? ChromaLayout::kFullResolution : ChromaLayout::kMosaic);
        },
        full                          ? 1.6
        : source == Source::kWeighted ? 1.0
                                      : 1.25);
  }
  Add(
      "compare/floor/fixed-stages",
      [=] { return Converting(Source::kFullResolution, rgba, Stages::kFixed); }, ConversionFloor,
      0.45);
  Add(
      "compare/floor/3d-table",
      [=] { return Converting(Source::kFullResolution, rgba, Stages::kWithLut3D); },
      ConversionFloor, 0.18);

  AddScaling("decode", [] { return Decoding(0, 0, kDecodeSamples); });
  AddScaling("convert", [=] { return Converting(Source::kMosaic, rgba, Stages::kFixed); });
}

void AddDecoders() {
  for (const uint8_t output : {kDecodeSamples, kDecodePackedCoefficients}) {
    for (int mode = 0; mode < 4; ++mode) {
      for (int level = 0; level < 4; ++level) {
        Add(std::string(output == kDecodeSamples ? "samples" : "packed") + "/mode" +
                std::to_string(mode) + "/level" + std::to_string(level),
            [=] { return Decoding(mode, level, output); });
      }
    }
  }
}

void AddConverters() {
  for (const support::FormatInfo& format : kFormatInfos) {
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
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
