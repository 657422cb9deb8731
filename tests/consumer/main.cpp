#include <cstdint>
#include <vector>

#include "readme_snippet.h"

// Shows a slice of two empty macroblocks, which is mid-grey, with the README's plain settings.
int main() {
  constexpr int kWidth = 32, kHeight = 8;
  const uint8_t bitstream[] = {0x28, 0xA2, 0x8A, 0x28, 0xA2, 0x8A};
  const zenthra::PictureHeader header{};
  zenthra::SliceJob job{};
  job.Header = &header;
  job.SubstreamSizes[0] = sizeof bitstream;
  job.MacroblocksPerRow = kWidth / 16;
  job.MacroblockRows = kHeight / 8;

  std::vector<uint32_t> rgba(kWidth * kHeight);
  if (!Show(job, bitstream, *MakePlainParams(3), reinterpret_cast<uint8_t*>(rgba.data()))) return 1;
  for (const uint32_t pixel : rgba) {
    if (pixel != 0xFF808080) return 1;
  }
  return 0;
}
