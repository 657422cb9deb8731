// Loads the library named by its argument in the default floating-point mode, and fails if loading
// it changed that mode, as a library linked with fast-math flags does.
#include <dlfcn.h>
#include <xmmintrin.h>

#include <cstdio>

int main(int argc, char** argv) {
  // Round to nearest, subnormals kept, every exception masked.
  constexpr unsigned kDefaultMode = 0x1F80;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  _mm_setcsr(kDefaultMode);
  if (!dlopen(argv[1], RTLD_NOW | RTLD_LOCAL)) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  const unsigned mode = _mm_getcsr();
  if (mode != kDefaultMode) {
    std::fprintf(stderr, "loading it turned MXCSR from 0x%X into 0x%X\n", kDefaultMode, mode);
    return 1;
  }
  return 0;
}
