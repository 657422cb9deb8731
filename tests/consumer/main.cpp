#include <algorithm>
#include <vector>

#include "readme_snippet.h"

// Shows a slice of two empty macroblocks, which is mid-grey.
int main() {
  constexpr int kWidth = 32, kHeight = 8, kStride = kWidth + 4;
  const uint8_t bitstream[] = {0x28, 0xA2, 0x8A, 0x28, 0xA2, 0x8A};
  std::vector<uint16_t> luma(kStride * (kHeight + 2));
  std::vector<int16_t> cb(luma.size()), cr(luma.size());

  const zenthra::PictureHeader header{};
  zenthra::SliceJob job{};
  job.Header = &header;
  job.SubstreamSizes[0] = sizeof bitstream;
  job.MacroblocksPerRow = 2;
  job.MacroblockRows = 1;
  job.LumaOut = &luma[kStride + 1];
  job.Chroma1Out = &cb[kStride + 1];
  job.Chroma2Out = &cr[kStride + 1];
  job.LumaRowStride = kStride;
  job.ChromaRowStride = kStride / 2;

  static zenthra::ConversionParams params;
  params.DenominatorFloor = params.SourceCurve.QuadB = 1;
  std::ranges::fill(params.ChannelGain, 1);
  params.CurveTable.Codes[2048] = 0x80;

  std::vector<uint32_t> rgba(kWidth * kHeight);
  const bool shown = Show(job, bitstream, params, {0, 0, kWidth, kHeight}, rgba.data());
  return shown && std::ranges::count(rgba, 0xFF808080) == kWidth * kHeight ? 0 : 1;
}
