// The library's side of each benchmark: one whole picture, through the provider.
#pragma once

#include <functional>

#include "support/host_contract.h"
#include "support/picture_encoder.h"

namespace zenthra::bench {

inline constexpr int kWidth = 3840, kHeight = 2160;

// Works through the picture once. It owns its buffers.
using Workload = std::function<void()>;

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
Workload Decoding(int mode, int level, uint8_t output, int threads = 1);

enum class Stages { kFixed, kWithLut3D, kAll };
Workload Converting(support::Source source, const support::FormatInfo& format, Stages stages,
                    int threads = 1);

}  // namespace zenthra::bench
