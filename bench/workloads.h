// The library's side of each benchmark: one whole picture, through the provider.
#pragma once

#include <functional>
#include <string>

#include "support/host_contract.h"
#include "support/picture_encoder.h"

namespace zenthra::bench {

inline constexpr int kWidth = 3840, kHeight = 2160;

// The work on some whole pictures, in pieces that may run at once. A copy has its own output
// buffers.
struct Workload {
  int pieces;
  std::function<void(int)> runPiece;
  int pictures = 1;
};

// The least value from `low` to `high` from which on `holds` is true, or `high`.
int FirstWhere(int low, int high, auto holds) {
  while (low < high) {
    const int middle = (low + high) / 2;
    holds(middle) ? high = middle : low = middle + 1;
  }
  return low;
}

// Each of these is made on first use, and kept.
const support::RgbImage& Scene();
const support::LumaChromaPicture& ScenePlanes(support::ChromaLayout layout);
// At about 3.5 bits a pixel.
const support::CodedPicture& CodedScene(int mode);

// `output` is `kDecodeSamples` or `kDecodePackedCoefficients`.
Workload Decoding(int mode, int level, uint8_t output);

// Level 0 samples of modes 0 to 2 are measured against libjpeg-turbo, and not on their own.
inline bool IsComparedWithJpeg(int mode, int level) { return level == 0 && mode < 3; }

// "rgba" and "16pl" are measured against the floor and zimg, and not on their own.
inline bool IsComparedFormat(const support::FormatInfo& format) {
  return format.fourcc == Rgba8 || format.fourcc == Rgb16Planar;
}

// As the benchmarks and the tables call it.
inline std::string NameOf(support::Source source) {
  constexpr const char* kNames[] = {"mosaic", "full-resolution", "interpolating", "weighted"};
  return kNames[static_cast<int>(source)];
}

enum class Stages { kFixed, kWithLut3D, kAll };
Workload Converting(support::Source source, const support::FormatInfo& format, Stages stages);

}  // namespace zenthra::bench
