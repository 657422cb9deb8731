#include <cstdint>
#include <vector>

#include "readme_snippet.h"
#ifdef LOAD_ZENTHRA
#include "load_zenthra.h"  // the README's dlopen code, for a program that does not link the library
#endif

// Shows a slice of two empty macroblocks, which is mid-grey, with the README's plain settings.
// Loaded with dlopen, the library is the one named by the first argument.
int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef LOAD_ZENTHRA
  const zenthra::KernelProvider* kernels = argc == 2 ? LoadZenthra(argv[1]) : nullptr;
  if (!kernels) return 1;
#else
  const zenthra::KernelProvider* kernels = GetZenthra();
#endif
  constexpr int kWidth = 32, kHeight = 8;
  const uint8_t bitstream[] = {0x28, 0xA2, 0x8A, 0x28, 0xA2, 0x8A};
  const zenthra::PictureHeader header{};
  zenthra::SliceJob job{};
  job.Header = &header;
  job.SubstreamSizes[0] = sizeof bitstream;
  job.MacroblocksPerRow = kWidth / 16;
  job.MacroblockRows = kHeight / 8;

  std::vector<uint32_t> rgba(kWidth * kHeight);
  if (!Show(*kernels, job, bitstream, *MakePlainParams(3),
            reinterpret_cast<uint8_t*>(rgba.data()))) {
    return 1;
  }
  for (const uint32_t pixel : rgba) {
    if (pixel != 0xFF808080) return 1;
  }
  return 0;
}
