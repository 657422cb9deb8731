// Moves each channel toward the mean of the three by 3k times its distance from it.
#pragma once

#include "convert/common/pixels.h"

namespace zenthra {

ZENTHRA_INLINE void MeanSaturation(Rgb& c, float k) {
  const F32x8 rb = c[0] - c[2], gr = c[1] - c[0], bg = c[2] - c[1];
  c = {c[0] + k * (gr - rb), c[1] + k * (bg - gr), c[2] + k * (rb - bg)};
}

}  // namespace zenthra
