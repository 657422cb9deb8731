#include <cstdint>
#include <cstdio>
#include <vector>

#include "readme_snippet.h"
#ifdef LOAD_ZENTHRA
#include <dlfcn.h>

#include "load_zenthra.h"  // the README's dlopen code, for a program that does not link the library
#endif

// Shows a slice of two empty macroblocks, which is mid-grey, with the README's plain settings, and
// says why when it cannot. Loaded with dlopen, the library is the one named by the first argument.
int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef LOAD_ZENTHRA
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  const zenthra::KernelProvider* kernels = LoadZenthra(argv[1]);
  if (!kernels) {
    const char* error = dlerror();
    std::fprintf(stderr, "%s\n", error ? error : "no AVX2");
    return 1;
  }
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
    std::fprintf(stderr, "Show returned false\n");
    return 3;
  }
  for (const uint32_t pixel : rgba) {
    if (pixel != 0xFF808080) {
      std::fprintf(stderr, "a pixel is 0x%08X, not mid-grey\n", static_cast<unsigned>(pixel));
      return 3;
    }
  }
  return 0;
}
