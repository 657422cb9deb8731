// Rebuilds full-resolution chroma from planes that have one sample in each 2x2 block, Cb and Cr at
// opposite corners. Luma steers the interpolation, so that colour changes where brightness does.
#pragma once

#include "simd/vector.h"

namespace zenthra {

// Writes Cb and Cr of the 32 pixels from `lumaAtGroup` on, which is in an even column of picture
// row `row`. Reads one row and one column around them. `phase` is 0 to 3.
void InterpolateMosaicChroma(int16_t* cbOut, int16_t* crOut, const uint16_t* lumaAtGroup,
                             const int16_t* cbAtGroup, const int16_t* crAtGroup,
                             uint32_t plane0Stride, uint32_t row, const U16x16& floorVector,
                             uint32_t phase);

}  // namespace zenthra
