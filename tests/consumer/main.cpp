#include <cstdint>
#include <vector>

#include "readme_snippet.h"

// Shows a slice of two empty macroblocks, which is mid-grey.
int main() {
  constexpr int kWidth = 32, kHeight = 8;
  const uint8_t bitstream[] = {0x28, 0xA2, 0x8A, 0x28, 0xA2, 0x8A};
  const zenthra::PictureHeader header{};
  zenthra::SliceJob job{};
  job.Header = &header;
  job.SubstreamSizes[0] = sizeof bitstream;
  job.MacroblocksPerRow = kWidth / 16;
  job.MacroblockRows = kHeight / 8;

  static zenthra::ConversionParams params;
  params.DenominatorFloor = params.SourceCurve.QuadB = 1;
  for (float& gain : params.ChannelGain) gain = 1;
  params.CurveTable.Codes[2048] = 0x80;

  std::vector<uint32_t> rgba(kWidth * kHeight);
  if (!Show(job, bitstream, params, reinterpret_cast<uint8_t*>(rgba.data()))) return 1;
  for (const uint32_t pixel : rgba) {
    if (pixel != 0xFF808080) return 1;
  }
  return 0;
}
